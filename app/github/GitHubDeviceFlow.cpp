/*
 * Signs an account in with GitHub's device flow, in two steps that must run in order. start posts
 * the client identifier and scopes and returns the codes to show the user; poll takes that result
 * and keeps asking the token address until there is a token, a refusal, a timeout or a
 * cancellation. Both send form-encoded POST requests and read the answers as JSON objects. No
 * state is shared between them apart from the Start value, and the time limit begins when poll
 * runs, not when the code was issued.
 */
#include "app/github/GitHubDeviceFlow.h"

#include "app/core/Telemetry.h"
#include "app/model/JsonInteger.h"
#include "app/github/GitHubAppConfig.h"
#include "app/github/GitHubError.h"
#include "app/github/GitHubJson.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace GitHubDeviceFlow {

namespace {

HttpRequest formRequest(const QUrl &url, const QList<std::pair<QString, QString>> &fields)
{
    HttpRequest request(url, "POST");
    request.timeout = std::chrono::seconds(60);
    request.setHeader("Accept", "application/json");
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = formBody(fields);
    return request;
}

std::optional<QJsonObject> objectOf(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Returns nothing instead of throwing, because the callers differ: start treats an unreadable
    // answer as failure, while poll just tries again.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

int integerOr(const QJsonObject &object, QStringView key, int fallback)
{
    const QJsonValue value = object.value(key);
    // A missing value, or one that cannot be read as an int, gives the fallback.
    return JsonInteger::readInt(value).value_or(fallback);
}

} // namespace

QByteArray formBody(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        // Names are written without encoding, so they must not contain "&", "=" or other reserved
        // characters.
        out += name.toUtf8() + '=';
        // Working on whole code points keeps a surrogate pair together, so a character outside the
        // basic plane is classified and encoded as one.
        const QList<uint> scalars = value.toUcs4();
        for (const uint scalar : scalars) {
            const char32_t c = char32_t(scalar);
            const auto category = QChar::category(c);
            // Everything outside these categories is escaped, including "-", "_" and the space:
            // "repo workflow" becomes "repo%20workflow". Letters beyond ASCII are kept and go out
            // as raw UTF-8 bytes.
            const bool keep = QChar::isLetter(c) || QChar::isDigit(c) || category == QChar::Number_Letter
                || category == QChar::Number_Other || category == QChar::Mark_NonSpacing
                || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
            const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
            if (keep) {
                out += utf8;
            } else {
                // The cast to uchar stops bytes above 0x7F from being sign-extended, and the
                // padding keeps two digits: a line break gives "%0A", not "%A".
                for (const char byte : utf8)
                    out += '%' + QByteArray::number(uchar(byte), 16).toUpper().rightJustified(2, '0');
            }
        }
    }
    return out;
}

QCoro::Task<Start> start()
{
    const QString clientID = GitHubAppConfig::clientID();
    // Checked before anything is sent, since a setting can blank the identifier.
    if (clientID.isEmpty()) {
        throw GitHubError::oauth(QStringLiteral(
            "No GitHub Client ID configured. Add one in GitHubAppConfig, or connect with a token instead."));
    }
    const QList<std::pair<QString, QString>> fields {
        {QStringLiteral("client_id"), clientID}, {QStringLiteral("scope"), QStringLiteral("repo workflow")}};
    auto task = Telemetry::data(formRequest(GitHubAppConfig::deviceCodeURL(), fields), nullptr);
    const HttpResponse response = co_await std::move(task);
    const GitHubError failed = GitHubError::oauth(QStringLiteral("couldn't start device flow"));
    if (response.status != 200)
        throw failed;
    const std::optional<QJsonObject> object = objectOf(response.body);
    if (!object)
        throw failed;
    const auto deviceCode = GitHubJson::text(*object, u"device_code");
    const auto userCode = GitHubJson::text(*object, u"user_code");
    const auto uri = GitHubJson::text(*object, u"verification_uri");
    // All three texts are needed: the user code and address are for the user, and the device code
    // is what poll sends.
    if (!deviceCode || !userCode || !uri)
        throw failed;
    Start result;
    result.deviceCode = *deviceCode;
    result.userCode = *userCode;
    result.verificationURI = *uri;
    // These two are optional: without them the poll waits 5 seconds between requests and gives up
    // after 900.
    result.interval = integerOr(*object, u"interval", 5);
    result.expiresIn = integerOr(*object, u"expires_in", 900);
    co_return result;
}

QCoro::Task<GitHubTokenBlob> poll(Start start, std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock)
{
    const QDateTime deadline = clock->now().addSecs(start.expiresIn);
    int interval = start.interval;
    const QList<std::pair<QString, QString>> fields {{QStringLiteral("client_id"), GitHubAppConfig::clientID()},
        {QStringLiteral("device_code"), start.deviceCode},
        {QStringLiteral("grant_type"), QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")}};
    for (;;) {
        // Tested before the wait, so the last request can go out up to one interval after the
        // deadline.
        if (clock->now() >= deadline)
            throw GitHubError::oauth(QStringLiteral("Timed out waiting for authorization."));
        CancelToken::check(cancel);
        auto wait = clock->sleep(std::chrono::seconds(interval));
        co_await std::move(wait);
        // The sleep is not given the cancel token, so a cancellation during the wait is noticed
        // here, before another request goes out.
        CancelToken::check(cancel);
        auto ask = Telemetry::data(formRequest(GitHubAppConfig::accessTokenURL(), fields), cancel);
        const HttpResponse response = co_await std::move(ask);
        const std::optional<QJsonObject> object = objectOf(response.body);
        // The HTTP status is not consulted; the JSON body decides. An unreadable answer counts as
        // "not yet" and is asked for again after the next wait, while a transport error ends the
        // poll.
        if (!object)
            continue;
        if (const auto accessToken = GitHubJson::text(*object, u"access_token")) {
            GitHubTokenBlob blob;
            blob.accessToken = *accessToken;
            blob.refreshToken = GitHubJson::text(*object, u"refresh_token");
            const QJsonValue expiresIn = object->value(u"expires_in");
            // The lifetime is turned into a moment on the same clock: 28800 seconds received at
            // 12:00 gives 20:00. Without a readable value expiresAt is left unset.
            if (const auto seconds = JsonInteger::read(expiresIn))
                blob.expiresAt = clock->now().addSecs(*seconds);
            co_return blob;
        }
        const auto error = GitHubJson::text(*object, u"error");
        // An answer with neither a token nor an error is treated like a pending one.
        if (!error || *error == u"authorization_pending")
            continue;
        if (*error == u"slow_down") {
            // The longer wait applies to all later rounds and adds up: 5 seconds becomes 10, then
            // 15. Keeping the old pace would bring further slow_down answers.
            interval += 5;
            continue;
        }
        if (*error == u"expired_token")
            throw GitHubError::oauth(QStringLiteral("The code expired before you authorized. Try connecting again."));
        if (*error == u"access_denied")
            throw GitHubError::oauth(QStringLiteral("Authorization was cancelled."));
        // Any other code ends the poll, with GitHub's own code as the text.
        throw GitHubError::oauth(*error);
    }
}

} // namespace GitHubDeviceFlow
