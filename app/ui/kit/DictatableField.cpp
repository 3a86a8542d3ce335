/*
 * Wraps a text widget with a button that starts and stops dictation and a note that tells why it
 * failed. The field creates the session and hands it, with the text binding, to the button. A
 * press only tells the session to start or stop; the session's change signal then updates both the
 * button's look and the note. The button remembers the phase it last showed, which it needs to
 * cross over to the next one. Hiding or destroying the field ends the dictation.
 */
#include "app/ui/kit/DictatableField.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/Transition.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QHideEvent>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

using Phase = DictationSession::Phase;

namespace {
// Both the size hint and the round hit area depend on this side.
constexpr int iconSide = 28;
constexpr int fieldInset = 6;
}

// The session is borrowed and has to outlive the control. The shown and fading phases both start
// at the session's present phase, so the first sync finds no change and runs no crossover, even if
// dictation is already under way.
DictationControl::DictationControl(DictationSession *session, DictationSession::TextBinding text,
    std::optional<QString> locale, DictationControlStyle style, QWidget *parent)
    : QAbstractButton(parent)
    , m_session(session)
    , m_text(std::move(text))
    , m_locale(std::move(locale))
    , m_style(style)
    , m_shownPhase(session->phase())
    , m_fadingPhase(session->phase())
{
    setObjectName(QStringLiteral("dictationControl"));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a mouse click leaves the keyboard focus where it was, such as in
    // the text field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (style == DictationControlStyle::labeled)
        setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    // Repaints about thirty times a second. The timer carries no animation state: the spinner and
    // the ring take their position from the time at which they are painted.
    m_frames.setInterval(33);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, &DictationControl::press);
    connect(session, &DictationSession::changed, this, &DictationControl::sync);
    sync();
}

double DictationControl::ringScale(double level)
{
    // A level of 0.4 gives 1.14; levels outside 0 to 1 are clamped, so the ring stays between 1
    // and 1.35.
    return 1 + 0.35 * std::clamp(level, 0.0, 1.0);
}

QString DictationControl::tooltip(Phase phase)
{
    return phase == Phase::idle ? tr("Dictate instead of typing. Your words appear here as you speak.") : tr("Stop dictating.");
}

QString DictationControl::accessibleLabel(Phase phase)
{
    return phase == Phase::idle ? tr("Dictate") : tr("Stop dictation");
}

void DictationControl::press()
{
    // Preparing counts as running here, so a second press during it stops the session instead of
    // starting it again.
    if (m_session->phase() == Phase::idle)
        m_session->start(m_text, m_locale);
    else
        m_session->stop();
}

// Brings the button in line with the session on any change it reports. A report need not mean a
// new phase, so the crossover starts only when the phase differs from the one last shown.
void DictationControl::sync()
{
    const Phase phase = m_session->phase();
    if (phase != m_shownPhase) {
        // The first drawing does not count; every change after it sets the pulse.
        m_fadingPhase = m_shownPhase;
        m_shownPhase = phase;
        m_pulse = phase == Phase::listening;
        Transition::run(this, "phase", 0, 1, 180, Transition::easeOut(), [this](double blend) {
            m_phaseBlend = blend;
            update();
        });
    }
    setToolTip(tooltip(phase));
    setAccessibleName(accessibleLabel(phase));
    const bool moving = phase != Phase::idle && AnimationPolicy::enabled();
    // Starting a running QTimer begins its interval again, so frequent reports could keep putting
    // off the next repaint. Hence the check.
    if (moving && !m_frames.isActive())
        m_frames.start();
    else if (!moving)
        m_frames.stop();
    // The capsule's word can change with the phase, and its width with it, so the layout has to
    // ask for the size again.
    updateGeometry();
    update();
}

QSize DictationControl::sizeHint() const
{
    if (m_style == DictationControlStyle::icon)
        return {iconSide, iconSide};
    // The word is chosen by the same rule as in paintPhase, and the sum below follows its drawing:
    // 14 margin, 16 glyph, 6 gap, the word, 14 margin. A change in one place needs the same change
    // in the other, or the word is cut off.
    const QString word = m_session->phase() == Phase::listening ? tr("Listening\u2026") : tr("Dictate");
    return {14 + 16 + 6 + fontMetrics().horizontalAdvance(word) + 1 + 14, fontMetrics().height() + 16};
}

// The round button reacts only within 14 of its centre. The corner of its 28 square lies about
// 19.8 away and does not count as the button.
bool DictationControl::hitButton(const QPoint &pos) const
{
    if (m_style == DictationControlStyle::labeled)
        return rect().contains(pos);
    const QPointF centre = QRectF(rect()).center();
    return std::hypot(pos.x() - centre.x(), pos.y() - centre.y()) <= iconSide / 2.0;
}

void DictationControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Phase phase = m_session->phase();
    // The old phase is drawn at the falling opacity and the new one over it at the rising one.
    // Once the blend reaches 1 a single drawing is enough.
    if (m_phaseBlend < 1 && m_fadingPhase != phase) {
        // The whole control crosses over from the phase it showed to the new one.
        painter.setOpacity(1 - m_phaseBlend);
        paintPhase(painter, m_fadingPhase);
        painter.setOpacity(m_phaseBlend);
    }
    paintPhase(painter, phase);
    if (hasFocus()) {
        const QRectF outline = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath ring;
        if (m_style == DictationControlStyle::icon)
            ring.addEllipse(outline);
        else
            ring = ContinuousCorners::capsule(outline);
        FocusRing::paint(painter, ring);
    }
}

// Draws one phase at whatever opacity the painter carries, which is how paintEvent lays two phases
// over each other. The phase therefore has to come from the argument and not from the session;
// only the audio level is read live.
void DictationControl::paintPhase(QPainter &painter, Phase phase)
{
    const bool idle = phase == Phase::idle;
    const QColor red = BrandPalette::systemRed;

    QRectF glyphBox;
    if (m_style == DictationControlStyle::icon) {
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(idle ? BrandPalette::glassFill : BrandPalette::withOpacity(red, 0.18));
        painter.drawEllipse(circle);
        painter.setPen(QPen(idle ? BrandPalette::glassStroke : BrandPalette::withOpacity(red, 0.55), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        glyphBox = QRectF(rect());
    } else {
        const QPainterPath capsule = ContinuousCorners::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(capsule, idle ? BrandPalette::glassFill : BrandPalette::withOpacity(red, 0.14));
        painter.setPen(QPen(idle ? BrandPalette::glassStroke : BrandPalette::withOpacity(red, 0.5), 1));
        painter.drawPath(capsule);
        // The ring and the glyph are both centred on this box: a 16 square at the left of the
        // capsule, or the whole widget for the round button.
        glyphBox = QRectF(14, (height() - 16) / 2.0, 16, 16);
        const QString word = phase == Phase::listening ? tr("Listening\u2026") : tr("Dictate");
        painter.setPen(idle ? BrandPalette::textPrimary : red);
        painter.setFont(font());
        painter.drawText(QRectF(glyphBox.right() + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, word);
    }

    if (phase == Phase::listening) {
        // The ring breathes between two opacities while listening (still when animations are off).
        double opacity = m_pulse ? 0.25 : 0.8;
        // Three cases: without a pulse the ring holds 0.8, with a pulse but no animations it holds
        // 0.25, and otherwise it swings between the two. The cosine takes 1.8 seconds for a full
        // swing: 0.8 at t = 0, 0.25 at 0.9 and 0.8 again at 1.8.
        if (m_pulse && AnimationPolicy::enabled()) {
            const double t = QDateTime::currentMSecsSinceEpoch() / 1000.0;
            opacity = 0.25 + 0.55 * (std::cos(std::numbers::pi * t / 0.9) + 1) / 2;
        }
        const double side = std::min(glyphBox.width(), glyphBox.height());
        const double scale = ringScale(m_session->level());
        // Grown around the box's centre, so the ring does not drift as the level changes. In the
        // capsule full level makes it 16 * 1.35 = 21.6 wide.
        const QRectF ring(glyphBox.center() - QPointF(side * scale / 2, side * scale / 2), QSizeF(side * scale, side * scale));
        // Dividing by 0.8 scales the swing so that its bright end is 0.35 and its dim end about
        // 0.11.
        painter.setPen(QPen(BrandPalette::withOpacity(red, 0.35 * opacity / 0.8), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
    }

    const QPointF centre = glyphBox.center();
    switch (phase) {
    case Phase::idle:
        SymbolCatalog::paint(painter, u"mic.fill", QRectF(centre - QPointF(6.5, 6.5), QSizeF(13, 13)), BrandPalette::textSecondary);
        break;
    case Phase::preparing:
        Spinner::paint(painter, QRectF(centre - QPointF(7, 7), QSizeF(14, 14)), BrandPalette::textSecondary, Spinner::currentPhase());
        break;
    case Phase::listening:
        SymbolCatalog::paint(painter, u"stop.fill", QRectF(centre - QPointF(5.5, 5.5), QSizeF(11, 11)), red);
        break;
    }
}

DictationErrorNote::DictationErrorNote(QWidget *parent)
    : QWidget(parent)
    , m_text(KitLabels::wrapping({}, TextStyle::caption, BrandPalette::systemOrange))
{
    setObjectName(QStringLiteral("dictationErrorNote"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolIcon(QStringLiteral("mic.slash"), BrandPalette::systemOrange, 12), 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    hide();
}

// No message and an empty message both hide the note. The text is cleared as well, so message()
// does not go on returning an old failure.
void DictationErrorNote::setMessage(const std::optional<QString> &message)
{
    const QString text = message.value_or(QString());
    if (m_text->text() != text)
        m_text->setText(text);
    setVisible(message.has_value() && !text.isEmpty());
}

QString DictationErrorNote::message() const
{
    return m_text->text();
}

// The text widget moves into this widget's layout. The platform may be null, which stands for the
// system's, and the button is created only if that platform has a recogniser; otherwise m_control
// stays null and the code below has to allow for it.
DictatableField::DictatableField(QWidget *field, DictationSession::TextBinding text, std::optional<QString> locale,
    Placement placement, std::shared_ptr<DictationPlatform> platform, std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent)
    , m_field(field)
    , m_placement(placement)
    , m_session(new DictationSession(platform, std::move(clock), this))
    , m_note(new DictationErrorNote)
{
    setObjectName(QStringLiteral("dictatableField"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(field, 1);
    column->addLayout(row);
    column->addWidget(m_note);

    // The session got a copy of the pointer, so it can still be read here.
    const std::shared_ptr<DictationPlatform> services = platform ? platform : DictationPlatform::system();
    if (services->hasSystemRecognizer()) {
        m_control = new DictationControl(m_session, std::move(text), std::move(locale), DictationControlStyle::icon);
        if (placement.inside) {
            // As a child of the field the button moves along with it. No layout looks after it
            // there, so the event filter places it again when the field is resized or shown.
            m_control->setParent(field);
            field->installEventFilter(this);
            placeControl();
        } else {
            row->addWidget(m_control, 0, Qt::AlignVCenter);
        }
    }
    // The message is read again on any change, so the note goes away once the session has none.
    connect(m_session, &DictationSession::changed, this, [this] { m_note->setMessage(m_session->errorMessage()); });
}

// The session is a child object and is deleted only after this body has run, so it can still be
// called here.
DictatableField::~DictatableField()
{
    // Leaving the screen ends dictation quietly; the recognised words stay in the field.
    m_session->tearDown();
}

void DictatableField::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Wizard steps and editor tabs hide their pages rather than destroy them: a hidden field
    // stops listening at once (a minimised window is no reason to).
    if (!event->spontaneous())
        m_session->stopQuietly();
}

bool DictatableField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeControl();
    // The button lies inside the field, so a key the focused button leaves alone would climb to
    // the field and type into it. It skips the field and goes on to the screen around it (a
    // sheet's Escape and Return still work).
    const auto type = event->type();
    // Limited to the time when the button has the focus; without that check, ordinary typing in
    // the field would be swallowed too.
    if (watched == m_field && m_control && m_control->hasFocus()
        && (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride)) {
        // Both halves are needed. Returning true keeps the key from the field, and leaving the
        // event ignored makes Qt offer it to the next parent; an accepted event would end here.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DictatableField::placeControl()
{
    if (!m_control || !m_placement.inside)
        return;
    // QRect's right and bottom are the last pixels inside, hence the + 1 below. A field 200 wide
    // gives an area from 6 to 193, so a button 28 wide starts at 166 and ends at 193, leaving 6
    // free. Without a right or centre flag the button goes left, and without a bottom or centre
    // flag it goes to the top.
    const QRect area = m_field->rect().adjusted(fieldInset, fieldInset, -fieldInset, -fieldInset);
    const QSize size = m_control->sizeHint();
    int x = area.left();
    if (m_placement.alignment & Qt::AlignRight)
        x = area.right() - size.width() + 1;
    else if (m_placement.alignment & Qt::AlignHCenter)
        x = area.center().x() - size.width() / 2;
    int y = area.top();
    if (m_placement.alignment & Qt::AlignBottom)
        y = area.bottom() - size.height() + 1;
    else if (m_placement.alignment & Qt::AlignVCenter)
        y = area.center().y() - size.height() / 2;
    m_control->setGeometry(QRect(QPoint(x, y), size));
    // Keeps the button above the field's other children.
    m_control->raise();
    // setParent hides a widget, so the button has to be shown explicitly.
    m_control->show();
}
