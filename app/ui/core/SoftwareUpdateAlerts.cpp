/*
 * Turns each checkFinished signal into one alert on the parent widget. show first dismisses the
 * alert it still remembers, then builds the new one by outcome, presents it and looks it up again
 * so that the next outcome can replace it.
 */
#include "app/ui/core/SoftwareUpdateAlerts.h"

#include "app/core/AppUpdate.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/UrlOpener.h"

SoftwareUpdateAlerts::SoftwareUpdateAlerts(SoftwareUpdater &updater, QWidget *parent)
    : QObject(parent)
    , m_parent(parent)
{
    connect(&updater, &SoftwareUpdater::checkFinished, this, &SoftwareUpdateAlerts::show);
}

QString SoftwareUpdateAlerts::availableMessage(const QString &version, UpdateRoad road)
{
    // With version 2.1 offered and 2.0 running, the text reads "Brevano 2.1 is now available — you
    // have 2.0."
    QString message = tr("Brevano %1 is now available \u2014 you have %2.").arg(version, appVersionString());
    if (road == UpdateRoad::packageManager)
        message += QLatin1Char(' ')
            + tr("Update it through your system's package manager, or get the new package from the download page.");
    return message;
}

void SoftwareUpdateAlerts::show(SoftwareUpdater::Outcome outcome, const QString &version, const QUrl &downloadPage)
{
    if (m_alert)
        SheetHost::of(m_alert)->dismiss(m_alert);
    Alert alert;
    AlertPresenter::Answer answer;
    switch (outcome) {
    case SoftwareUpdater::Outcome::upToDate:
        alert = Alert::notice(tr("You're up to date!"),
            tr("Brevano %1 is the newest version available.").arg(appVersionString()));
        break;
    case SoftwareUpdater::Outcome::available:
        alert.title = tr("A new version of Brevano is available!");
        alert.message = availableMessage(version);
        alert.buttons = {{tr("Later"), Alert::Button::Role::cancel}, {tr("Open Download Page"), Alert::Button::Role::primary}};
        // The index follows the order of the list above: 0 is Later, 1 opens the page. Reordering
        // the buttons means changing this test.
        answer = [downloadPage](int button) {
            if (button == 1)
                UrlOpener::open(downloadPage);
        };
        break;
    case SoftwareUpdater::Outcome::failed:
        alert = Alert::notice(tr("Update check failed"),
            tr("Brevano couldn't reach the update information. Please try again later."));
        break;
    }
    AlertPresenter::present(m_parent, alert, std::move(answer));
    // The title check keeps some other sheet on top from being remembered here and dismissed by
    // the next outcome.
    if (QWidget *top = SheetHost::of(m_parent)->topSheet(); top && top->accessibleName() == alert.title)
        m_alert = top;
}
