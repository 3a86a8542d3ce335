#pragma once

#include "app/core/CancelToken.h"
#include "app/core/Clock.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// Asks the AI to shorten store texts in their own language, each to its cap in UTF-16 units,
// keeping what they say. Stateless; main thread.
namespace Shortener {

// The texts shortened, same length and order; an empty text, or one that already fits its cap,
// stays as it is and is not sent. `caps` is matched by position and may be shorter than the
// texts (a text without a cap is left alone). An answer still over its cap is cut to it at a word
// boundary. Throws Translator::TranslateError for an answer of the wrong shape or an empty item, the router's
// errors or Cancelled; nothing is partly applied. A null clock pauses on the real one.
QCoro::Task<QStringList> shorten(QStringList texts, QString locale, QList<int> caps, int attempts,
    std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock);

QString systemPrompt();
QString userPrompt(const QString &languageName, const QString &items);

} // namespace Shortener
