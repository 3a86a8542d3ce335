/*
 * Runs a version check as a coroutine that starts on request and ends by emitting checkFinished
 * once, unless the updater is gone by then. One flag both gates the check and tells listeners
 * whether one may start: it goes down before the fetch and up again before the result is
 * announced.
 */
#include "app/core/SoftwareUpdater.h"

#include "app/core/AppUpdate.h"

#include <QPointer>
#include <QTimer>

namespace {

class LocalSoftwareUpdater final : public SoftwareUpdater
{
public:
    explicit LocalSoftwareUpdater(QObject *parent)
        : SoftwareUpdater(parent)
    {
        // The updater counts as started once the event loop runs.
        QTimer::singleShot(0, this, [this] { setCanCheck(true); });
    }

    bool canCheckForUpdates() const override { return m_canCheck; }

    void checkForUpdates() override
    {
        if (!m_canCheck)
            return;
        setCanCheck(false);
        run();
    }

private:
    QCoro::Task<void> run()
    {
        // The fetch can outlast the updater, so the guarded pointer is tested after the wait,
        // before any member is touched.
        QPointer<LocalSoftwareUpdater> self(this);
        const std::optional<QString> latest = co_await AppUpdate::fetchLatestVersion();
        if (!self)
            co_return;
        setCanCheck(true);
        if (!latest) {
            Q_EMIT checkFinished(Outcome::failed, {}, {});
        } else if (AppUpdate::isOlder(appVersionString(), *latest)) {
            // Without an update page the outcome is still available, with an empty URL.
            Q_EMIT checkFinished(Outcome::available, *latest, updatePageURL().value_or(QUrl()));
        } else {
            Q_EMIT checkFinished(Outcome::upToDate, {}, {});
        }
    }

    void setCanCheck(bool canCheck)
    {
        if (canCheck == m_canCheck)
            return;
        m_canCheck = canCheck;
        Q_EMIT canCheckForUpdatesChanged(canCheck);
    }

    bool m_canCheck = false;
};

} // namespace

std::unique_ptr<SoftwareUpdater> SoftwareUpdater::local(QObject *parent)
{
    return std::make_unique<LocalSoftwareUpdater>(parent);
}
