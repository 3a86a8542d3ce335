/*
 * Shows a card with a springing seal, a title, a message and a button over falling confetti. The
 * first show event stores the start time from the clock and starts a timer; each tick computes the
 * seal's scale and opacity from the time passed, not from a count of frames, so late ticks do not
 * slow the motion. The button and the Return key share one path, which ends in the owner's
 * callback. UploadedCelebration::present wraps the widget in a sheet and routes the button and
 * Escape through one shared closing object, so its callback runs at most once.
 */
#include "app/ui/kit/SuccessCelebration.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/core/Clock.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/LineLimitedLabel.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SoftShadow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <numbers>

// Kept outside the anonymous namespace because the header forward-declares it for the m_seal
// pointer.
class SealView : public QWidget
{
public:
    static constexpr int side = 84;
    // Free space on each side, for the glow and for the moment the spring exceeds full size. The
    // widget is 84 + 2 × 24 = 132 wide, while the seal peaks at about 1.10 × 84 = 93.
    static constexpr int room = 24;
    SuccessCelebration::Seal seal {1, 1};

    SealView()
    {
        setObjectName(QStringLiteral("celebrationSeal"));
        setFixedSize(side + 2 * room, side + 2 * room);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(std::clamp(seal.opacity, 0.0, 1.0));
        // Moving the origin to the centre, scaling and moving back makes the seal grow from its
        // middle rather than from the top left corner.
        painter.translate(rect().center());
        painter.scale(seal.scale, seal.scale);
        painter.translate(-rect().center());
        const QRectF box(room, room, side, side);
        QPainterPath disc;
        disc.addEllipse(box.adjusted(6, 6, -6, -6));
        m_glow.paint(painter, disc, BrandPalette::withOpacity(BrandPalette::systemGreen, 0.4), 24);
        SymbolCatalog::paint(painter, u"checkmark.seal.fill", box, BrandPalette::systemGreen);
    }

private:
    SoftShadow m_glow;
};

namespace {

// The card's surface: a flat stand-in for the translucent material, with a soft black shadow.
class CelebrationCard : public QWidget
{
public:
    // Transparent margin around the visible card in which the shadow is drawn. Code that sizes or
    // pads the card has to add it.
    static constexpr int room = 30;

    CelebrationCard() { setObjectName(QStringLiteral("celebrationCard")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(room, room, -room, -room);
        const QPainterPath shape = ContinuousCorners::roundedRect(card, 16);
        m_shadow.paint(painter, shape, QColor(0, 0, 0, 64), 30);
        // Opaque, so no confetti shows through the card.
        painter.fillPath(shape, QColor(0x24, 0x20, 0x36));
        painter.setPen(QPen(BrandPalette::glassStroke, 1));
        painter.drawPath(ContinuousCorners::roundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 16));
    }

private:
    SoftShadow m_shadow;
};

} // namespace

// An empty clock falls back to the system clock. m_clock has to stay declared before m_confetti,
// because members are initialised in declaration order and the confetti receives that same clock.
SuccessCelebration::SuccessCelebration(const QString &title, const QString &message, std::function<void()> onDismiss,
    std::shared_ptr<Clock> clock, RandomSource random, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_onDismiss(std::move(onDismiss))
    , m_confetti(new ConfettiLayer(pieceCount, m_clock, std::move(random), this))
    , m_card(new CelebrationCard)
    , m_seal(new SealView)
    , m_done(new BrandButton(tr("Done")))
{
    setObjectName(QStringLiteral("successCelebration"));
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addWidget(m_card, 0, Qt::AlignCenter);
    m_card->setParent(this);
    // The limit applies to the visible card, so the shadow room is added on both sides: 460 + 60 =
    // 520.
    m_card->setMaximumWidth(460 + 2 * CelebrationCard::room);
    m_card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *column = new QVBoxLayout(m_card);
    const int inset = 28 + CelebrationCard::room;
    // The seal brings 24 transparent pixels of its own, so the top margin is that much smaller: 58
    // - 24 = 34, and the seal still appears 58 below the widget's edge.
    column->setContentsMargins(inset, inset - SealView::room, inset, inset);
    column->setSpacing(16);
    column->addWidget(m_seal, 0, Qt::AlignHCenter);
    auto *titleLabel = KitLabels::make(title, TextStyle::title2, BrandPalette::textPrimary, QFont::Bold);
    titleLabel->setObjectName(QStringLiteral("celebrationTitle"));
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto *messageLabel = new LineLimitedLabel(message, 4);
    m_message = messageLabel;
    messageLabel->setObjectName(QStringLiteral("celebrationMessage"));
    messageLabel->setFont(TextStyles::font(TextStyle::callout));
    messageLabel->setColor(BrandPalette::textSecondary);
    messageLabel->setContentsMargins(16, 0, 16, 0);
    column->addWidget(messageLabel);
    column->addSpacing(8);
    m_done->setObjectName(QStringLiteral("celebrationDone"));
    m_done->setAccessibleName(tr("Done"));
    m_done->setDefault(true);
    column->addWidget(m_done, 0, Qt::AlignHCenter);
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });

    // Puts the confetti at the bottom of the sibling stack, behind the card.
    m_confetti->lower();
    m_spring.setInterval(16);
    connect(&m_spring, &QTimer::timeout, this, [this] {
        m_seal->seal = seal();
        m_seal->update();
        // By 2.5 s the spring's decay factor is far below a millionth, so the seal is at rest. The
        // last state has been copied just before, and the timer need not wake the program any
        // more.
        if (m_appeared && m_appeared->msecsTo(m_clock->now()) > 2500)
            m_spring.stop();
    });
}

void SuccessCelebration::showWholeMessage()
{
    m_message->setMaxLines(std::numeric_limits<int>::max());
}

// A pure function of time. At 0.1 s or any other moment it depends on nothing but `seconds`, and
// zero or negative times give the starting state.
SuccessCelebration::Seal SuccessCelebration::sealAt(double seconds)
{
    if (seconds <= 0)
        return {0.2, 0};
    // An under-damped spring towards 1.
    const double response = 0.5;
    // Has to stay below 1: at 1 the damped frequency omegaD becomes zero and the division by it
    // fails.
    const double damping = 0.55;
    const double omega = 2 * std::numbers::pi / response;
    const double decay = damping * omega;
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    // Progress starts at 0, first passes 1 at about 0.21 s and peaks near 0.30 s at about 1.13.
    // The scale is then about 1.10.
    const double progress = 1 - std::exp(-decay * seconds) * (std::cos(omegaD * seconds) + decay / omegaD * std::sin(omegaD * seconds));
    // Only the opacity is clamped; the scale keeps the overshoot, which is what makes the seal
    // bounce.
    return {0.2 + 0.8 * progress, std::clamp(progress, 0.0, 1.0)};
}

// With animations switched off the seal is at its final state at once, even before the first show.
SuccessCelebration::Seal SuccessCelebration::seal() const
{
    if (!AnimationPolicy::enabled())
        return {1, 1};
    if (!m_appeared)
        return {0.2, 0};
    return sealAt(m_appeared->msecsTo(m_clock->now()) / 1000.0);
}

void SuccessCelebration::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The start time is set only once, so hiding and showing the widget again does not replay the
    // entrance.
    if (!m_appeared) {
        m_appeared = m_clock->now();
        if (AnimationPolicy::enabled())
            m_spring.start();
    }
    // Sets the state right away instead of waiting for the first tick. With animations off no tick
    // comes, and this is what the seal shows.
    m_seal->seal = seal();
    m_seal->update();
}

// The confetti is in no layout, so its geometry has to be set by hand here, with the same 24 pixel
// inset as the outer margins.
void SuccessCelebration::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The confetti falls over the whole area behind the card.
    m_confetti->setGeometry(rect().adjusted(24, 24, -24, -24));
}

// Covers Return while the celebration itself has the focus. Going through click() gives the same
// result as pressing the button.
void SuccessCelebration::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return m_done->click();
    QWidget::keyPressEvent(event);
}

namespace UploadedCelebration {

QWidget *present(QWidget *over, const QString &message, std::function<void()> onClosed)
{
    // State shared by the button's callback and the Escape handler. The QPointers turn null when
    // their object is destroyed, so a late close() skips the dismissal but still reports.
    struct Closing
    {
        QPointer<SheetHost> host;
        QPointer<QWidget> celebration;
        std::function<void()> onClosed;

        void close()
        {
            if (host && celebration)
                host->dismiss(celebration);
            // The callback is taken out before it is called, so a second close, even one made from
            // inside the callback, finds it empty.
            if (auto call = std::exchange(onClosed, nullptr))
                call();
        }
    };
    auto closing = std::make_shared<Closing>();
    closing->host = SheetHost::of(over);
    closing->onClosed = std::move(onClosed);
    auto *celebration = new SuccessCelebration(QObject::tr("Uploaded"), message, [closing] { closing->close(); });
    // Can be filled in only now, because the celebration's constructor already needs the callback
    // that holds `closing`. The QPointer does not own the widget, so no ownership cycle arises.
    closing->celebration = celebration;
    SheetHost::setEscapeHandler(celebration, [closing] { closing->close(); });
    closing->host->present(celebration, {QSize(640, 520), QSize(600, 480)}, over);
    return celebration;
}

} // namespace UploadedCelebration
