/*
 * Fills in a two-button alert for the caller to show, with keeping as the default.
 */
#include "app/ui/kit/ReplaceQuestion.h"

#include <QObject>

namespace ReplaceQuestion {

Alert alert(QString title, QString message)
{
    Alert question;
    question.title = std::move(title);
    question.message = std::move(message);
    // The order must match keepButton (0) and replaceButton (1).
    question.buttons = {{QObject::tr("Keep it"), Alert::Button::Role::cancel},
        {QObject::tr("Replace"), Alert::Button::Role::destructive}};
    question.defaultButton = keepButton;
    return question;
}

} // namespace ReplaceQuestion
