#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Clock;

// A uniform random number in [low, high] (both ends included).
using RandomSource = std::function<double(double low, double high)>;

// One piece of confetti: a small rectangle that falls once from above the top edge to 80 pt
// below the bottom edge, turning as it goes and fading over the last 30 % of its fall.
struct ConfettiPiece
{
    QSizeF canvas;
    double xStart = 0;
    QColor color = Qt::red;
    double size = 8;
    double duration = 2.5;
    double spinDegrees = 0;
    double delay = 0;
    std::optional<QDateTime> startedAt;

    struct Frame
    {
        double x;
        double y;
        double rotation;
        double opacity;
    };

    static const QList<QColor> &palette();

    // Draws the piece's random values, once: a started piece keeps its state. The colour comes
    // from `colors` (the kit's palette when empty).
    void start(QSizeF canvas, const RandomSource &random, const QDateTime &now, const QList<QColor> &colors = {});
    // Where the piece is `at` (the initial frame before it starts or during its delay).
    Frame frameAt(const QDateTime &at) const;
    // Where the piece is at `progress` (0…1) of its fall, ignoring time.
    Frame frameAtProgress(double progress) const;
    bool finishedAt(const QDateTime &at) const;
    // Where the piece stands when nothing moves (animations off): spread over the height.
    Frame stillFrame() const;
};

// Confetti over the whole widget; ignores the pointer. The pieces start when the layer is first
// shown and fall once. With animations off they stand still, scattered partway down.
class ConfettiLayer : public QWidget
{
    Q_OBJECT
public:
    explicit ConfettiLayer(int pieceCount, std::shared_ptr<Clock> clock = {}, RandomSource random = {},
        QWidget *parent = nullptr);

    const QList<ConfettiPiece> &pieces() const { return m_pieces; }
    bool isFalling() const { return m_frames.isActive(); }
    // The colours pieces take when they start (the kit's palette until set).
    void setColors(QList<QColor> colors) { m_colors = std::move(colors); }

    static RandomSource systemRandom();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();

    QList<ConfettiPiece> m_pieces;
    std::shared_ptr<Clock> m_clock;
    RandomSource m_random;
    QList<QColor> m_colors;
    QTimer m_frames;
};
