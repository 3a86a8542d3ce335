#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>

// Looks at one screenshot and writes the headline and subtitle that go on it. Stateless; main
// thread.
namespace HeadlineGenerator {

struct Output
{
    QString headline;
    QString subtitle;
    bool operator==(const Output &) const = default;
};

class GenError : public BrevanoError
{
public:
    explicit GenError(const QString &detail);
    const QString &shapeDetail() const noexcept { return m_detail; }

private:
    QString m_detail;
};

// Throws GenError, the router's errors or Cancelled. A null clock pauses on the real one.
QCoro::Task<Output> generate(QByteArray png, QString appName, QString appDescription, QString locale, int attempts,
    std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock);

// The answer's headline and subtitle, as they are; throws GenError.
Output parse(const QString &answer);

} // namespace HeadlineGenerator
