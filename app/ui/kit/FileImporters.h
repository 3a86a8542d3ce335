#pragma once

#include "app/ui/kit/FilePicker.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// Asks for pictures through the open panel: PNG, JPEG and HEIC files; with `allowsMultiple`
// several items, folders included. A request opens the panel after the current update and
// returns at once; a cancel calls nothing.
class ImageImporter : public QObject
{
    Q_OBJECT
public:
    using Pick = std::function<void(const QList<QUrl> &urls)>;

    ImageImporter(QWidget *over, bool allowsMultiple, Pick onPick);

    void request();
    static FilePicker::Request panelRequest(bool allowsMultiple);

private:
    QPointer<QWidget> m_over;
    bool m_allowsMultiple;
    Pick m_onPick;
};

// Asks for one file of the given types (never a folder).
class DocumentImporter : public QObject
{
    Q_OBJECT
public:
    using Pick = std::function<void(const QUrl &url)>;

    struct ContentTypes
    {
        QString name; // "Signing certificate"
        QStringList suffixes; // without dots
    };
    // The types the screens ask for; each also accepts any file, as plain data.
    static ContentTypes signingCertificate();
    static ContentTypes provisioningProfile();
    static ContentTypes androidKeystore();

    DocumentImporter(QWidget *over, ContentTypes types, Pick onPick);

    void request();
    static FilePicker::Request panelRequest(const ContentTypes &types);

private:
    QPointer<QWidget> m_over;
    ContentTypes m_types;
    Pick m_onPick;
};
