#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// Checks an App Store Connect API key before it is saved or when a saved key is tested: signs
// one token with it and asks the API for one app. Its own small client; keeps no token.
namespace ASCVerifier {

class VerifyError : public BrevanoError
{
public:
    enum class Kind { missingField, signingFailed, network, unexpectedStatus, unauthorized, forbidden };

    static VerifyError missingField(const QString &field);
    static VerifyError signingFailed(const QString &detail);
    static VerifyError network(const QString &detail);
    static VerifyError unexpectedStatus(int status, const QString &body);
    static VerifyError unauthorized();
    static VerifyError forbidden();

    Kind kind() const noexcept { return m_kind; }
    // The field name, the detail or the body; empty for the cases without one.
    const QString &text() const noexcept { return m_text; }
    int status() const noexcept { return m_status; }
    QString errorDescription() const { return userMessage(); }

private:
    VerifyError(Kind kind, QString description);

    Kind m_kind;
    QString m_text;
    int m_status = 0;
};

struct Result
{
    int appCount = 0;
    std::optional<QString> firstAppName;
};

// Throws VerifyError (or Cancelled when the token is cancelled).
QCoro::Task<Result> verify(QString keyID, QString issuerID, QString p8PEM,
    std::shared_ptr<Clock> clock = Clock::system(), std::shared_ptr<CancelToken> cancel = nullptr);

} // namespace ASCVerifier
