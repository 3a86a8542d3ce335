#pragma once

#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <functional>

class QVariantAnimation;
class QWidget;

// The kit's one way to animate a change: a value runs from one number to another over Qt's
// animation classes, and a step function applies it. When `AnimationPolicy` says no (tests, the
// gallery, the desktop's animation switch) the last step runs at once, so pictures and tests see
// the end state without waiting.
namespace Transition {

// The curves the screens name; durations are in milliseconds.
QEasingCurve easeOut();
QEasingCurve easeIn();
QEasingCurve easeInOut();

// The screens' default animation, for changes that name no curve of their own: ease in and out.
constexpr int defaultMilliseconds = 350;

// A spring of `response` seconds (the period of the undamped swing) and `damping` fraction (1 is
// critical; less overshoots), starting from rest at 0 towards 1: its value `seconds` in.
double springAt(double seconds, double response, double damping);
// How long the spring takes to settle within a thousandth of its target.
int springMilliseconds(double response, double damping);

// Runs `step` from `from` to `to` along `curve` over `milliseconds`, then `finished`. The
// animation belongs to `owner` under `key`: starting another one under the same key stops the
// first, so a second change starts from wherever the first had got to. Returns the animation, or
// nullptr when it ran to its end at once.
QVariantAnimation *run(QObject *owner, const char *key, double from, double to, int milliseconds,
    const QEasingCurve &curve, std::function<void(double)> step, std::function<void()> finished = {});

// The same with a spring: `step` gets the spring's value (above 1 while it overshoots).
QVariantAnimation *spring(QObject *owner, const char *key, double response, double damping,
    std::function<void(double)> step, std::function<void()> finished = {});

// Fades `parts` in from nothing on a spring (the way a replaced page or step appears); their
// opacity effects are switched off again once it has settled.
void fadeIn(QObject *owner, const char *key, const QList<QWidget *> &parts, double response, double damping);

// The same along `curve` over `milliseconds` (a phase's content coming in).
void fadeInEased(QObject *owner, const char *key, const QList<QWidget *> &parts, int milliseconds,
    const QEasingCurve &curve);

// Changes what `part` shows the way a pushed page comes in: `change` updates it, then the old
// picture slides out towards the leading edge while fading out and the new one slides in from the
// trailing edge while fading in, each over the part's whole width, on a spring. `fromLeading`
// runs it the other way (a step back through a stack). The part itself is hidden under the two
// moving pictures until they settle. Without animations only `change` runs.
void push(QWidget *part, const std::function<void()> &change, double response, double damping,
    bool fromLeading = false);

// Whether an animation under `key` is running on `owner`.
bool isRunning(const QObject *owner, const char *key);

} // namespace Transition
