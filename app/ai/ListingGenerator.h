#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"

#include <QCoroTask>
#include <QString>
#include <memory>

// Writes a whole store listing for one language from the app's name and the project brief; every
// field comes back within its store limit. Stateless; main thread.
namespace ListingGenerator {

struct Generated
{
    QString name;
    QString subtitle;
    QString shortDescription;
    QString fullDescription;
    QString keywords; // comma-separated, no spaces after the commas
    QString promotionalText;

    bool operator==(const Generated &) const = default;
};

class GenError : public BrevanoError
{
public:
    enum class Kind { responseShape, missingBrief };
    static GenError responseShape(const QString &detail);
    static GenError missingBrief();
    Kind kind() const noexcept { return m_kind; }
    const QString &shapeDetail() const noexcept { return m_detail; }

private:
    GenError(Kind kind, QString message, QString detail);
    Kind m_kind;
    QString m_detail;
};

// Throws GenError, the router's errors or Cancelled. A null clock pauses on the real one.
QCoro::Task<Generated> generate(QString appName, QString brief, QString locale, int attempts,
    std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock);

// The answer's six fields (not yet fitted); throws GenError::responseShape.
Generated parse(const QString &answer);
// Whole trailing keywords dropped until the comma-joined list fits the limit in UTF-16 units.
QString fitKeywords(const QString &keywords, int limit);

} // namespace ListingGenerator
