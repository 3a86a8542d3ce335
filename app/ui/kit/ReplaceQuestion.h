#pragma once

#include "app/ui/kit/AlertPresenter.h"

#include <QString>

// The one form of "something is already kept here, replace it?", asked as its own alert so it is
// in view wherever the press that raised it was: "Keep it" is the default (Return and Escape both
// keep what is there) and "Replace" is drawn as the destructive choice it is.
namespace ReplaceQuestion {

constexpr int keepButton = 0;
constexpr int replaceButton = 1;

Alert alert(QString title, QString message);
// Whether the alert's answer was "Replace".
inline bool replaces(int answer)
{
    return answer == replaceButton;
}

} // namespace ReplaceQuestion
