#pragma once

#include "app/core/AppUpdate.h"

#include <QObject>
#include <QPointer>
#include <QString>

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
    // Full-window screen texts: they name the way this build is updated.
    static QString requiredTitle();
    static QString requiredMessage(UpdateRoad road = updateRoad());
    static QString requiredButtonTitle(UpdateRoad road = updateRoad());

    // Starts the check when the content is first shown; later calls do nothing.
    void start();
    // "Later": the reminder stays away for this version.
    void later();
    // "Update": the update page (the product page or the download page), then the same as "Later".
    void update();
    // The full-window screen's button: the update page only; the screen stays.
    void openStore();

Q_SIGNALS:
    void changed();

private:
    QPointer<AppUpdate> m_update;
};
