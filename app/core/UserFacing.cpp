#include "app/core/UserFacing.h"

#include "app/core/CancelToken.h"
#include "app/core/DiskTrouble.h"
#include "app/core/ErrorIdentity.h"
#include "app/core/NetworkError.h"
#include "app/core/PeerMessageSource.h"
#include "app/core/Telemetry.h"
#include "app/model/MediaFileError.h"
#include "app/model/PersistenceError.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcErrors, "brevano.errors")

namespace {

const QList<QRegularExpression> &technicalPatterns()
{
    static const QList<QRegularExpression> patterns = [] {
        const auto ci = QRegularExpression::CaseInsensitiveOption;
        return QList<QRegularExpression> {
            QRegularExpression(QStringLiteral(R"(\bHTTP\s*\d{3}\b)"), ci),
            QRegularExpression(QStringLiteral(R"(\berror\s+-?\d+)"), ci),
            QRegularExpression(QStringLiteral(R"(\bcode[\s=:]+-?\d+)"), ci),
            QRegularExpression(QStringLiteral(R"(\bstatus(\s+code)?[\s=:]+\d{3}\b)"), ci),
            QRegularExpression(
                QStringLiteral(R"(\b[A-Za-z_][A-Za-z0-9_]*\.[A-Za-z_][A-Za-z0-9_]*(Error|Exception)\b)"), ci),
            QRegularExpression(QStringLiteral(R"(\b0x[0-9A-Fa-f]{4,}\b)"), ci),
        };
    }();
    return patterns;
}

std::optional<QString> urlErrorMessage(const NetworkError &error)
{
    switch (error.kind()) {
    case NetworkError::Kind::offline:
    case NetworkError::Kind::timedOut:
    case NetworkError::Kind::secureConnectionFailed:
        return NetworkError::defaultMessage(error.kind());
    case NetworkError::Kind::responseTooLarge:
    case NetworkError::Kind::other:
        break;
    }
    return std::nullopt;
}

// The store's failure in words a person can act on (a full disk, a folder that cannot be
// written, a lock, a deleted object); empty when nothing better than the fallback is known.
QString persistenceCause(const PersistenceError &error)
{
    const QString store = error.storePath();
    switch (error.cause()) {
    case PersistenceError::Cause::diskFull: {
        DiskTrouble::Diagnosis diagnosis = DiskTrouble::diagnose(store);
        if (diagnosis.finding != DiskTrouble::Finding::diskFull)
            diagnosis = {DiskTrouble::Finding::diskFull, QFileInfo(store).absolutePath()};
        return DiskTrouble::sentence(diagnosis);
    }
    case PersistenceError::Cause::notWritable:
    case PersistenceError::Cause::ioFailure:
    case PersistenceError::Cause::other:
        return store.isEmpty() ? QString() : DiskTrouble::explain(store);
    case PersistenceError::Cause::inUse:
        return QStringLiteral("Another program is using this profile's data. Close it and try again.");
    case PersistenceError::Cause::rowMissing:
        return QStringLiteral("A change couldn't be saved because what it changed was deleted from this "
                              "profile's data in the meantime. Your other changes were saved.");
    case PersistenceError::Cause::damaged:
    case PersistenceError::Cause::newerVersion:
        break;
    }
    return {};
}

bool containsKeyMaterial(const QString &text)
{
    return text.contains(QLatin1String("-----BEGIN")) || text.contains(QLatin1String("PRIVATE KEY"));
}

} // namespace

QString UserFacing::fallbackMessage(Activity activity)
{
    switch (activity) {
    case Activity::ai:
        return QStringLiteral("The AI couldn't finish that request. Please try again in a moment.");
    case Activity::network:
        return QStringLiteral("Couldn't reach the service. Please try again.");
    case Activity::publishing:
        return QStringLiteral("The upload couldn't be completed. Please try again.");
    case Activity::importing:
        return QStringLiteral("That listing couldn't be imported. Please try again.");
    case Activity::file:
        return QStringLiteral("That file couldn't be read. Please try another one.");
    case Activity::saving:
        return QStringLiteral("Your changes couldn't be saved. Please try again.");
    case Activity::iCloud:
        return QStringLiteral("The vault folder isn't available right now. Please try again later.");
    case Activity::microphone:
        return QStringLiteral("The microphone couldn't be started. Please try again.");
    case Activity::credentials:
        return QStringLiteral("Those credentials couldn't be used. Check them and try again.");
    case Activity::general:
        break;
    }
    return QStringLiteral("The operation couldn't be completed. Please try again.");
}

QString UserFacing::caseName(Activity activity)
{
    switch (activity) {
    case Activity::ai:
        return QStringLiteral("ai");
    case Activity::network:
        return QStringLiteral("network");
    case Activity::publishing:
        return QStringLiteral("publishing");
    case Activity::importing:
        return QStringLiteral("importing");
    case Activity::file:
        return QStringLiteral("file");
    case Activity::saving:
        return QStringLiteral("saving");
    case Activity::iCloud:
        return QStringLiteral("iCloud");
    case Activity::microphone:
        return QStringLiteral("microphone");
    case Activity::credentials:
        return QStringLiteral("credentials");
    case Activity::general:
        break;
    }
    return QStringLiteral("general");
}

QString UserFacing::withoutKeyMaterial(QString text)
{
    static const QRegularExpression pem(QStringLiteral(R"(-----BEGIN ([A-Z0-9 ]+)-----[\s\S]*?(-----END \1-----|$))"));
    static const QRegularExpression bearer(
        QStringLiteral(R"(\b(Bearer|Basic)\s+[A-Za-z0-9._~+/=-]{8,})"), QRegularExpression::CaseInsensitiveOption);
    // Well-known token shapes: GitHub, Anthropic and Google API keys.
    static const QRegularExpression tokens(QStringLiteral(
        R"(\b(gh[pousr]_[A-Za-z0-9]{20,}|github_pat_[A-Za-z0-9_]{20,}|sk-ant-[A-Za-z0-9_-]{16,}|AIza[0-9A-Za-z_-]{30,}))"));
    text.replace(pem, QStringLiteral("[key removed]"));
    text.replace(bearer, QStringLiteral("\\1 [removed]"));
    text.replace(tokens, QStringLiteral("[token removed]"));
    return text;
}

bool UserFacing::containsTechnicalText(const QString &text)
{
    if (text.contains(QLatin1Char('{')) || text.contains(QLatin1Char('}')))
        return true;
    if (text.contains(QLatin1String("NSError"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("Error Domain"), Qt::CaseInsensitive))
        return true;
    for (const QRegularExpression &pattern : technicalPatterns()) {
        if (pattern.match(text).hasMatch())
            return true;
    }
    return false;
}

std::optional<QString> UserFacing::readableMessage(const std::exception &error)
{
    const ErrorIdentity id = ErrorIdentity::of(error);
    if (!id.isOwn)
        return std::nullopt;
    const QString trimmed = id.description.trimmed();
    if (trimmed.isEmpty() || containsTechnicalText(trimmed) || containsKeyMaterial(trimmed))
        return std::nullopt;
    return trimmed;
}

QString UserFacing::message(const std::exception &error, Activity activity)
{
    if (Telemetry::isCancellation(error))
        return QStringLiteral("That was cancelled.");
    if (const auto *network = dynamic_cast<const NetworkError *>(&error))
        return urlErrorMessage(*network).value_or(fallbackMessage(activity));
    if (const auto *peer = dynamic_cast<const PeerMessageSource *>(&error)) {
        if (const auto said = peer->peerMessage()) {
            if (!containsTechnicalText(said->second) && !containsKeyMaterial(said->second))
                return said->first + QStringLiteral(" said: ") + said->second;
        }
    }
    if (const auto readable = readableMessage(error))
        return *readable;
    // A project file the model could not write: its sentence, and why when the place tells.
    if (const auto *media = dynamic_cast<const MediaFileError *>(&error); media && !media->sentence().isEmpty()) {
        const QString cause = media->path().isEmpty() ? QString() : DiskTrouble::explain(media->path());
        return cause.isEmpty() ? media->sentence() : media->sentence() + QLatin1Char(' ') + cause;
    }
    // The fixed sentence stays; the store's cause follows it when it is known. A row another
    // writer deleted does not come back by trying again, so that cause stands alone.
    if (const auto *store = dynamic_cast<const PersistenceError *>(&error)) {
        if (store->cause() == PersistenceError::Cause::rowMissing)
            return persistenceCause(*store);
        if (const QString cause = persistenceCause(*store); !cause.isEmpty())
            return fallbackMessage(activity) + QLatin1Char(' ') + cause;
    }
    return fallbackMessage(activity);
}

QString UserFacing::detail(const std::exception &error)
{
    const ErrorIdentity id = ErrorIdentity::of(error);
    QStringList parts {id.type, id.description};
    if (!id.failureReason.isEmpty())
        parts << id.failureReason;
    parts << QStringLiteral("domain=%1 code=%2").arg(id.domain).arg(id.code);
    return withoutKeyMaterial(parts.join(QStringLiteral(" | ")));
}

QString UserFacing::report(const std::exception &error, Activity activity, const QString &sourceFile, long line)
{
    const QString technical = detail(error);
    qCCritical(lcErrors).noquote() << QStringLiteral("%1:%2 %3").arg(sourceFile).arg(line).arg(technical);
    const QString shown = message(error, activity);
    DiagnosticStore::shared().record(shown, technical);
    const QString context = QStringLiteral("%1 %2:%3").arg(caseName(activity), sourceFile).arg(line);
    Telemetry::reportError(error, context, shown, false);
    return shown;
}

QString UserFacing::report(const std::exception &error, Activity activity, const std::source_location &where)
{
    const QString file = QStringLiteral("Brevano/") + QFileInfo(QString::fromUtf8(where.file_name())).fileName();
    return report(error, activity, file, long(where.line()));
}

UserFacing::DiagnosticStore &UserFacing::DiagnosticStore::shared()
{
    static DiagnosticStore store;
    return store;
}

void UserFacing::DiagnosticStore::record(const QString &shown, const QString &detail)
{
    QMutexLocker lock(&m_lock);
    m_entries.removeIf([&](const Entry &e) { return e.shown == shown; });
    m_entries.append({shown, detail});
    while (m_entries.size() > limit)
        m_entries.removeFirst();
}

std::optional<QString> UserFacing::DiagnosticStore::detail(const QString &shown) const
{
    QMutexLocker lock(&m_lock);
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->shown == shown)
            return it->detail;
    }
    return std::nullopt;
}

QList<UserFacing::DiagnosticStore::Entry> UserFacing::DiagnosticStore::entries() const
{
    QMutexLocker lock(&m_lock);
    return m_entries;
}

void UserFacing::DiagnosticStore::clear()
{
    QMutexLocker lock(&m_lock);
    m_entries.clear();
}
