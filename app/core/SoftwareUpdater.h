#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

// The software-update component: whether a check can start now, and the check itself. The result
// is announced through `checkFinished`, which the screens show as an alert over the window; the program
// relies on nothing else. Main thread.
class SoftwareUpdater : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { upToDate, available, failed };

    using QObject::QObject;

    virtual bool canCheckForUpdates() const = 0;
    // A user-initiated check; does nothing while one is running.
    virtual void checkForUpdates() = 0;

    // Asks the App Store lookup for the newest version and compares it with the running one; the
    // download page of an available version is where this build is updated from (updatePageURL).
    static std::unique_ptr<SoftwareUpdater> local(QObject *parent = nullptr);

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    // `version` and `downloadPage` are set when an update is available.
    void checkFinished(SoftwareUpdater::Outcome outcome, const QString &version, const QUrl &downloadPage);
};
