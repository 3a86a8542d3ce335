#pragma once

#include "app/core/SoftwareUpdater.h"

#include <QObject>
#include <memory>

// The application's use of the software-update component: it starts the updater when made and
// mirrors whether a check can start, for the "Check for Updates…" command. Main thread.
class AppUpdater : public QObject
{
    Q_OBJECT
public:
    static AppUpdater &shared();

    // Takes the updater to use (the local one by default).
    explicit AppUpdater(std::unique_ptr<SoftwareUpdater> controller = {}, QObject *parent = nullptr);
    ~AppUpdater() override;

    SoftwareUpdater &controller() const { return *m_controller; }
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    void checkForUpdates();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void setCanCheck(bool canCheck);

    std::unique_ptr<SoftwareUpdater> m_controller;
    bool m_canCheckForUpdates = false;
};
