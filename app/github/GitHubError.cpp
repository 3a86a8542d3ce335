/*
 * Turns each way a GitHub call can fail into one error type that carries a kind, a status, the raw
 * text, a message for the user and a description. The named factories are the way in, and each
 * fills these fields through the one constructor. An HTTP failure takes the most work: a sentence
 * is chosen by status, and GitHub's own explanation, dug out of the body, is added below it.
 * Callers tell failures apart by kind and status, as the contents reader does for 404, so the
 * wording can change without affecting them.
 */
#include "app/github/GitHubError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString sentenceFor(int status, const QString &body)
{
    if (status == 401)
        return QStringLiteral("GitHub rejected the token. Reconnect the account in the Git tab.");
    if (status == 403) {
        // GitHub uses 403 both for rate limits and for missing permissions, so the body decides.
        // The rate limit is tested first: "API rate limit exceeded" leads to the advice to wait,
        // not to change the token.
        if (body.contains(QLatin1String("rate limit"), Qt::CaseInsensitive))
            return QStringLiteral("GitHub is rate limiting this account. Wait a few minutes and try again.");
        return QStringLiteral("The token isn't allowed to do this. It needs read and write access to Contents, "
                              "Workflows, Secrets, Variables and Actions on this repository.");
    }
    if (status == 404)
        return QStringLiteral("GitHub couldn't find that. Either the repository moved, or the token has no access to it.");
    if (status == 409)
        return QStringLiteral("The file changed on GitHub since it was last read. Press the button again to redo this step.");
    // This sentence points at the "GitHub said" paragraph that http appends, so the two need to
    // stay together.
    if (status == 422)
        return QStringLiteral("GitHub refused the request as invalid. The detail below says which part.");
    if (status >= 500 && status <= 599)
        return QStringLiteral("GitHub is having trouble on its side. Try again in a moment.");
    // Takes every status not handled above, including the 0 that GitHubClient passes for a
    // non-HTTP response.
    return QStringLiteral("GitHub returned HTTP %1.").arg(status);
}

} // namespace

GitHubError::GitHubError(Kind kind, int status, QString text, const QString &userMessage, const QString &description)
    : BrevanoError(userMessage, description)
    , m_kind(kind)
    , m_status(status)
    , m_text(std::move(text))
{
}

GitHubError GitHubError::http(int status, const QString &body)
{
    QString message = sentenceFor(status, body);
    const QString said = bodyDetail(body);
    // An empty body has no detail, and the heading is then left out as well.
    if (!said.isEmpty())
        message += QStringLiteral("\n\nGitHub said: ") + said;
    // The whole body is kept as the error's text, while the description holds only its first 300
    // characters. The body is filled in last, so a "%1" inside it is not taken for a placeholder.
    return GitHubError(Kind::http, status, body, message,
        QStringLiteral("GitHub API HTTP %1: %2").arg(status).arg(body.left(300)));
}

GitHubError GitHubError::bodyShape(const QString &text)
{
    const QString description = QStringLiteral("Unexpected GitHub response: ") + text;
    // The text is stored without the prefix. Status is 0 for every kind but http, and http may use
    // 0 too, so check the kind before the status.
    return GitHubError(Kind::bodyShape, 0, text, description, description);
}

GitHubError GitHubError::oauth(const QString &text)
{
    const QString description = QStringLiteral("GitHub sign-in failed: ") + text;
    return GitHubError(Kind::oauth, 0, text, description, description);
}

GitHubError GitHubError::notConnected()
{
    const QString description = QStringLiteral("No GitHub account is connected.");
    return GitHubError(Kind::notConnected, 0, {}, description, description);
}

GitHubError GitHubError::damagedSignIn(const QString &account)
{
    const QString message = QStringLiteral("The kept GitHub sign-in for ") + account
        + QStringLiteral(" can't be read. Open GitHub accounts and sign in to it again to replace it.");
    // The account's name goes only into the user's message; the description and the stored text
    // leave it out, unlike the other factories, which reuse one wording or keep their input.
    return GitHubError(Kind::damagedSignIn, 0, {}, message, QStringLiteral("The kept GitHub sign-in can't be read."));
}

GitHubError GitHubError::badPublicKey()
{
    const QString description = QStringLiteral("The repository's Actions public key was malformed.");
    return GitHubError(Kind::badPublicKey, 0, {}, description, description);
}

GitHubError GitHubError::sealFailed()
{
    const QString description = QStringLiteral("Failed to encrypt the secret for GitHub.");
    return GitHubError(Kind::sealFailed, 0, {}, description, description);
}

GitHubError GitHubError::missingClientSecret()
{
    const QString description = QStringLiteral(
        "This GitHub token expired and can't be refreshed because no Client Secret is configured. Reconnect the "
        "account, or disable user-token expiration on your GitHub App.");
    return GitHubError(Kind::missingClientSecret, 0, {}, description, description);
}

QString GitHubError::bodyDetail(const QString &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &parseError);
    // An empty object says nothing useful, so it is handled like a body that is not JSON and shown
    // as raw text.
    if (parseError.error == QJsonParseError::NoError && document.isObject() && !document.object().isEmpty()) {
        const QJsonObject object = document.object();
        QStringList pieces;
        if (object.value(u"message").isString())
            pieces << object.value(u"message").toString();
        const QJsonValue errors = object.value(u"errors");
        if (errors.isArray()) {
            const QJsonArray list = errors.toArray();
            // One element that is not an object makes the whole list be passed over; the top-level
            // message is still used.
            const bool allObjects = std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isObject(); });
            if (allObjects) {
                for (const QJsonValue &element : list) {
                    const QJsonObject item = element.toObject();
                    // An error's message is preferred to its code, and an element with neither
                    // adds nothing. For example, the message "Validation Failed" with one error
                    // whose only text is the code "already_exists" gives "Validation Failed
                    // already_exists".
                    if (item.value(u"message").isString())
                        pieces << item.value(u"message").toString();
                    else if (item.value(u"code").isString())
                        pieces << item.value(u"code").toString();
                }
            }
        }
        if (!pieces.isEmpty())
            return pieces.join(u' ');
    }
    const QString trimmed = body.trimmed();
    // Reached when the body is not a JSON object or yielded no text, such as an HTML error page.
    // The cut at 300 characters keeps such a page from filling the message; the joined pieces
    // above are not cut.
    return trimmed.left(300);
}
