#pragma once

#include "app/ui/kit/BrandButton.h"

#include <optional>

struct FillWithAIButtonState
{
    QString title;
    bool isRunning = false;
    bool isDone = false;
    std::optional<QString> disabledReason; // an empty text counts as a reason
    QString help;
    bool fillsWidth = false;
};

// The shining compact button that starts an AI writing job and shows its progress in its label:
// the wand and the caller's title when idle, a spinner and "Generating…" while the job runs, a
// check mark and "Done" when it has finished. Disabled while running or when a reason is given,
// which then becomes its hover help. The caller runs the job and sets the state.
class FillWithAIButton : public BrandButton
{
    Q_OBJECT
public:
    using State = FillWithAIButtonState;

    explicit FillWithAIButton(State state = {}, QWidget *parent = nullptr);

    void setState(const State &state);
    const State &state() const { return m_state; }

    // What the button shows for a state.
    enum class Label { idle, running, done };
    static Label label(const State &state);
    static bool enabled(const State &state);
    static QString hoverHelp(const State &state);

private:
    State m_state;
};
