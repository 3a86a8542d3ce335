#include "PersonId.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QUuid>
#include <algorithm>
#include <mutex>
#include <vector>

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

// Set on a resolution's thread: its clients end as soon as it is stopped.
thread_local const std::atomic<bool> *stopping = nullptr;

bool stopRequested()
{
    return stopping && stopping->load(std::memory_order_acquire);
}

// Runs a client to its end within the time allowed; its standard output, or a failure. A client
// still running when its resolution is stopped is killed (looked at every few milliseconds).
QByteArray runClient(const QString &program, const QStringList &arguments, int timeoutMs,
    const QByteArray *input = nullptr)
{
    if (stopRequested())
        throw VandrelPersonIdStoreError(KeyringPersonIdStore::errUnavailable);
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        throw VandrelPersonIdStoreError(KeyringPersonIdStore::errUnavailable);
    if (input)
        process.write(*input);
    process.closeWriteChannel();
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int slice = int(std::clamp<qint64>(deadline.remainingTime(), 1, 25));
        if (process.waitForFinished(slice) || process.state() == QProcess::NotRunning)
            break;
        if (stopRequested() || deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(1000);
            throw VandrelPersonIdStoreError(KeyringPersonIdStore::errUnavailable);
        }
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

KeyringPersonIdStore::Search KeyringPersonIdStore::search()
{
    // A search, unlike a lookup, never offers to unlock: a locked item is listed without its
    // secret line.
    const QByteArray out = runClient(m_program, QStringList {QStringLiteral("search")} + kAttributes, m_timeoutMs);
    Search found;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith('[')) {
            found.listed = true;
        } else if (found.listed && line.startsWith("secret = ")) {
            found.secret = line.mid(9);
            break;
        }
    }
    return found;
}

VandrelPersonIdRead KeyringPersonIdStore::read()
{
    Search found;
    try {
        found = search();
    } catch (const VandrelPersonIdStoreError &error) {
        return VandrelPersonIdRead::cannotTell(error.status());
    }
    if (!found.listed)
        return VandrelPersonIdRead::none();
    if (!found.secret)
        return VandrelPersonIdRead::cannotTell(errLocked);
    const QString id = QString::fromUtf8(*found.secret);
    if (id.isEmpty() || id.toUtf8() != *found.secret)
        return VandrelPersonIdRead::none();
    return VandrelPersonIdRead::found(id);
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
    // The keyring client replaces an existing item; the id must never change once stored, and an
    // item that holds no usable id stays as it is too.
    if (const Search found = search(); found.listed) {
        if (!found.secret)
            throw VandrelPersonIdStoreError(errLocked);
        return;
    }
    // Storing into a locked collection would raise the unlock prompt.
    requireUnlocked();
    const QByteArray bytes = id.toUtf8();
    runClient(m_program,
        QStringList {QStringLiteral("store"), QStringLiteral("--label=VandrelAnalytics person id")} + kAttributes,
        m_timeoutMs, &bytes);
}

QString personIdDefaultsKey()
{
    return kDefaultsKey;
}

QString resolvePersonIdFrom(const QString &kept, VandrelPersonIdStore &store)
{
    const auto keptOrNew = [&] {
        return kept.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() : kept;
    };
    const VandrelPersonIdRead first = store.read();
    switch (first.answer()) {
    case VandrelPersonIdRead::Answer::found:
        return first.id();
    case VandrelPersonIdRead::Answer::cannotTell:
        // Not written: the keyring may hold an id it cannot give now, which must stay the one.
        return keptOrNew();
    case VandrelPersonIdRead::Answer::none:
        break;
    }
    const QString candidate = keptOrNew();
    try {
        store.write(candidate);
    } catch (...) {
        return candidate;
    }
    // An item that already existed wins over the candidate.
    const VandrelPersonIdRead again = store.read();
    return again.isFound() ? again.id() : candidate;
}

namespace {

std::mutex resolutionsMutex;
std::vector<PersonIdResolution *> resolutions;

void stopResolutionsAtExit()
{
    PersonIdResolution::stopAll();
}

} // namespace

PersonIdResolution::PersonIdResolution(
    std::shared_ptr<VandrelPersonIdStore> store, QString kept, std::function<void(const QString &)> done)
{
    {
        std::lock_guard lock(resolutionsMutex);
        resolutions.push_back(this);
    }
    // Before the application object frees what the thread's clients use; once per application
    // (the list of such routines is emptied as it runs).
    if (QCoreApplication::instance()) {
        qRemovePostRoutine(stopResolutionsAtExit);
        qAddPostRoutine(stopResolutionsAtExit);
    }
    m_thread = std::thread([this, store = std::move(store), kept = std::move(kept), done = std::move(done)] {
        stopping = &m_stopping;
        const QString id = resolvePersonIdFrom(kept, *store);
        if (!m_stopping.load(std::memory_order_acquire))
            done(id);
        stopping = nullptr;
    });
}

PersonIdResolution::~PersonIdResolution()
{
    stop();
    std::lock_guard lock(resolutionsMutex);
    std::erase(resolutions, this);
}

void PersonIdResolution::stop()
{
    m_stopping.store(true, std::memory_order_release);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void PersonIdResolution::stopAll()
{
    std::vector<PersonIdResolution *> running;
    {
        std::lock_guard lock(resolutionsMutex);
        running = resolutions;
    }
    // The resolutions are made and ended on the thread that ends the application.
    for (PersonIdResolution *resolution : running)
        resolution->stop();
}

QString resolvePersonId(Defaults &defaults, VandrelPersonIdStore &store)
{
    const QString id = resolvePersonIdFrom(defaults.string(kDefaultsKey).value_or(QString()), store);
    defaults.setValue(kDefaultsKey, id);
    return id;
}

} // namespace vandrel
