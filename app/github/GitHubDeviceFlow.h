#pragma once

#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/secrets/GitHubTokenRecord.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

// Connecting a GitHub account by device authorisation: the user enters a short code on GitHub's
// device page while the program polls for the token. Failures are GitHubError::oauth (or the
// transport's own error); a cancelled poll ends with Cancelled.
namespace GitHubDeviceFlow {

struct Start
{
    QString deviceCode;
    QString userCode;
    QString verificationURI;
    int interval = 5;
    int expiresIn = 900;
};

QCoro::Task<Start> start();
// Waits `interval` seconds (on the clock) before each request until GitHub issues the token,
// refuses, or the code expires.
QCoro::Task<GitHubTokenBlob> poll(Start start, std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock);

// name=value pairs joined by "&", every character of a value but letters, marks and digits
// percent-encoded as UTF-8.
QByteArray formBody(const QList<std::pair<QString, QString>> &fields);

} // namespace GitHubDeviceFlow
