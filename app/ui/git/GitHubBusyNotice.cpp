/*
 * Shows a notice about trouble at GitHub as a tinted card with a link to the status page. The
 * constructor builds the labels once with empty text, and setNotice then fills them and decides
 * whether the card is visible, so later updates reuse the same widgets.
 */
#include "app/ui/git/GitHubBusyNotice.h"

#include "app/github/GitHubAppConfig.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

GitHubBusyNotice::GitHubBusyNotice(std::optional<GitHubStatus::Notice> notice, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("githubBusyNotice"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 16, this), 0,
        Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(4);
    m_title = KitLabels::wrapping(QString(), TextStyle::headline, BrandPalette::textPrimary, std::nullopt, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_detail = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, this);
    m_detail->setObjectName(QStringLiteral("detail"));
    QLabel *explain = KitLabels::wrapping(explanation(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, this);
    for (QLabel *label : {m_title, m_detail, explain}) {
        // GitHub's words are shown as they are, and can be copied.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    column->addLayout(row);
    // The href is just a marker that makes the text clickable. The handler below ignores it and
    // opens the configured address, so the address is not repeated in the markup.
    auto *link = new QLabel(QStringLiteral("<a href=\"status\" style=\"color:%1\">%2</a>")
                                .arg(BrandPalette::brandViolet.name(), tr("See GitHub's status page")),
        this);
    link->setObjectName(QStringLiteral("statusPage"));
    link->setFont(TextStyles::font(TextStyle::callout));
    link->setTextFormat(Qt::RichText);
    connect(link, &QLabel::linkActivated, this, [] { UrlOpener::open(GitHubAppConfig::statusPageURL()); });
    column->addWidget(link);
    // Comes last because setNotice writes to the labels made above.
    setNotice(std::move(notice));
}

QString GitHubBusyNotice::explanation()
{
    return tr("Your app is made on GitHub's computers, so until GitHub fixes this a release may wait a long time or "
              "stop with an error. That comes from GitHub, not from your app or from us.");
}

// Without a notice it returns early and leaves the old texts in the hidden labels; the next notice
// overwrites them.
void GitHubBusyNotice::setNotice(std::optional<GitHubStatus::Notice> notice)
{
    m_notice = std::move(notice);
    setVisible(m_notice.has_value());
    if (!m_notice)
        return;
    m_title->setText(m_notice->title);
    // A notice without detail hides the whole line, so the prefix never stands there with nothing
    // after it.
    m_detail->setVisible(m_notice->detail.has_value());
    m_detail->setText(tr("GitHub's latest update: %1").arg(m_notice->detail.value_or(QString())));
}

void GitHubBusyNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A copy, so lowering the alpha leaves the shared palette colour as it is.
    QColor fill = BrandPalette::systemOrange;
    fill.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}
