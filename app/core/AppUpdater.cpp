/*
 * Keeps a cached copy of its SoftwareUpdater's can-check flag. The first value and later changes
 * both reach setCanCheck through the event loop, so the flag stays false until that loop runs.
 */
#include "app/core/AppUpdater.h"

#include <QCoreApplication>

AppUpdater &AppUpdater::shared()
{
    static AppUpdater *instance = new AppUpdater({}, QCoreApplication::instance());
    return *instance;
}

AppUpdater::AppUpdater(std::unique_ptr<SoftwareUpdater> controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller ? std::move(controller) : SoftwareUpdater::local())
{
    // The updater's state arrives on the main loop, never during this constructor.
    connect(m_controller.get(), &SoftwareUpdater::canCheckForUpdatesChanged, this, &AppUpdater::setCanCheck,
        Qt::QueuedConnection);
    // The connection above reports only changes, so the starting value is fetched once here.
    QMetaObject::invokeMethod(
        this, [this] { setCanCheck(m_controller->canCheckForUpdates()); }, Qt::QueuedConnection);
}

AppUpdater::~AppUpdater() = default;

void AppUpdater::checkForUpdates()
{
    m_controller->checkForUpdates();
}

void AppUpdater::setCanCheck(bool canCheck)
{
    // The first fetch and a queued change may carry the same value, which is then signalled once.
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}
