#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Translates a list of store texts from one locale into another in one AI request, each within
// its optional cap in UTF-16 units. Stateless; main thread.
namespace Translator {

class TranslateError : public BrevanoError
{
public:
    explicit TranslateError(const QString &detail);
    const QString &shapeDetail() const noexcept { return m_detail; }

private:
    QString m_detail;
};

// The share of a cap the model is asked for, by the target's language part.
double capFactor(const QString &targetLocale);

// The texts translated, same length and order; empty texts stay empty. `caps` is matched by
// position and may be shorter than the texts. Throws TranslateError, the router's errors or
// Cancelled; nothing is partly applied. A null clock pauses on the real one.
QCoro::Task<QStringList> translate(QStringList texts, QString sourceLocale, QString targetLocale,
    QList<std::optional<int>> caps, int attempts, std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock);

// The answer's "items" strings, exactly `expected` of them; throws TranslateError.
QStringList parseItems(const QString &answer, qsizetype expected);

} // namespace Translator
