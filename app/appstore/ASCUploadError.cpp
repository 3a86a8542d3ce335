/*
 * Builds the errors of the App Store Connect steps and the sentences they show. Each factory fixes
 * the user text and a short detail through the private constructor, then fills in the payload
 * fields that suit its kind. Callers read that payload later: `appleMessage` parses the stored
 * answer of an HTTP refusal, so the text must be kept whole even where the user text is cut.
 * `DeviceError` wraps another exception and puts the device in front of its description. The
 * review-lock helpers serve both the version check and refusals that only mention a lock in their
 * body.
 */
#include "app/appstore/ASCUploadError.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace ASCUploader {

namespace {

QString kindName(UploadError::Kind kind)
{
    // There is no `default`, so a compiler that checks enum switches can point out a new kind
    // without a name. The empty return below is reached only by a value outside the enum.
    switch (kind) {
    case UploadError::Kind::unsupportedPlatform:
        return QStringLiteral("unsupportedPlatform");
    case UploadError::Kind::appNotFound:
        return QStringLiteral("appNotFound");
    case UploadError::Kind::versionInReview:
        return QStringLiteral("versionInReview");
    case UploadError::Kind::httpError:
        return QStringLiteral("httpError");
    case UploadError::Kind::bodyShape:
        return QStringLiteral("bodyShape");
    case UploadError::Kind::readFailed:
        return QStringLiteral("readFailed");
    case UploadError::Kind::creativeProcessingFailed:
        return QStringLiteral("creativeProcessingFailed");
    case UploadError::Kind::noEditableVersion:
        return QStringLiteral("noEditableVersion");
    case UploadError::Kind::creativeAssetsUnavailable:
        return QStringLiteral("creativeAssetsUnavailable");
    }
    return {};
}

} // namespace

// The kind's name and the detail form the second text given to the base, for example `httpError
// 409`; without a detail the name stands alone, with no trailing space.
UploadError::UploadError(Kind kind, QString description, QString detail)
    : BrevanoError(
        std::move(description), kindName(kind) + (detail.isEmpty() ? QString() : QStringLiteral(" ") + detail))
    , m_kind(kind)
{ }

UploadError UploadError::unsupportedPlatform(TargetPlatform platform)
{
    UploadError error(Kind::unsupportedPlatform,
        QStringLiteral("ASC upload doesn't support ") + displayName(platform) + QStringLiteral(" yet."),
        rawValue(platform));
    error.m_platform = platform;
    return error;
}

UploadError UploadError::appNotFound(const QString &bundleID)
{
    UploadError error(Kind::appNotFound,
        QStringLiteral("No app found in App Store Connect with bundle ID '") + bundleID + QStringLiteral("'."), {});
    error.m_text = bundleID;
    return error;
}

UploadError UploadError::versionInReview(const QString &state)
{
    UploadError error(Kind::versionInReview, reviewLockMessage(state), state);
    error.m_text = state;
    return error;
}

UploadError UploadError::httpError(int status, const QString &text)
{
    // A 409 whose body contains "In Review" gets the lock sentence, while a 404 with the same body
    // reads "ASC API HTTP 404: …". Only the shown text is cut to 300 characters; `m_text` keeps
    // the full answer because a truncated JSON document would no longer parse in `appleMessage`.
    const QString description = status == 409 && mentionsReviewLock(text)
        ? reviewLockMessage(std::nullopt)
        : QStringLiteral("ASC API HTTP ") + QString::number(status) + QStringLiteral(": ") + text.left(300);
    UploadError error(Kind::httpError, description, QString::number(status));
    error.m_status = status;
    error.m_text = text;
    return error;
}

UploadError UploadError::bodyShape(const QString &text)
{
    UploadError error(Kind::bodyShape, QStringLiteral("ASC API response shape: ") + text, {});
    error.m_text = text;
    return error;
}

UploadError UploadError::readFailed(const QUrl &file, const QString &reason)
{
    // The file's name alone: folders may name the user or the project.
    UploadError error(
        Kind::readFailed, QStringLiteral("Couldn't read ") + file.fileName() + QStringLiteral(": ") + reason, {});
    error.m_text = reason;
    // The full URL stays readable through `file()`, although the message shows just the name.
    error.m_file = file;
    return error;
}

UploadError UploadError::creativeProcessingFailed(const QString &state)
{
    // The state goes into the detail and `text()` only; the user's sentence doesn't mention it.
    UploadError error(Kind::creativeProcessingFailed,
        QCoreApplication::translate("ASCUploader",
            "Apple couldn't process this header or search image. Try a PNG at exactly the size shown on its card."),
        state);
    error.m_text = state;
    return error;
}

UploadError UploadError::noEditableVersion()
{
    return UploadError(Kind::noEditableVersion,
        QStringLiteral("No editable App Store Version found. Create a version (Prepare for Submission) in App Store "
                       "Connect first."),
        {});
}

UploadError UploadError::creativeAssetsUnavailable()
{
    return UploadError(Kind::creativeAssetsUnavailable,
        QCoreApplication::translate("ASCUploader",
            "App Store Connect isn't offering header and search images for this app yet, so they were skipped. Your "
            "screenshots and text are not affected."),
        {});
}

std::optional<QString> UploadError::appleMessage(const std::exception &error)
{
    // The cast sees the object's own type, so a `DeviceError` yields nothing here even when it
    // wraps an HTTP refusal; pass the exception it holds instead.
    const auto *upload = dynamic_cast<const UploadError *>(&error);
    if (!upload || upload->kind() != Kind::httpError || upload->status() < 400 || upload->status() > 499)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(upload->text().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue errors = document.object().value(QLatin1String("errors"));
    if (!errors.isArray())
        return std::nullopt;
    const QJsonArray entries = errors.toArray();
    // One entry that isn't an object rejects the whole document, even if its neighbours are well
    // formed. An object without usable text is merely skipped in the next loop.
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            return std::nullopt;
    }
    QStringList taken;
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        QString text;
        // The choice goes by type, not content: an empty `detail` string still wins over `title`,
        // whereas a missing or numeric one falls back to it.
        if (object.value(QLatin1String("detail")).isString())
            text = object.value(QLatin1String("detail")).toString();
        else if (object.value(QLatin1String("title")).isString())
            text = object.value(QLatin1String("title")).toString();
        else
            continue;
        // Exact comparison keeps the first occurrence and the order, so details "A", "B", "A"
        // become "A B".
        if (!taken.contains(text))
            taken.append(text);
    }
    if (taken.isEmpty())
        return std::nullopt;
    return taken.join(QLatin1Char(' '));
}

namespace {

QString descriptionOf(const std::exception_ptr &error)
{
    // Rethrowing a null `exception_ptr` is undefined, hence the check; null gives an empty
    // description. The `BrevanoError` handler must come first so that its user message is taken
    // rather than `what()`.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const BrevanoError &caught) {
        return caught.userMessage();
    } catch (const std::exception &caught) {
        return QString::fromUtf8(caught.what());
    } catch (...) { }
    return {};
}

} // namespace

// The base is initialised before the members, so it reads `device` and `underlying` while both are
// still intact; the moves follow. Anything added to the base call must not move from them.
DeviceError::DeviceError(QString device, std::exception_ptr underlying)
    : BrevanoError(device + QStringLiteral(": ") + descriptionOf(underlying), QStringLiteral("on ") + device)
    , m_device(std::move(device))
    , m_underlying(std::move(underlying))
{ }

QString reviewLockMessage(const std::optional<QString> &state)
{
    // This phrase also serves a state that matches no branch below, so an unfamiliar state still
    // gives a complete sentence without showing its raw code.
    QString phrase = QStringLiteral("has been submitted for review");
    if (state) {
        if (*state == u"WAITING_FOR_REVIEW")
            phrase = QStringLiteral("is waiting for review");
        else if (*state == u"IN_REVIEW")
            phrase = QStringLiteral("is in review");
        else if (*state == u"PENDING_DEVELOPER_RELEASE" || *state == u"PENDING_APPLE_RELEASE")
            phrase = QStringLiteral("is approved and waiting to be released");
        else if (*state == u"PROCESSING_FOR_APP_STORE")
            phrase = QStringLiteral("is being processed for the App Store");
    }
    return QStringLiteral("Your App Store version ") + phrase
        + QStringLiteral(", so Apple has locked its screenshots and text. ")
        + QStringLiteral("To update them now, open the version in App Store Connect and choose Remove from Review, "
                         "then upload again. ")
        + QStringLiteral("Otherwise, wait for the review to finish, or create the next version and upload to that.");
}

bool mentionsReviewLock(const QString &body)
{
    // The match is case-sensitive and works on the raw body, unlike the lower-cased searches in
    // the message functions of the steps.
    return body.contains(QLatin1String("Submit for review")) || body.contains(QLatin1String("In Review"))
        || body.contains(QLatin1String("while In Review"));
}

} // namespace ASCUploader
