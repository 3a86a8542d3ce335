#include "app/ui/core/AppUpdateGate.h"

#include "app/core/AppUpdate.h"
#include "app/ui/kit/UrlOpener.h"

#include <QCoreApplication>

namespace {

// Where the update comes from, as the texts name it: the button opens Brevano's App Store page in
// the browser (there is no store application on this platform to open).
const QString storeName = QStringLiteral("App Store page");

void openProductPage()
{
    // An address that does not parse opens nothing.
    if (const auto url = appStoreProductPageURL())
        UrlOpener::open(*url);
}

} // namespace

AppUpdateGate::AppUpdateGate(AppUpdate &update, QObject *parent)
    : QObject(parent)
    , m_update(&update)
{
    connect(&update, &AppUpdate::stateChanged, this, &AppUpdateGate::changed);
}

bool AppUpdateGate::bannerShown() const
{
    return m_update && m_update->state().kind() == AppUpdate::State::Kind::available;
}

QString AppUpdateGate::bannerVersion() const
{
    return bannerShown() ? m_update->state().version() : QString();
}

bool AppUpdateGate::requiredShown() const
{
    return m_update && m_update->state().kind() == AppUpdate::State::Kind::required;
}

QString AppUpdateGate::bannerTitle() const
{
    return tr("Version %1 is available").arg(bannerVersion());
}

QString AppUpdateGate::bannerMessage()
{
    return tr("Update to get the newest features and fixes.");
}

QString AppUpdateGate::requiredTitle()
{
    return tr("Time to update");
}

QString AppUpdateGate::requiredMessage()
{
    return tr("This version of Brevano is no longer supported. Update from the %1 to keep working on your projects. "
              "Your projects are safe and will be waiting for you.")
        .arg(storeName);
}

QString AppUpdateGate::requiredButtonTitle()
{
    return tr("Open the %1").arg(storeName);
}

void AppUpdateGate::start()
{
    // AppUpdate runs its check once per object and keeps the outcome.
    if (m_update)
        m_update->check();
}

void AppUpdateGate::later()
{
    if (m_update)
        m_update->dismissReminder();
}

void AppUpdateGate::update()
{
    openProductPage();
    later();
}

void AppUpdateGate::openStore()
{
    openProductPage();
}
