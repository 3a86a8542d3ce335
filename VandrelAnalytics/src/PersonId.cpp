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
constexpr int kTimeoutMs = 5000;
} // namespace

KeyringPersonIdStore::KeyringPersonIdStore(QString program)
    : m_program(std::move(program))
{ }

std::optional<QString> KeyringPersonIdStore::read()
{
    QProcess process;
    process.start(m_program, QStringList {QStringLiteral("lookup")} + kAttributes);
    if (!process.waitForStarted(kTimeoutMs) || !process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        throw VandrelPersonIdStoreError(errUnavailable);
    }
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError().trimmed();
    if (process.exitStatus() != QProcess::NormalExit)
        throw VandrelPersonIdStoreError(errUnavailable);
    if (process.exitCode() != 0) {
        // The client answers 1 without a word when there is no such item.
        if (err.isEmpty())
            return std::nullopt;
        throw VandrelPersonIdStoreError(errUnavailable);
    }
    const QString id = QString::fromUtf8(out);
    if (id.isEmpty() || id.toUtf8() != out)
        return std::nullopt;
    return id;
}

void KeyringPersonIdStore::write(const QString &id)
{
    // The keyring client replaces an existing item; the id must never change once stored.
    if (read().has_value())
        return;
    QProcess process;
    process.start(m_program,
        QStringList {QStringLiteral("store"), QStringLiteral("--label=VandrelAnalytics person id")} + kAttributes);
    if (!process.waitForStarted(kTimeoutMs))
        throw VandrelPersonIdStoreError(errUnavailable);
    process.write(id.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        throw VandrelPersonIdStoreError(errUnavailable);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw VandrelPersonIdStoreError(errUnavailable);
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
