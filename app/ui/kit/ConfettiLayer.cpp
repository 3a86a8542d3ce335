/*
 * Drops coloured rectangles down the widget once, working out their places from the clock instead
 * of storing them. Showing the layer gives the pieces their random values and starts a timer; its
 * ticks ask for repaints until all pieces have finished. A started piece ignores further starts,
 * so a layer that is hidden and shown again picks up the same fall where the clock says it should
 * be.
 */
#include "app/ui/kit/ConfettiLayer.h"

#include "app/core/Clock.h"
#include "app/ui/kit/AnimationPolicy.h"

#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace {

// The ease-in curve of the fall.
double easeIn(double t)
{
    // Halfway through its time (0.5) a piece has covered just 0.125 of the way.
    return t * t * t;
}

} // namespace

const QList<QColor> &ConfettiPiece::palette()
{
    // The platform's standard red, orange, yellow, green, mint, teal, cyan, blue, indigo, purple, pink.
    static const QList<QColor> colors {QColor(0xFF, 0x3B, 0x30), QColor(0xFF, 0x95, 0x00), QColor(0xFF, 0xCC, 0x00),
        QColor(0x34, 0xC7, 0x59), QColor(0x00, 0xC7, 0xBE), QColor(0x30, 0xB0, 0xC7), QColor(0x32, 0xAD, 0xE6),
        QColor(0x00, 0x7A, 0xFF), QColor(0x58, 0x56, 0xD6), QColor(0xAF, 0x52, 0xDE), QColor(0xFF, 0x2D, 0x55)};
    return colors;
}

void ConfettiPiece::start(QSizeF size, const RandomSource &random, const QDateTime &now, const QList<QColor> &choices)
{
    if (startedAt)
        return;
    startedAt = now;
    // The fall is measured against the size at the start; a later resize does not change it.
    canvas = size;
    xStart = random(0, size.width());
    const auto &colors = choices.isEmpty() ? palette() : choices;
    if (colors.isEmpty()) {
        color = QColor(0xFF, 0x2D, 0x55);
    } else {
        // The random source may return its upper end. With the palette's eleven colours a draw of
        // 11 would point past the list, so it is held to 10.
        const int index = std::clamp(int(random(0, colors.size())), 0, int(colors.size()) - 1);
        color = colors.at(index);
    }
    this->size = random(6, 14);
    duration = random(1.6, 3.4);
    spinDegrees = random(-720, 720);
    delay = random(0, 0.6);
}

ConfettiPiece::Frame ConfettiPiece::frameAtProgress(double progress) const
{
    progress = std::clamp(progress, 0.0, 1.0);
    const double top = -30;
    const double bottom = canvas.height() + 80;
    // Place and turn share the eased value, while the fade follows plain progress: at 0.85 a piece
    // is about 0.61 of the way down and half faded.
    const double fall = easeIn(progress);
    // The fade runs linearly over the last 30 % of the fall's time.
    const double opacity = progress <= 0.7 ? 1.0 : std::max(0.0, 1.0 - (progress - 0.7) / 0.3);
    return {xStart, top + (bottom - top) * fall, spinDegrees * fall, opacity};
}

ConfettiPiece::Frame ConfettiPiece::frameAt(const QDateTime &at) const
{
    if (!startedAt)
        return {xStart, -50, 0, 1};
    // Negative during the delay; the clamp in frameAtProgress turns that into 0, so the piece
    // waits at y = -30.
    const double elapsed = startedAt->msecsTo(at) / 1000.0 - delay;
    return frameAtProgress(duration > 0 ? elapsed / duration : 1.0);
}

// The divisors repeat the ranges drawn in start (delay up to 0.6, duration 1.6 to 3.4) and have to
// change with them. A delay of 0.3 and a duration of 2.5 give 1.85 + 0.5 = 2.35, so the spread is
// 0.35 and the piece stands 0.3125 of the way down.
ConfettiPiece::Frame ConfettiPiece::stillFrame() const
{
    // Spread over the height by the piece's own random values.
    const double spread = std::fmod(delay / 0.6 * 3.7 + (duration - 1.6) / 1.8, 1.0);
    const double top = -30;
    const double bottom = canvas.height() + 80;
    return {xStart, top + (bottom - top) * (0.05 + 0.75 * spread), spinDegrees * spread, 0.9};
}

bool ConfettiPiece::finishedAt(const QDateTime &at) const
{
    // A piece that has not started does not count as finished.
    return startedAt && startedAt->msecsTo(at) / 1000.0 >= delay + duration;
}

RandomSource ConfettiLayer::systemRandom()
{
    return [](double low, double high) { return low + (high - low) * QRandomGenerator::global()->generateDouble(); };
}

ConfettiLayer::ConfettiLayer(int pieceCount, std::shared_ptr<Clock> clock, RandomSource random, QWidget *parent)
    : QWidget(parent)
    , m_pieces(std::max(0, pieceCount))
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_random(random ? std::move(random) : systemRandom())
{
    setObjectName(QStringLiteral("confettiLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &ConfettiLayer::tick);
}

void ConfettiLayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QDateTime now = m_clock->now();
    // Done with animations off too, because stillFrame is built from the same random values and
    // canvas.
    for (ConfettiPiece &piece : m_pieces)
        piece.start(size(), m_random, now, m_colors);
    if (AnimationPolicy::enabled() && !m_pieces.isEmpty())
        m_frames.start();
}

void ConfettiLayer::hideEvent(QHideEvent *event)
{
    m_frames.stop();
    QWidget::hideEvent(event);
}

void ConfettiLayer::tick()
{
    update();
    const QDateTime now = m_clock->now();
    if (std::all_of(m_pieces.begin(), m_pieces.end(), [&](const ConfettiPiece &p) { return p.finishedAt(now); }))
        m_frames.stop(); // the confetti does not repeat
}

void ConfettiLayer::paintEvent(QPaintEvent *)
{
    if (m_pieces.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool still = !AnimationPolicy::enabled();
    const QDateTime now = m_clock->now();
    for (const ConfettiPiece &piece : m_pieces) {
        // Standing still, each piece shows where its own fall would be after a while, so the
        // layer reads as confetti without moving.
        const auto frame = still ? piece.stillFrame() : piece.frameAt(now);
        if (frame.opacity <= 0)
            continue;
        painter.save();
        painter.setOpacity(frame.opacity);
        painter.translate(frame.x, frame.y);
        painter.rotate(frame.rotation);
        // Centred on the origin, so the rotation turns the piece about its own middle; it is half
        // as high as it is wide.
        painter.fillRect(QRectF(-piece.size / 2, -piece.size / 4, piece.size, piece.size / 2), piece.color);
        painter.restore();
    }
}
