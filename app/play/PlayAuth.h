#pragma once

#include "app/core/BrevanoError.h"
#include "app/play/PlayContext.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Google service-account sign-in for any scope: the app list (Play Developer Reporting) and the
// edit-access probe (Android Publisher). Nothing is cached; each call makes one token request.
namespace PlayAuth {

class AuthError : public BrevanoError
{
public:
    enum class Kind { invalidServiceAccount, signingFailed, oauthFailed };

    static AuthError invalidServiceAccount(const QString &detail);
    static AuthError signingFailed(const QString &detail);
    static AuthError oauthFailed(const QString &detail);

    Kind kind() const noexcept { return m_kind; }
    const QString &detailText() const noexcept { return m_detailText; }
    QString errorDescription() const { return userMessage(); }

private:
    AuthError(Kind kind, QString prefix, QString detail);
    Kind m_kind;
    QString m_detailText;
};

QString androidPublisherScope();
QString playDeveloperReportingScope();

// The access token for the scope. Throws AuthError; transport errors (NetworkError, Cancelled)
// and the JSON error of a 200 answer that is not JSON (PlayJSONError) pass through unchanged.
QCoro::Task<QString> accessToken(QByteArray keyFile, QString scope, PlayContext context);

} // namespace PlayAuth
