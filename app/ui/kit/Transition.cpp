/*
 * Drives a number over time and hands each frame to a step function; springs, fades and pushes all
 * end up in `run`. An animation is a direct child of its owner, with the key in its object name,
 * so looking one up or stopping it needs no separate table. A spring is a linear animation whose
 * progress is turned into seconds and put through `springAt`. A push covers the part with an
 * overlay of two pictures, waits for the event loop so the new layout is known, then moves the
 * pictures on a spring and deletes the overlay.
 */
#include "app/ui/kit/Transition.h"

#include "app/ui/kit/AnimationPolicy.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace Transition {

namespace {

QString animationName(const char *key)
{
    return QStringLiteral("transition:") + QLatin1String(key);
}

// The search stays with direct children, so an animation of a nested widget under the same key is
// not mistaken for the owner's.
QVariantAnimation *find(const QObject *owner, const char *key)
{
    return owner ? owner->findChild<QVariantAnimation *>(animationName(key), Qt::FindDirectChildrenOnly) : nullptr;
}

// The curve runs from (0, 0) to (1, 1); the arguments are its two control points.
QEasingCurve bezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

// An animation stopped short of its end emits no `finished`, so the cut-off run gets neither its
// last step nor its callback. Callers that need cleaning up do it themselves, as `stopFade` does.
void stop(QObject *owner, const char *key)
{
    if (QVariantAnimation *running = find(owner, key)) {
        // `deleteLater` leaves the object a child of the owner until the event loop runs. Without
        // its name `find` can no longer return it in place of a newer animation under the same
        // key.
        running->setObjectName({});
        running->stop();
        running->deleteLater();
    }
}

} // namespace

QEasingCurve easeOut()
{
    return bezier(0, 0, 0.58, 1);
}

QEasingCurve easeIn()
{
    return bezier(0.42, 0, 1, 1);
}

QEasingCurve easeInOut()
{
    return bezier(0.42, 0, 0.58, 1);
}

double springAt(double seconds, double response, double damping)
{
    if (seconds <= 0)
        return 0;
    // A zero response would divide by zero below; such a spring is at its target as soon as any
    // time has passed.
    if (response <= 0)
        return 1;
    const double omega = 2 * std::numbers::pi / response;
    const double decay = damping * omega;
    // Damping above 1 is treated as exactly critical. This also keeps the square root below real
    // and `omegaD` above zero. With response 0.5 and damping 1, omega is 12.57, and at 0.25 s the
    // value is 1 - e^(-3.14) * 4.14, about 0.82.
    if (damping >= 1)
        return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * seconds) * (std::cos(omegaD * seconds) + decay / omegaD * std::sin(omegaD * seconds));
}

int springMilliseconds(double response, double damping)
{
    // Zero makes `run` apply the end state at once.
    if (response <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    // An undamped spring would never settle; the floor keeps the duration finite.
    const double fraction = std::max(damping, 0.05);
    // Time until the swing stays within a thousandth: the envelope e^(-decay t) times its
    // amplitude (1 / sqrt(1 - damping²) under critical; at and above critical e^(-x)(1 + x) falls
    // below a thousandth at x = 9.3).
    const double exponent
        = fraction < 1 ? std::log(1000.0 / std::sqrt(1 - std::min(fraction, 0.99) * std::min(fraction, 0.99))) : 9.3;
    // With response 0.5, damping 1 gives 9.3 / 12.57 s, rounded up to 741 ms, and damping 0.8
    // gives ln(1000 / 0.6) / 10.05 s, or 738 ms. The cap of 0.99 above keeps the logarithm bounded
    // as the damping nears 1.
    return int(std::ceil(exponent / (std::min(fraction, 1.0) * omega) * 1000));
}

QVariantAnimation *run(QObject *owner, const char *key, double from, double to, int milliseconds,
    const QEasingCurve &curve, std::function<void(double)> step, std::function<void()> finished)
{
    // Comes before the early return, so that an older animation under this key cannot go on
    // writing values after the end state was applied. A null owner is allowed here, since `find`
    // answers null for it.
    stop(owner, key);
    if (!owner || milliseconds <= 0 || !AnimationPolicy::enabled()) {
        if (step)
            step(to);
        if (finished)
            finished();
        return nullptr;
    }
    auto *animation = new QVariantAnimation(owner);
    animation->setObjectName(animationName(key));
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(curve);
    // The owner is the context of both connections, so no step is called once it is destroyed.
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [step](const QVariant &value) {
        if (step)
            step(value.toDouble());
    });
    QObject::connect(animation, &QVariantAnimation::finished, owner, [animation, step, to, finished] {
        // The last frame may land short of the end; the end state is exact.
        if (step)
            step(to);
        // The name goes before the callback runs: `isRunning` is already false there, and the
        // callback may start a new run under the same key. Deletion is deferred because this code
        // is still running inside the animation's own signal.
        animation->setObjectName({});
        animation->deleteLater();
        if (finished)
            finished();
    });
    animation->start();
    return animation;
}

QVariantAnimation *spring(QObject *owner, const char *key, double response, double damping,
    std::function<void(double)> step, std::function<void()> finished)
{
    const int milliseconds = springMilliseconds(response, damping);
    const double seconds = milliseconds / 1000.0;
    // Progress 0.5 of a 741 ms spring is read at about 0.37 s. At the end the exact target is
    // given, since the formula would still be up to a thousandth off.
    auto onSpring = [step, seconds, response, damping](double progress) {
        if (step)
            step(progress >= 1 ? 1.0 : springAt(progress * seconds, response, damping));
    };
    return run(owner, key, 0, 1, milliseconds, QEasingCurve::Linear, onSpring, std::move(finished));
}

namespace {

// Hides the part under its opacity effect (made when it has none), switched on at nothing.
QGraphicsOpacityEffect *hideWithEffect(QWidget *part)
{
    // A widget holds one graphics effect, so an effect of another type is replaced and deleted by
    // Qt. An opacity effect from an earlier fade is used again.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(part->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(part);
        part->setGraphicsEffect(effect);
    }
    effect->setOpacity(0);
    effect->setEnabled(true);
    return effect;
}

// Opacity effects at nothing on `parts`, and the steps that bring them up and switch them off.
struct Fade
{
    // Guarded pointers, because a part can be destroyed, or its effect replaced, while the
    // animation still runs.
    QList<QPointer<QGraphicsOpacityEffect>> effects;

    explicit Fade(const QList<QWidget *> &parts)
    {
        for (QWidget *part : parts)
            effects << hideWithEffect(part);
    }

    std::function<void(double)> step() const
    {
        // The list is copied into the function, which outlives the `Fade` it came from. The clamp
        // is for springs that overshoot: 1.04 becomes 1.
        return [effects = effects](double progress) {
            for (const auto &effect : effects)
                if (effect)
                    effect->setOpacity(std::clamp(progress, 0.0, 1.0));
        };
    }

    std::function<void()> done() const
    {
        // The effects are switched off but stay installed, so a settled part is painted directly
        // and the next fade finds its effect ready.
        return [effects = effects] {
            for (const auto &effect : effects)
                if (effect)
                    effect->setEnabled(false);
        };
    }
};

// Without animations the parts show at once, also when a fade was cut short.
void stopFade(QObject *owner, const char *key, const QList<QWidget *> &parts)
{
    // Stopping does not call the fade's `done` step, so the effects may still be on at some
    // partial opacity; the loop switches them off.
    stop(owner, key);
    for (QWidget *part : parts)
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(part->graphicsEffect()))
            effect->setEnabled(false);
}

} // namespace

void fadeIn(QObject *owner, const char *key, const QList<QWidget *> &parts, double response, double damping)
{
    // Checked before a `Fade` is built, so no effect is created when nothing will move.
    if (!AnimationPolicy::enabled()) {
        stopFade(owner, key, parts);
        return;
    }
    const Fade fade(parts);
    spring(owner, key, response, damping, fade.step(), fade.done());
}

void fadeInEased(QObject *owner, const char *key, const QList<QWidget *> &parts, int milliseconds,
    const QEasingCurve &curve)
{
    if (!AnimationPolicy::enabled()) {
        stopFade(owner, key, parts);
        return;
    }
    const Fade fade(parts);
    run(owner, key, 0, 1, milliseconds, curve, fade.step(), fade.done());
}

namespace {

const char *pushKey = "push";

// The two pictures of a push, drawn over the part while it is hidden.
class PushOverlay : public QWidget
{
public:
    PushOverlay(QWidget *parent, QPixmap before, QRect beforeRect, int direction)
        : QWidget(parent)
        , m_before(std::move(before))
        , m_beforeRect(beforeRect)
        , m_direction(direction)
    {
        setObjectName(QStringLiteral("pushOverlay"));
        // The overlay lies above the part; mouse events go through it to the widgets below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(beforeRect);
        raise();
        show();
    }

    void setAfter(QPixmap after, QRect afterRect)
    {
        m_after = std::move(after);
        m_afterRect = afterRect;
        // `change` may have moved or resized the part, so the overlay grows to hold both places.
        // Both rectangles are in the parent's coordinates, and painting subtracts the overlay's
        // new origin from them.
        setGeometry(m_beforeRect.united(afterRect));
        update();
    }

    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPoint origin = geometry().topLeft();
        // With direction 1, width 400 and progress 0.25 the old picture is 100 to the left at
        // opacity 0.75, and the new one 300 to the right at 0.25. Overshoot carries the positions
        // slightly past their ends, while the opacities are clamped.
        const double out = -m_direction * m_progress * m_beforeRect.width();
        const double in = m_direction * (1 - m_progress) * m_afterRect.width();
        painter.setOpacity(std::clamp(1 - m_progress, 0.0, 1.0));
        painter.drawPixmap(m_beforeRect.topLeft() - origin + QPoint(int(std::lround(out)), 0), m_before);
        painter.setOpacity(std::clamp(m_progress, 0.0, 1.0));
        painter.drawPixmap(m_afterRect.topLeft() - origin + QPoint(int(std::lround(in)), 0), m_after);
    }

private:
    QPixmap m_before, m_after;
    QRect m_beforeRect, m_afterRect;
    int m_direction;
    // Stays 0 until the spring starts, which shows the old picture in place and fully opaque.
    double m_progress = 0;
};

// What `part` shows, without the window colour `grab` lays under a widget that paints no
// background of its own.
QPixmap snapshot(QWidget *part)
{
    // The pixmap is sized in device pixels: a 200 x 100 part at ratio 2 gives 400 x 200 pixels,
    // still drawn as 200 x 100.
    const qreal ratio = part->devicePixelRatioF();
    QPixmap picture(part->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    part->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

QList<QWidget *> pushOverlays(QWidget *part)
{
    QWidget *parent = part ? part->parentWidget() : nullptr;
    return parent ? parent->findChildren<QWidget *>(QStringLiteral("pushOverlay"), Qt::FindDirectChildrenOnly)
                  : QList<QWidget *>();
}

void endPush(QWidget *part)
{
    if (!part)
        return;
    stopFade(part, pushKey, {part});
    for (QWidget *overlay : pushOverlays(part))
        delete overlay;
}

} // namespace

void push(QWidget *part, const std::function<void()> &change, double response, double damping, bool fromLeading)
{
    // Must come before the snapshot: it switches off the opacity effect of a push still under way,
    // which would otherwise leave the part invisible in the picture.
    endPush(part);
    if (!part || !part->parentWidget() || !part->isVisible() || !AnimationPolicy::enabled()) {
        if (change)
            change();
        return;
    }
    QPointer<PushOverlay> overlay(
        new PushOverlay(part->parentWidget(), snapshot(part), part->geometry(), fromLeading ? -1 : 1));
    // The old picture has been taken and is already on show, so the part can be hidden before its
    // content changes.
    hideWithEffect(part);
    if (change)
        change();
    // The new picture is taken once the caller has filled the new content and it has laid itself
    // out; until then the old one stands still.
    QPointer<QWidget> target(part);
    // Another push before this runs deletes the overlay, and the guard then ends this one early.
    // If the part itself is destroyed, the timer does not fire.
    QTimer::singleShot(0, part, [target, overlay, response, damping] {
        if (!target || !overlay)
            return;
        // Delivers the layout requests still waiting, so that the picture and the geometry below
        // are the final ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(target->graphicsEffect());
        // The effect is off just for the snapshot, which would otherwise come out transparent, and
        // on again before control returns to the event loop.
        if (effect)
            effect->setEnabled(false);
        overlay->setAfter(snapshot(target), target->geometry());
        if (effect)
            effect->setEnabled(true);
        spring(
            target, pushKey, response, damping,
            [overlay](double progress) {
                if (overlay)
                    overlay->setProgress(progress);
            },
            [target] { endPush(target); });
    });
}

bool isRunning(const QObject *owner, const char *key)
{
    const QVariantAnimation *animation = find(owner, key);
    return animation && animation->state() == QAbstractAnimation::Running;
}

} // namespace Transition
