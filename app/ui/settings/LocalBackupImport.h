#pragma once

#include "app/secrets/DataExport.h"
#include "app/secrets/KeyBundle.h"
#include "app/ui/settings/OutcomeAlert.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

class KeyPasswordSheet;
class ModelContext;
class QWidget;

// The import of a local backup folder into the active profile: projects first, then, when the
// folder holds password-locked keys files, the keys after the user gives the export password. One
// alert sums up both. Main thread; key derivation runs off it.
class LocalBackupImport : public QObject
{
    Q_OBJECT
public:
    struct Message
    {
        QUuid id = QUuid::createUuid(); // new for every message: a repeated text is a new alert
        QString title;
        QString text;
    };
    struct Services
    {
        std::function<QCoro::Task<DataExport::ImportOutcome>(QString folder, ModelContext &context)> importFolder;
        // KeyBundle::open off the main thread.
        std::function<QCoro::Task<KeyBundle::Payload>(QByteArray file, QString password)> openKeys;
        // KeyBundle::apply on the active profile.
        std::function<KeyBundle::ApplyResult(const KeyBundle::Payload &payload, ModelContext &context)> apply;
    };

    explicit LocalBackupImport(ModelContext &context, Services services = {}, QObject *parent = nullptr);

    bool isImporting() const { return m_importing; }
    const std::optional<Message> &message() const { return m_message; }
    const QList<QByteArray> &pendingKeyFiles() const { return m_pendingKeyFiles; }
    bool isAskingForPassword() const { return !m_pendingKeyFiles.isEmpty(); }
    const std::optional<QString> &keyPasswordError() const { return m_keyPasswordError; }
    bool isOpeningKeys() const { return m_openingKeys; }

    // The picker's answer: the first folder is imported; none does nothing.
    void folderPicked(const QList<QUrl> &urls);
    QCoro::Task<void> runImport(QString folder);
    // The password as typed; ignored while a pass runs.
    QCoro::Task<void> openKeys(QString password);
    // "Skip for now", Escape or any other dismissal of the password sheet.
    void skipKeys();
    void messageShown();

    static QString summaryText(int added, int alreadyThere, int unreadable);

Q_SIGNALS:
    void changed();

private:
    struct KeyOutcome
    {
        KeyBundle::ApplyResult applied;
        int wrongPassword = 0; // keys files that another password opens
        int unreadable = 0; // keys files that opened to nothing usable
    };
    void finishKeys(std::optional<KeyOutcome> outcome);
    // How many keys of an apply wait for the keyring: not confirmed, not told apart, or refused
    // for want of a keyring.
    static int keysWaiting(const KeyBundle::ApplyResult &applied);
    // Applies the keys that waited again once the keyring answers, and says how it went.
    void settleKeys();
    void setMessage(const QString &title, const QString &text);

    ModelContext &m_context;
    Services m_services;
    bool m_importing = false;
    std::optional<Message> m_message;
    QList<QByteArray> m_pendingKeyFiles;
    QString m_pendingSummary;
    std::optional<QString> m_keyPasswordError;
    bool m_openingKeys = false;
    // Opened keys some of which wait for the keyring.
    QList<KeyBundle::Payload> m_waitingKeys;
};

// Adds the import to a host widget: `start` asks for a backup folder; the progress overlay, the
// password sheet and the result alert follow the import's state.
class LocalBackupImportModifier : public QObject
{
    Q_OBJECT
public:
    LocalBackupImportModifier(QWidget *host, ModelContext &context, LocalBackupImport::Services services = {});

    LocalBackupImport *model() const { return m_model; }
    void start();
    QWidget *overlay() const { return m_overlay; }
    QWidget *backdrop() const { return m_backdrop; }
    QWidget *passwordSheet() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void placeOverlay();

    QPointer<QWidget> m_host;
    LocalBackupImport *m_model;
    QWidget *m_backdrop;
    QWidget *m_overlay;
    QPointer<KeyPasswordSheet> m_sheet;
    OutcomeAlert m_alert;
};
