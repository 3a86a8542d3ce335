#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AppUpdate;

// What the update check's outcome lays over the window: a reminder banner while a newer version
// is available, a full-window screen while this version is no longer supported, else nothing.
// The check itself runs once per process; a gate built again (a reopened window) shows the same
// outcome without a new check. Main thread.
class AppUpdateGate : public QObject
{
    Q_OBJECT
public:
    explicit AppUpdateGate(AppUpdate &update, QObject *parent = nullptr);

    bool bannerShown() const;
    // The available version while the banner is shown.
    QString bannerVersion() const;
    bool requiredShown() const;

    // Banner texts.
    QString bannerTitle() const;
    static QString bannerMessage();
    // Full-window screen texts.
    static QString requiredTitle();
    static QString requiredMessage();
    static QString requiredButtonTitle();

    // Starts the check when the content is first shown; later calls do nothing.
    void start();
    // "Later": the reminder stays away for this version.
    void later();
    // "Update": the product page, then the same as "Later".
    void update();
    // The full-window screen's button: the product page only; the screen stays.
    void openStore();

Q_SIGNALS:
    void changed();

private:
    QPointer<AppUpdate> m_update;
};
