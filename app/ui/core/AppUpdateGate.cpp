#include "app/ui/core/AppUpdateGate.h"

#include "app/core/AppUpdate.h"
#include "app/ui/kit/UrlOpener.h"

#include <QCoreApplication>

namespace {

// Where the update comes from, as the texts name it. The Apple build is updated from the Mac App
// Store; a package installed here is updated by the system's package manager, or from the
// download page.
QString sourceInText(UpdateRoad road)
{
    return road == UpdateRoad::appStore ? QStringLiteral("Mac App Store")
                                        : AppUpdateGate::tr("system's package manager or the download page");
}

QString sourceInButton(UpdateRoad road)
{
    return road == UpdateRoad::appStore ? QStringLiteral("Mac App Store") : AppUpdateGate::tr("Download Page");
}

void openUpdatePage()
{
    // An address that does not parse opens nothing.
    if (const auto url = updatePageURL())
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

QString AppUpdateGate::requiredMessage(UpdateRoad road)
{
    return tr("This version of Brevano is no longer supported. Update from the %1 to keep working on your projects. "
              "Your projects are safe and will be waiting for you.")
        .arg(sourceInText(road));
}

QString AppUpdateGate::requiredButtonTitle(UpdateRoad road)
{
    return tr("Open the %1").arg(sourceInButton(road));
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
    openUpdatePage();
    later();
}

void AppUpdateGate::openStore()
{
    openUpdatePage();
}
