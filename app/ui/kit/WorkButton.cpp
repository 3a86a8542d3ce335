/*
 * Runs an asynchronous action behind a button and shows its progress as idle, working and done. A
 * click on an idle button starts the coroutine `run`, which touches the phase only through the
 * getter and setter it is given, so it serves phases kept elsewhere as well. The button's own
 * setter goes through `setPhase`, which updates the label before it signals.
 */
#include "app/ui/kit/WorkButton.h"

#include "app/core/Clock.h"

#include <QPointer>
#include <algorithm>

void WorkLabel::show(KitButton *button, WorkPhase phase) const
{
    switch (phase) {
    case WorkPhase::idle:
        button->setSpinner(false);
        button->setSymbol(systemImage);
        button->setText(title);
        break;
    case WorkPhase::working:
        button->setSpinner(true);
        button->setText(workingTitle);
        break;
    case WorkPhase::done:
        button->setSpinner(false);
        button->setSymbol(QStringLiteral("checkmark"));
        button->setText(doneTitle);
        break;
    }
    button->setAccessibleName(button->text());
}

// The base class is initialised before the members, so `label.title` is read before the label is
// moved from.
WorkButton::WorkButton(WorkLabel label, WorkAction action, std::shared_ptr<Clock> clock, QWidget *parent)
    : BrandSecondaryButton(label.title, false, parent)
    , m_label(std::move(label))
    , m_action(std::move(action))
    , m_clock(clock ? std::move(clock) : Clock::system())
{
    setObjectName(QStringLiteral("workButton"));
    m_label.show(this, m_phase);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Also refuses clicks while done is shown; `run` itself turns away only a phase that is
        // working.
        if (m_phase != WorkPhase::idle)
            return;
        QPointer self(this);
        WorkPhaseBinding binding {[self] { return self ? self->m_phase : WorkPhase::idle; },
            [self](WorkPhase phase) {
                if (self)
                    self->setPhase(phase);
            }};
        // The run goes on if the button goes away; its later writes then change nothing.
        QCoro::connect(run(std::move(binding), m_action, m_clock), this, [] {});
    });
}

void WorkButton::setPhase(WorkPhase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    m_label.show(this, phase);
    Q_EMIT phaseChanged(phase);
}

// The parameters are taken by value so that the coroutine holds its own copies across each wait.
QCoro::Task<void> WorkButton::run(WorkPhaseBinding phase, WorkAction action, std::shared_ptr<Clock> clock)
{
    if (phase.get() == WorkPhase::working)
        co_return;
    phase.set(WorkPhase::working);
    // Measured on the continuous clock: setting the wall clock while the work runs changes nothing.
    const std::chrono::nanoseconds started = clock->elapsed();
    auto settle = clock->sleep(settleTime);
    co_await std::move(settle);
    auto work = action();
    const bool succeeded = co_await std::move(work);
    // Time counts from before the settle wait: an action of 200 ms ends at about 240 ms and is
    // followed by a rest of 360 ms. The floor of zero keeps the rest from exceeding the minimum.
    const auto elapsed = std::max(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock->elapsed() - started), std::chrono::milliseconds(0));
    if (elapsed < minimumWorkingTime) {
        auto rest = clock->sleep(minimumWorkingTime - elapsed);
        co_await std::move(rest);
    }
    if (!succeeded) {
        phase.set(WorkPhase::idle);
        co_return;
    }
    phase.set(WorkPhase::done);
    auto shown = clock->sleep(doneTime);
    co_await std::move(shown);
    if (phase.get() == WorkPhase::done)
        phase.set(WorkPhase::idle);
}
