/*
 * Derives the label, the enabled state and the hover help from one State in static functions that
 * need no widget; setState then applies them all to the button together.
 */
#include "app/ui/kit/FillWithAIButton.h"

FillWithAIButton::FillWithAIButton(State state, QWidget *parent)
    : BrandButton(state.title, BrandButtonStyle {true, true}, parent)
{
    setObjectName(QStringLiteral("fillWithAIButton"));
    setState(state);
}

FillWithAIButton::Label FillWithAIButton::label(const State &state)
{
    // Running wins over done, so a job started again shows the spinner even if isDone is still
    // set.
    if (state.isRunning)
        return Label::running;
    return state.isDone ? Label::done : Label::idle;
}

bool FillWithAIButton::enabled(const State &state)
{
    return !state.isRunning && !state.disabledReason.has_value();
}

QString FillWithAIButton::hoverHelp(const State &state)
{
    return state.disabledReason.value_or(state.help);
}

void FillWithAIButton::setState(const State &state)
{
    m_state = state;
    switch (label(state)) {
    case Label::running:
        setSpinner(true);
        setText(tr("Generating\u2026"));
        break;
    case Label::done:
        setSpinner(false);
        setSymbol(QStringLiteral("checkmark"));
        setText(tr("Done"));
        break;
    case Label::idle:
        setSpinner(false);
        setSymbol(QStringLiteral("wand.and.stars"));
        setText(state.title);
        break;
    }
    // Reads back the text set in the switch, so it must stay after it.
    setAccessibleName(text());
    setEnabled(enabled(state));
    setToolTip(hoverHelp(state));
    setFillsWidth(state.fillsWidth);
}
