#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"

#include <QCoroTask>
#include <QString>
#include <memory>

// Writes a release's App Store promotional text for one language: at most 170 characters, asking
// once more when the first answer is too long. Stateless; main thread.
namespace PromoTextGenerator {

constexpr int limit = 170;

class GenError : public BrevanoError
{
public:
    GenError();
};

// Throws GenError (an empty answer), the router's errors or Cancelled.
QCoro::Task<QString> generate(QString appName, QString about, QString storeDescription, QString whatsNew,
    QString version, QString locale, std::shared_ptr<CancelToken> cancel);

// The answer trimmed, with at most one quotation mark of each kind taken from each end.
QString clean(const QString &answer);

} // namespace PromoTextGenerator
