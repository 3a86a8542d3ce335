/*
 * Builds the button that starts a publish and the footer row that holds it. A click hands the
 * stored request and the button's current window to PublishSheetOpener::open, which runs the
 * handler set through the seam or, when that is empty, presents the real sheet. A new request goes
 * from footer to button and re-runs sync(), which derives text, enabled state and tooltip from the
 * project, the release and the remote switch. Changes inside the same project show only after
 * another sync().
 */
#include "app/ui/publish/PublishFooter.h"

#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/Seam.h"
#include "app/ui/publish/PublishSheetWidget.h"

#include <QHBoxLayout>

namespace PublishSheetOpener {

void open(QWidget *over, const PublishRequest &request)
{
    if (const auto &handler = Seam<Handler>::current())
        handler(over, request);
    else
        presentPublishSheet(over, request);
}

Handler setHandler(Handler handler)
{
    return Seam<Handler>::replace(std::move(handler));
}

} // namespace PublishSheetOpener

PublishButton::PublishButton(QString label, bool iconOnly, PublishRequest request, QWidget *parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_iconOnly(iconOnly)
    , m_request(std::move(request))
    , m_button(new BrandButton(QString(), BrandButtonStyle {false, false}, this))
{
    setObjectName(QStringLiteral("publishButton"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    // Paints nothing of its own: it widens to hold the button's glow, so the capsule keeps its
    // whole width on its column's edge.
    CapsuleLayout::holdsGlows(this);
    m_button->setSymbol(QStringLiteral("paperplane.fill"));
    // Both window() and m_request are read at click time, so the sheet opens over the window the
    // button sits in by then and gets the latest request.
    connect(m_button, &QPushButton::clicked, this, [this] { PublishSheetOpener::open(window(), m_request); });
    sync();
}

void PublishButton::setRequest(PublishRequest request)
{
    m_request = std::move(request);
    sync();
}

bool PublishButton::isEnabledFor(const Project &project)
{
    // Google platforms count only while the remote switch is on; a project with nothing else is
    // refused when it is off. Apple platforms are enough either way.
    return project.hasApplePlatforms() || (RemoteFlags::enableGoogle() && project.hasGooglePlatforms());
}

QString PublishButton::title(const QString &label, bool forRelease)
{
    return forRelease ? QStringLiteral("Publish What's New") : label;
}

QString PublishButton::help(bool enabled, bool forRelease)
{
    if (!enabled)
        return QStringLiteral("This project has no platforms configured yet.");
    return forRelease ? QStringLiteral("Choose which stores, devices and languages get What's New.")
                      : QStringLiteral("Choose what to publish and where to send it.");
}

void PublishButton::sync()
{
    const bool forRelease = m_request.release != nullptr;
    // The null test has to come first because isEnabledFor takes a reference. Without a project
    // the button is disabled.
    const bool enabled = m_request.project && isEnabledFor(*m_request.project);
    const QString text = title(m_label, forRelease);
    m_button->setText(m_iconOnly ? QString() : text);
    // An icon-only button has no text, so the accessible name is what still gives screen readers
    // the title.
    m_button->setAccessibleName(text);
    m_button->setEnabled(enabled);
    m_button->setToolTip(help(enabled, forRelease));
    setToolTip(m_button->toolTip());
}

PublishFooter::PublishFooter(PublishRequest request, QWidget *parent)
    : QWidget(parent)
    , m_button(new PublishButton(QStringLiteral("Publish"), false, std::move(request), this))
{
    setObjectName(QStringLiteral("publishFooter"));
    CapsuleLayout::holdsGlows(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch(1);
    row->addWidget(m_button);
}

void PublishFooter::setRequest(PublishRequest request)
{
    m_button->setRequest(std::move(request));
}
