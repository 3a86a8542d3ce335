/*
 * Raises a notice unless the given id is the one held already, storing the id first so that
 * repeated calls do nothing.
 */
#include "app/ui/settings/OutcomeAlert.h"

#include "app/ui/kit/AlertPresenter.h"

void OutcomeAlert::show(
    QWidget *over, const QUuid &id, const QString &title, const QString &text, std::function<void()> onClosed)
{
    if (id == m_shown)
        return;
    m_shown = id;
    AlertPresenter::present(over, Alert::notice(title, text), [onClosed = std::move(onClosed)](int) {
        if (onClosed)
            onClosed();
    });
}
