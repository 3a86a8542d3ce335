#pragma once

#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/WorkPhase.h"

#include <QCoroTask>
#include <functional>
#include <memory>

class Clock;

// Where a run reads and writes its phase (a screen model's field, or a WorkButton's own).
struct WorkPhaseBinding
{
    std::function<WorkPhase()> get;
    std::function<void(WorkPhase)> set;
};

// An action that reports success (true) or failure (false) and never throws.
using WorkAction = std::function<QCoro::Task<bool>()>;

// What a button shows in each phase: its symbol and title when idle, a spinner and the working
// title while working, a check mark and the done title when done. Applied to any kit button.
struct WorkLabel
{
    QString title;
    QString systemImage;
    QString workingTitle;
    QString doneTitle;
    bool lightSpinner = false;

    void show(KitButton *button, WorkPhase phase) const;
};

// A secondary brand button that runs its action through the phases. While working or done it
// ignores clicks without looking disabled.
class WorkButton : public BrandSecondaryButton
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds settleTime {40};
    static constexpr std::chrono::milliseconds minimumWorkingTime {600};
    static constexpr std::chrono::milliseconds doneTime {1400};

    WorkButton(WorkLabel label, WorkAction action, std::shared_ptr<Clock> clock = {}, QWidget *parent = nullptr);

    WorkPhase phase() const { return m_phase; }

    // Drives `phase` around `action`: working for at least 0.6 s (0.04 s settle, then the action),
    // then done for 1.4 s after a success (back to idle only if nothing else changed the phase
    // meanwhile), or idle at once after a failure. A run on a phase that is already working
    // returns at once without calling the action.
    static QCoro::Task<void> run(WorkPhaseBinding phase, WorkAction action, std::shared_ptr<Clock> clock);

Q_SIGNALS:
    void phaseChanged(WorkPhase phase);

private:
    void setPhase(WorkPhase phase);

    WorkLabel m_label;
    WorkAction m_action;
    std::shared_ptr<Clock> m_clock;
    WorkPhase m_phase = WorkPhase::idle;
};
