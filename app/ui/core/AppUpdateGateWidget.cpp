#include "app/ui/core/AppUpdateGateWidget.h"

#include "app/ui/core/AppUpdateGate.h"
#include "app/ui/core/GradientSymbol.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/kit/Transition.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString updateSymbol = QStringLiteral("arrow.down.app.fill");

// A fixed-size spot where a gradient symbol is drawn.
class SymbolSpot : public QWidget
{
public:
    SymbolSpot(int side, QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintGradientSymbol(painter, updateSymbol, QRectF(rect()));
    }
};

QLabel *styledLabel(const QString &name, TextStyle style, const QColor &color, QWidget *parent,
    std::optional<QFont::Weight> weight = std::nullopt)
{
    QLabel *label = KitLabels::make(QString(), style, color, weight, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

UpdateReminderBanner::UpdateReminderBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("updateReminderBanner"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(640);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new SymbolSpot(TextStyles::spec(TextStyle::title2).pixelSize + 6, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = styledLabel(QStringLiteral("bannerTitle"), TextStyle::headline, BrandPalette::textPrimary, this);
    texts->addWidget(m_title);
    QLabel *message = styledLabel(QStringLiteral("bannerMessage"), TextStyle::callout, BrandPalette::textSecondary, this);
    message->setText(AppUpdateGate::bannerMessage());
    texts->addWidget(message);
    row->addLayout(texts);
    row->addSpacing(12);
    row->addStretch();
    m_later = new BrandSecondaryButton(tr("Later"), false, this);
    m_later->setObjectName(QStringLiteral("later"));
    row->addWidget(m_later);
    m_update = new BrandButton(tr("Update"), BrandButtonStyle {}, this);
    m_update->setObjectName(QStringLiteral("update"));
    row->addWidget(m_update);
}

void UpdateReminderBanner::setTitle(const QString &title)
{
    m_title->setText(title);
}

void UpdateReminderBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The content must not show through the banner: no blur here, so an opaque base first.
    QPainterPath base;
    base.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(base, BrandPalette::brandInk);
    GlassPanel::paint(painter, QRectF(rect()), 16);
}

UpdateRequiredScreen::UpdateRequiredScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("updateRequiredScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);
    outer->addStretch();
    outer->addWidget(new SymbolSpot(64, this), 0, Qt::AlignHCenter);
    QLabel *title = styledLabel(
        QStringLiteral("requiredTitle"), TextStyle::largeTitle, BrandPalette::textPrimary, this, QFont::Bold);
    title->setText(AppUpdateGate::requiredTitle());
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title, 0, Qt::AlignHCenter);
    QLabel *message = KitLabels::wrapping(
        AppUpdateGate::requiredMessage(), TextStyle::body, BrandPalette::textSecondary, std::nullopt, this);
    message->setObjectName(QStringLiteral("requiredMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setFixedWidth(440);
    message->setMinimumHeight(message->heightForWidth(440));
    outer->addWidget(message, 0, Qt::AlignHCenter);
    outer->addSpacing(8);
    m_open = new BrandButton(AppUpdateGate::requiredButtonTitle(), BrandButtonStyle {}, this);
    m_open->setObjectName(QStringLiteral("openStore"));
    outer->addWidget(m_open, 0, Qt::AlignHCenter);
    outer->addStretch();
}

void UpdateRequiredScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

AppUpdateGateWidget::AppUpdateGateWidget(AppUpdateGate *model, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_content(content)
{
    setObjectName(QStringLiteral("appUpdateGate"));
    if (m_content)
        m_content->setParent(this);
    m_banner = new UpdateReminderBanner(this);
    m_required = new UpdateRequiredScreen(this);
    m_banner->hide();
    m_required->hide();
    connect(m_banner->laterButton(), &QPushButton::clicked, m_model, &AppUpdateGate::later);
    connect(m_banner->updateButton(), &QPushButton::clicked, m_model, &AppUpdateGate::update);
    connect(m_required->openButton(), &QPushButton::clicked, m_model, &AppUpdateGate::openStore);
    connect(m_model, &AppUpdateGate::changed, this, &AppUpdateGateWidget::sync);
    sync();
}

void AppUpdateGateWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_model->start();
    }
}

void AppUpdateGateWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void AppUpdateGateWidget::place()
{
    const int width = qMin(640, this->width() - 32);
    const int height = m_banner->sizeHint().height();
    // The banner's band at the top of the window, 16 points above and below it, opens as the
    // banner comes in: the content is laid out below it, so nothing of the page (its top bar's
    // controls, the first rows) lies under the banner, and the banner lies out of sight above
    // the top edge at 0.
    const int band = m_banner->isHidden() ? 0 : int(std::lround(m_bannerIn * (height + 32)));
    if (m_content) {
        // The content keeps the whole window, so its background runs on under the banner; its
        // layout starts below the band.
        m_content->setGeometry(rect());
        if (QLayout *layout = m_content->layout()) {
            if (!m_contentTop)
                m_contentTop = layout->contentsMargins().top();
            QMargins margins = layout->contentsMargins();
            margins.setTop(*m_contentTop + band);
            if (margins != layout->contentsMargins())
                layout->setContentsMargins(margins);
        } else {
            m_content->setGeometry(0, band, this->width(), this->height() - band);
        }
    }
    m_required->setGeometry(rect());
    m_banner->setGeometry((this->width() - width) / 2, band - height - 16, width, height);
    if (band != m_band)
        update(0, 0, this->width(), std::max(band, m_band));
    m_band = band;
}

void AppUpdateGateWidget::paintEvent(QPaintEvent *)
{
    // The band above the content's layout shows the window's background behind the banner.
    if (m_band <= 0)
        return;
    QPainter painter(this);
    painter.setClipRect(0, 0, width(), m_band);
    AppBackground::paint(painter, rect());
}

void AppUpdateGateWidget::springTo(QWidget *part, double &amount, bool &target, bool shown, const char *key)
{
    if (shown == target)
        return;
    target = shown;
    if (shown)
        part->show();
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(part->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(part);
        fade->setEnabled(false);
        part->setGraphicsEffect(fade);
    }
    const double from = amount;
    const double to = shown ? 1 : 0;
    QPointer<QGraphicsOpacityEffect> effect(fade);
    auto step = [this, &amount, effect, from, to](double progress) {
        amount = from + (to - from) * progress;
        if (effect) {
            effect->setOpacity(std::clamp(amount, 0.0, 1.0));
            effect->setEnabled(amount < 1);
        }
        place();
    };
    step(0); // the first frame shows where it starts, not where it was left
    Transition::spring(
        this, key, 0.4, 1.0, step,
        [this, part, effect, shown] {
            if (effect)
                effect->setEnabled(false);
            part->setVisible(shown);
            place();
        });
}

void AppUpdateGateWidget::sync()
{
    m_banner->setTitle(m_model->bannerTitle());
    // Every change of the check's outcome moves on a spring without overshoot: the banner slides
    // in from the top edge as it fades in, the required screen fades.
    springTo(m_banner, m_bannerIn, m_bannerTarget, m_model->bannerShown(), "banner");
    springTo(m_required, m_requiredIn, m_requiredTarget, m_model->requiredShown(), "required");
    // Nothing under the required screen takes keyboard focus either.
    if (m_content)
        m_content->setEnabled(!m_model->requiredShown());
    // The required screen lies above the banner; both above the content.
    m_banner->raise();
    m_required->raise();
    place();
}
