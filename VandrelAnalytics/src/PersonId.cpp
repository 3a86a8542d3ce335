#include "PersonId.h"

#include <QProcess>
#include <QUuid>

VandrelPersonIdStore::~VandrelPersonIdStore() = default;

const char *VandrelPersonIdStoreError::what() const noexcept
{
    return "the person id store failed";
}

namespace vandrel {

namespace {
const QString kDefaultsKey = QStringLiteral("VandrelAnalytics_personId");
const QStringList kAttributes {QStringLiteral("service"), QStringLiteral("com.vandrelstudio.vandrelanalytics"),
    QStringLiteral("account"), QStringLiteral("person_id")};

// Runs a client to its end within the time allowed; its standard output, or a failure.
QByteArray runClient(const QString &program, const QStringList &arguments, int timeoutMs,
    const QByteArray *input = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        throw VandrelPersonIdStoreError(KeyringPersonIdStore::errUnavailable);
    if (input)
        process.write(*input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        throw VandrelPersonIdStoreError(KeyringPersonIdStore::errUnavailable);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw VandrelPersonIdStoreError(KeyringPersonIdStore::errUnavailable);
    return process.readAllStandardOutput();
}

} // namespace

KeyringPersonIdStore::KeyringPersonIdStore(QString program, QString busClient, int timeoutMs)
    : m_program(std::move(program))
    , m_busClient(std::move(busClient))
    , m_timeoutMs(timeoutMs)
{ }

std::optional<QString> KeyringPersonIdStore::read()
{
    // A search, unlike a lookup, never offers to unlock: a locked item is listed without its
    // secret line.
    const QByteArray out = runClient(m_program, QStringList {QStringLiteral("search")} + kAttributes, m_timeoutMs);
    bool listed = false;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith('['))
            listed = true;
        else if (listed && line.startsWith("secret = ")) {
            const QByteArray value = line.mid(9);
            const QString id = QString::fromUtf8(value);
            if (id.isEmpty() || id.toUtf8() != value)
                return std::nullopt;
            return id;
        }
    }
    if (listed)
        throw VandrelPersonIdStoreError(errLocked);
    return std::nullopt;
}

void KeyringPersonIdStore::requireUnlocked()
{
    const auto ask = [this](const QString &path, const QStringList &call) {
        return runClient(m_busClient,
            QStringList {QStringLiteral("--session"), QStringLiteral("--print-reply=literal"),
                QStringLiteral("--reply-timeout=%1").arg(m_timeoutMs), QStringLiteral("--dest=org.freedesktop.secrets"),
                path}
                + call,
            m_timeoutMs + 500)
            .trimmed();
    };
    const QByteArray collection = ask(QStringLiteral("/org/freedesktop/secrets"),
        {QStringLiteral("org.freedesktop.Secret.Service.ReadAlias"), QStringLiteral("string:default")});
    // No default collection: storing would ask the user to make one.
    if (!collection.startsWith("/org/freedesktop/secrets/collection/"))
        throw VandrelPersonIdStoreError(errUnavailable);
    const QByteArray locked = ask(QString::fromUtf8(collection),
        {QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.freedesktop.Secret.Collection"),
            QStringLiteral("string:Locked")});
    if (locked.endsWith("boolean false"))
        return;
    throw VandrelPersonIdStoreError(locked.endsWith("boolean true") ? errLocked : errUnavailable);
}

void KeyringPersonIdStore::write(const QString &id)
{
    // The keyring client replaces an existing item; the id must never change once stored.
    if (read().has_value())
        return;
    // Storing into a locked collection would raise the unlock prompt.
    requireUnlocked();
    const QByteArray bytes = id.toUtf8();
    runClient(m_program,
        QStringList {QStringLiteral("store"), QStringLiteral("--label=VandrelAnalytics person id")} + kAttributes,
        m_timeoutMs, &bytes);
}

QString resolvePersonId(Defaults &defaults, VandrelPersonIdStore &store)
{
    auto fallback = [&] {
        QString id = defaults.string(kDefaultsKey).value_or(QString());
        if (id.isEmpty())
            id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        defaults.setValue(kDefaultsKey, id);
        return id;
    };

    std::optional<QString> found;
    try {
        found = store.read();
    } catch (...) {
        return fallback();
    }
    if (found) {
        defaults.setValue(kDefaultsKey, *found);
        return *found;
    }

    QString candidate = defaults.string(kDefaultsKey).value_or(QString());
    if (candidate.isEmpty())
        candidate = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    try {
        store.write(candidate);
    } catch (...) {
        return fallback();
    }
    QString answer = candidate;
    try {
        // An item that already existed wins over the candidate.
        if (auto again = store.read())
            answer = *again;
    } catch (...) { }
    defaults.setValue(kDefaultsKey, answer);
    return answer;
}

} // namespace vandrel
