#include "app/core/UserDefaults.h"

#include "app/model/SaveFile.h"

#include "app/core/BoundedFile.h"
#include "app/core/Clock.h"
#include "app/core/DiskTrouble.h"
#include "app/core/PeerAddress.h"
#include "app/core/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QCoroTask>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcDefaults, "brevano.defaults")

namespace {

QString standardPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("defaults.json"));
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    static UserDefaults *instance = new UserDefaults(nullptr, true);
    return *instance;
}

UserDefaults::UserDefaults(QString filePath, QObject *parent)
    : QObject(parent)
    , m_path(std::move(filePath))
{ }

UserDefaults::UserDefaults(QObject *parent, bool followsStandardPath)
    : QObject(parent)
    , m_followsStandardPath(followsStandardPath)
{ }

UserDefaults::~UserDefaults() = default;

QString UserDefaults::filePath() const
{
    QMutexLocker lock(&m_mutex);
    syncPathLocked();
    return m_path;
}

UserDefaults::FileStamp UserDefaults::stampLocked() const
{
    struct stat info = {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return {};
    return {true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

void UserDefaults::syncPathLocked() const
{
    if (m_followsStandardPath) {
        const QString path = standardPath();
        if (path != m_path) {
            m_path = path;
            m_loaded = false;
            m_values = {};
            m_order.clear();
            m_unwritten.clear();
            m_valuesGood = false;
            m_holder.release();
            m_writeBack = false;
            m_writeFailing = false;
            m_damaged.reset();
            m_damageKept.reset();
            m_startDamage.reset();
            m_turnStuck = false;
            m_copiesPruned = false;
        }
    }
    // Another process may have written the file since it was read here.
    if (!m_loaded || stampLocked() != m_stamp)
        loadLocked();
}

void UserDefaults::refreshLocked() const
{
    syncPathLocked();
    // A damaged file waiting for another holder is looked at again by writes and retries only,
    // not by every read.
    if (m_damaged && m_damageKept != m_damaged)
        repairLocked();
    else if (m_writeBack && !m_writeFailing && !m_turnStuck)
        writeHeldLocked(std::nullopt);
}

namespace {

// The write order as a file records it; nothing when the file records none (one written before
// the order was kept, or by hand).
std::optional<QHash<QString, qint64>> readOrder(const QJsonObject &object)
{
    const QJsonValue stored = object.value(UserDefaults::writeOrderKey());
    if (!stored.isObject())
        return std::nullopt;
    QHash<QString, qint64> order;
    const QJsonObject stamps = stored.toObject();
    for (auto it = stamps.constBegin(); it != stamps.constEnd(); ++it) {
        if (it.value().isDouble())
            order.insert(it.key(), qint64(it.value().toDouble()));
    }
    return order;
}

} // namespace

void UserDefaults::loadLocked() const
{
    m_loaded = true;
    m_stamp = stampLocked();
    m_damaged.reset();
    // A file that cannot be read or understood says nothing about the settings: the values this
    // program holds stay. Without any (the first read), there are only its own changes.
    const auto nothingRead = [this] {
        if (m_valuesGood)
            return;
        m_values = {};
        for (auto it = m_unwritten.cbegin(); it != m_unwritten.cend(); ++it) {
            if (it.value())
                m_values.insert(it.key(), *it.value());
        }
    };
    QFile file(m_path);
    if (!file.exists()) {
        // No file: no settings (a first start, or a user who removed them), but for the changes
        // not yet written.
        m_valuesGood = false;
        m_order.removeIf([this](const auto &entry) { return !m_unwritten.contains(entry.key()); });
        nothingRead();
        m_writeBack = !m_unwritten.isEmpty();
        m_valuesGood = true;
        holdValuesLocked();
        return;
    }
    // Never waiting on a pipe, nor reading a device or a huge file whole: the start would hang or
    // run out of memory. Such a thing at the file's name is no settings file.
    QByteArray bytes;
    try {
        bytes = BoundedFile::read(m_path, largestFile);
    } catch (const BoundedFile::ReadError &failure) {
        if (failure.kind() == BoundedFile::ReadError::Kind::missing
            || failure.kind() == BoundedFile::ReadError::Kind::unreadable) {
            qCWarning(lcDefaults) << "cannot read settings file" << m_path << failure.detail();
            nothingRead();
            return;
        }
        qCWarning(lcDefaults) << "the settings file is not one:" << m_path << failure.userMessage();
        m_damaged = m_stamp;
        nothingRead();
        return;
    }
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Mended (or kept for the user) once this process has its turn to write.
        qCWarning(lcDefaults) << "settings file is not a JSON object:" << m_path;
        m_damaged = m_stamp;
        nothingRead();
        return;
    }
    QJsonObject values = doc.object();
    values.remove(writeOrderKey());
    const std::optional<QHash<QString, qint64>> fileOrder = readOrder(doc.object());
    // The file's stamp of a key: a key it has without a stamp was written before stamps were kept
    // (0); one it lacks altogether, while it keeps stamps, was lost to it (-1).
    const auto fileStamp = [&](const QString &key) -> qint64 {
        if (const auto it = fileOrder->constFind(key); it != fileOrder->constEnd())
            return it.value();
        return values.contains(key) ? 0 : -1;
    };
    // Which of this process's values outlive the file's: its changes not yet written always did
    // before the file kept stamps; now each key's later write wins, whoever made it. Values held
    // in good state win only over a file that says they are older (one mended by a process that
    // had not read them, or put back by another).
    QHash<QString, std::optional<QJsonValue>> kept;
    const auto consider = [&](const QString &key, const std::optional<QJsonValue> &mine, bool unwritten) {
        const qint64 myStamp = m_order.value(key, 0);
        if (fileOrder ? myStamp > fileStamp(key) : unwritten)
            kept.insert(key, mine);
    };
    for (auto it = m_unwritten.cbegin(); it != m_unwritten.cend(); ++it)
        consider(it.key(), it.value(), true);
    if (m_valuesGood && fileOrder) {
        for (auto it = m_order.cbegin(); it != m_order.cend(); ++it) {
            if (m_unwritten.contains(it.key()))
                continue;
            const auto held = m_values.constFind(it.key());
            consider(it.key(), held != m_values.constEnd() ? std::optional<QJsonValue>(held.value()) : std::nullopt,
                false);
        }
    }
    QHash<QString, qint64> order;
    if (fileOrder)
        order = *fileOrder;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        const std::optional<QJsonValue> &mine = it.value();
        const bool differs = mine ? values.value(it.key()) != *mine || values.value(it.key()).type() != mine->type()
                                  : values.contains(it.key());
        if (mine)
            values.insert(it.key(), *mine);
        else
            values.remove(it.key());
        order.insert(it.key(), m_order.value(it.key(), 0));
        if (differs) {
            m_unwritten.insert(it.key(), mine);
            m_writeBack = true;
        } else {
            m_unwritten.remove(it.key());
        }
    }
    // Changes the file holds a later write of are over.
    for (auto it = m_unwritten.begin(); it != m_unwritten.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = m_unwritten.erase(it);
    }
    order.removeIf([](const auto &entry) { return entry.value() <= 0; });
    m_values = values;
    m_order = order;
    m_valuesGood = true;
    holdValuesLocked();
}

void UserDefaults::holdValuesLocked() const
{
    if (m_holder.isHeld())
        return;
    // Another process only looks for a moment, under the writers' turn.
    m_holder = FileLock::onFile(m_path + QStringLiteral(".holders"), std::chrono::milliseconds(50),
        FileLock::Mode::shared);
}

bool UserDefaults::othersHoldValuesLocked() const
{
    if (m_holder.isHeld())
        return true; // never asked by a holder; the answer keeps its values safe all the same
    const FileLock probe = FileLock::onFile(m_path + QStringLiteral(".holders"));
    // A folder that takes no locks cannot tell: nobody is known to hold values.
    return probe.outcome() == FileLock::Outcome::busy;
}

FileLock UserDefaults::takeTurnLocked(bool &timedOut, std::optional<std::chrono::milliseconds> wait) const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!wait)
        wait = m_turnStuck ? std::chrono::milliseconds(0) : m_writerWait;
    FileLock turn = FileLock::onFolder(folder, *wait);
    timedOut = turn.outcome() == FileLock::Outcome::busy;
    m_turnStuck = timedOut;
    if (timedOut)
        qCWarning(lcDefaults) << "another process keeps the settings folder locked; the write waits in memory";
    return turn;
}

namespace {

// One copy of a damaged settings file: "<file>.damaged" is the first, "<file>.damaged-<n>" the
// n-th; a higher number is a later copy.
struct DamagedCopy
{
    int number = 0;
    QString path;
};

// The copies kept beside `settingsFile`, newest first. Names that only look alike
// ("<file>.damaged-02", "<file>.damaged.bak") are not ours and stay.
QList<DamagedCopy> damagedCopiesOf(const QString &settingsFile)
{
    const QFileInfo info(settingsFile);
    const QString folder = info.absolutePath();
    const QString base = info.fileName() + QStringLiteral(".damaged");
    QList<DamagedCopy> copies;
    const QStringList names = QDir(folder).entryList(
        {base + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        int number = 0;
        if (name == base)
            number = 1;
        else if (name.startsWith(base + QLatin1Char('-'))) {
            const QString digits = name.mid(base.size() + 1);
            bool ok = false;
            number = digits.toInt(&ok);
            if (!ok || number < 2 || QString::number(number) != digits)
                continue;
        } else
            continue;
        copies.append({number, folder + QLatin1Char('/') + name});
    }
    std::sort(copies.begin(), copies.end(), [](const DamagedCopy &a, const DamagedCopy &b) { return a.number > b.number; });
    return copies;
}

QString damagedCopyPath(const QString &settingsFile, int number)
{
    return settingsFile + QStringLiteral(".damaged") + (number == 1 ? QString() : QStringLiteral("-%1").arg(number));
}

// The bytes of a kept copy; nothing when it cannot be read. Compared only with copies of the
// same size, so a large foreign file is never read whole for nothing.
std::optional<QByteArray> bytesOf(const QString &path)
{
    try {
        return BoundedFile::read(path, UserDefaults::largestFile);
    } catch (const BoundedFile::ReadError &) {
        return std::nullopt;
    }
}

bool sameContent(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.size() != second.size())
        return false;
    const std::optional<QByteArray> left = bytesOf(a);
    const std::optional<QByteArray> right = bytesOf(b);
    return left && right && *left == *right;
}

} // namespace

void UserDefaults::pruneDamagedCopiesLocked(const QString &keep) const
{
    // Newest first; `keep` (the copy a message names) always stays. A copy whose bytes another
    // kept copy has already is not kept twice.
    QList<DamagedCopy> copies = damagedCopiesOf(m_path);
    QStringList kept;
    if (!keep.isEmpty())
        kept.append(keep);
    for (const DamagedCopy &copy : std::as_const(copies)) {
        if (copy.path == keep)
            continue;
        const bool repeated = std::any_of(
            kept.cbegin(), kept.cend(), [&copy](const QString &other) { return sameContent(copy.path, other); });
        if (!repeated && kept.size() < keptDamagedCopies) {
            kept.append(copy.path);
            continue;
        }
        // Another process pruning at the same time may have taken it already.
        if (!QFile::remove(copy.path) && QFileInfo::exists(copy.path))
            qCWarning(lcDefaults) << "an old copy of the damaged settings file could not be removed:" << copy.path;
    }
}

QString UserDefaults::keepDamagedCopyLocked() const
{
    if (m_damageKept == m_damaged)
        return m_damagedCopy;
    const QByteArray file = QFile::encodeName(m_path);
    struct stat damaged = {};
    const bool known = ::stat(file.constData(), &damaged) == 0;
    const QList<DamagedCopy> copies = damagedCopiesOf(m_path);
    QString kept;
    // Kept already (by another process that met the same file, or the same damage again): one
    // copy is enough.
    for (const DamagedCopy &copy : copies) {
        struct stat existing = {};
        if (::lstat(QFile::encodeName(copy.path).constData(), &existing) != 0)
            continue;
        if ((known && existing.st_dev == damaged.st_dev && existing.st_ino == damaged.st_ino)
            || (S_ISREG(existing.st_mode) && sameContent(copy.path, m_path))) {
            kept = copy.path;
            break;
        }
    }
    // A new copy takes the number after the newest, so the numbers keep telling the order even
    // once the oldest are gone.
    for (int number = copies.isEmpty() ? 1 : copies.first().number + 1, attempts = 0; kept.isEmpty() && attempts < 100;
         ++number, ++attempts) {
        const QString candidate = damagedCopyPath(m_path, number);
        const QByteArray name = QFile::encodeName(candidate);
        // A link keeps the very bytes without a copy and fails, never overwrites, when the name
        // is taken meanwhile; a copy where the file system has no links.
        if (::link(file.constData(), name.constData()) == 0)
            kept = candidate;
        else if (errno == EEXIST)
            continue;
        else if (!QFileInfo::exists(candidate) && QFile::copy(m_path, candidate))
            kept = candidate;
        else
            break;
    }
    if (kept.isEmpty())
        qCWarning(lcDefaults) << "damaged settings file could not be kept aside:" << m_path;
    else
        qCWarning(lcDefaults) << "damaged settings file kept as" << kept;
    pruneDamagedCopiesLocked(kept);
    m_copiesPruned = true;
    m_damageKept = m_damaged;
    m_damagedCopy = kept;
    return kept;
}

namespace {

QString damagedCopyText(const QString &copy)
{
    if (copy.isEmpty())
        return QCoreApplication::translate("UserDefaults", "The damaged file couldn't be kept.");
    return QCoreApplication::translate("UserDefaults", "The damaged file was kept as \u201C%1\u201D.")
        .arg(QDir::toNativeSeparators(copy));
}

} // namespace

void UserDefaults::repairLocked() const
{
    bool timedOut = false;
    const FileLock turn = takeTurnLocked(timedOut);
    if (timedOut)
        return; // tried again at the next look
    // Another writer may have put a good file in place meanwhile.
    syncPathLocked();
    if (m_damaged)
        mendLocked();
}

void UserDefaults::mendLocked() const
{
    const bool wasWaiting = m_damageKept == m_damaged;
    const QString copy = keepDamagedCopyLocked();
    if (m_valuesGood) {
        const std::optional<QString> failure = saveLocked();
        afterWriteLocked(failure);
        if (!failure) {
            m_notices.append({Damage::mended,
                QCoreApplication::translate("UserDefaults",
                    "Brevano's settings file was changed by another program and could no longer be read. Brevano "
                    "wrote back the settings it was using.")
                    + QLatin1Char(' ') + damagedCopyText(copy)});
        }
        return;
    }
    if (othersHoldValuesLocked()) {
        // The file stays as it is for the holder to mend; this process's changes wait in memory.
        if (!wasWaiting) {
            m_notices.append({Damage::waiting,
                QCoreApplication::translate("UserDefaults",
                    "Brevano's settings file couldn't be read. Another Brevano that is running still has your "
                    "settings and writes them back the next time it uses them; until then this Brevano runs with "
                    "its settings reset, and the changes you make here are kept until they can be written.")
                    + QLatin1Char(' ') + damagedCopyText(copy)});
            if (!m_startDamage)
                m_startDamage = DamageNotice {m_notices.last().message, Damage::waiting};
        }
        return;
    }
    // Nobody holds anything the damaged file had: the settings start afresh over it.
    m_order.removeIf([this](const auto &entry) { return !m_unwritten.contains(entry.key()); });
    const std::optional<QString> failure = saveLocked();
    afterWriteLocked(failure);
    if (failure)
        return;
    m_notices.append({Damage::reset,
        QCoreApplication::translate("UserDefaults",
            "Brevano's settings file couldn't be read, so Brevano started with its settings reset. Among them "
            "are the vault folder and the Backup switch, so your projects aren't backed up until you choose "
            "the vault folder again, and the profile in use, so Brevano opened your main profile.")
            + QLatin1Char(' ') + damagedCopyText(copy)});
    if (!m_startDamage || m_startDamage->damage == Damage::waiting)
        m_startDamage = DamageNotice {m_notices.last().message, Damage::reset};
}

std::optional<UserDefaults::DamageNotice> UserDefaults::startDamage() const
{
    QMutexLocker lock(&m_mutex);
    return m_startDamage;
}

void UserDefaults::afterWriteLocked(const std::optional<QString> &failure) const
{
    if (!m_writeFailing) {
        m_unwritten.clear();
        m_writeBack = false;
        m_stamp = stampLocked();
        m_damaged.reset();
        m_valuesGood = true;
        holdValuesLocked();
        return;
    }
    // Not written: everything held here stays over a reload, until a write gets through.
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        if (!m_unwritten.contains(it.key()))
            m_unwritten.insert(it.key(), it.value());
    }
    if (failure)
        m_notices.append({std::nullopt, *failure});
}

qint64 UserDefaults::nextStampLocked() const
{
    if (!m_clock)
        m_clock = Clock::system();
    qint64 latest = 0;
    for (auto it = m_order.cbegin(); it != m_order.cend(); ++it)
        latest = std::max(latest, it.value());
    // The clock orders writes that never saw each other (a file mended in between); one more than
    // the latest seen orders those that did, whatever the clock says.
    return std::max(m_clock->now().toMSecsSinceEpoch() * 1000, latest + 1);
}

void UserDefaults::changeLocked(const QString &key, const std::optional<QJsonValue> &value)
{
    // The settings describe the user's apps and accounts: only the user may read them.
    const QString folder = QFileInfo(m_path).absolutePath();
    PrivateFolder::makeOwnerOnly(folder);
    const auto change = [&] {
        m_unwritten.insert(key, value);
        m_order.insert(key, nextStampLocked());
        if (value)
            m_values.insert(key, *value);
        else
            m_values.remove(key);
    };
    bool timedOut = false;
    const FileLock turn = takeTurnLocked(timedOut);
    if (timedOut) {
        // Not written behind a writer that does not let go; kept for the next write.
        change();
        if (!std::exchange(m_writeFailing, true))
            m_notices.append({std::nullopt, busyMessageLocked()});
        return;
    }
    // What another process wrote meanwhile is kept: only this key changes.
    syncPathLocked();
    change();
    if (m_damaged) {
        // Mended, waiting for another holder, or started afresh, with this change.
        mendLocked();
        return;
    }
    afterWriteLocked(saveLocked());
}

void UserDefaults::writeHeldLocked(std::optional<std::chrono::milliseconds> wait) const
{
    bool timedOut = false;
    const FileLock turn = takeTurnLocked(timedOut, wait);
    if (timedOut) {
        if (!std::exchange(m_writeFailing, true))
            m_notices.append({std::nullopt, busyMessageLocked()});
        return;
    }
    syncPathLocked();
    if (m_damaged) {
        mendLocked();
        return;
    }
    if (m_unwritten.isEmpty() && !m_writeBack)
        return;
    afterWriteLocked(saveLocked());
}

QStringList UserDefaults::writeHeld()
{
    std::unique_lock lock(m_mutex);
    syncPathLocked();
    // The wait for the turn is bounded as for any write; a turn stuck before is tried again.
    m_turnStuck = false;
    if (!m_unwritten.isEmpty() || m_writeBack || m_damaged)
        writeHeldLocked(m_writerWait);
    QStringList keys = m_unwritten.keys();
    keys.sort();
    finish(lock);
    return keys;
}

QString UserDefaults::busyMessageLocked() const
{
    return QCoreApplication::translate("UserDefaults",
               "The settings file \u201C%1\u201D couldn't be written: another program (perhaps another Brevano "
               "that stopped responding) keeps its folder locked.")
               .arg(QDir::toNativeSeparators(m_path))
        + QStringLiteral(" Brevano keeps your settings while it runs and writes them as soon as it can.");
}

void UserDefaults::finish(std::unique_lock<QMutex> &lock) const
{
    const QList<Notice> notices = std::exchange(m_notices, {});
    const bool held = !m_unwritten.isEmpty() && !m_retrying;
    if (held)
        m_retrying = true;
    lock.unlock();
    auto *self = const_cast<UserDefaults *>(this);
    for (const Notice &notice : notices) {
        if (notice.damage)
            Q_EMIT self->damagedFileReplaced(notice.message, *notice.damage);
        else
            Q_EMIT self->writeFailed(notice.message);
    }
    if (!held)
        return;
    // Held-back changes are tried again by themselves, on the main thread's clock.
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        lock.lock();
        m_retrying = false;
        lock.unlock();
        return;
    }
    QPointer<UserDefaults> guarded(self);
    QMetaObject::invokeMethod(application, [guarded] {
        if (guarded)
            guarded->retryHeld();
    });
}

void UserDefaults::retryHeld()
{
    std::shared_ptr<Clock> clock;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_clock)
            m_clock = Clock::system();
        clock = m_clock;
    }
    [](QPointer<UserDefaults> self, std::shared_ptr<Clock> clock) -> QCoro::Task<void> {
        for (;;) {
            co_await clock->sleep(retryInterval);
            if (!self)
                co_return;
            std::unique_lock lock(self->m_mutex);
            self->syncPathLocked();
            // One look, never a wait: this runs on the main thread.
            if (!self->m_unwritten.isEmpty() || self->m_writeBack)
                self->writeHeldLocked(std::chrono::milliseconds(0));
            const bool done = self->m_unwritten.isEmpty() && !self->m_writeBack;
            if (done)
                self->m_retrying = false;
            self->finish(lock);
            if (done)
                co_return;
        }
    }(QPointer<UserDefaults>(this), clock);
}

void UserDefaults::setWriterWait(std::chrono::milliseconds wait)
{
    QMutexLocker lock(&m_mutex);
    m_writerWait = wait;
}

void UserDefaults::setClock(std::shared_ptr<Clock> clock)
{
    QMutexLocker lock(&m_mutex);
    m_clock = std::move(clock);
}

std::optional<QString> UserDefaults::saveLocked() const
{
    QJsonObject whole = m_values;
    QJsonObject stamps;
    for (auto it = m_order.cbegin(); it != m_order.cend(); ++it)
        stamps.insert(it.key(), double(it.value()));
    whole.insert(writeOrderKey(), stamps);
    const QByteArray bytes = QJsonDocument(whole).toJson(QJsonDocument::Indented);
    // A save goes through a link at the file's name to the file it leads to; a link that leads to
    // no regular file (a pipe, a device: kept aside as damaged by now) is replaced itself instead.
    const QByteArray native = QFile::encodeName(m_path);
    struct stat at = {};
    struct stat target = {};
    if (::lstat(native.constData(), &at) == 0 && S_ISLNK(at.st_mode)
        && ::stat(native.constData(), &target) == 0 && !S_ISREG(target.st_mode))
        ::unlink(native.constData());
    QSaveFile file(m_path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(bytes);
        written = commitWhole(file);
    }
    if (written) {
        m_writeFailing = false;
        // Copies left from before the bound (or by another program) go at this process's first
        // write, under the same turn as every other change of the folder.
        if (!std::exchange(m_copiesPruned, true))
            pruneDamagedCopiesLocked(QString());
        return std::nullopt;
    }
    qCWarning(lcDefaults) << "cannot write settings file" << m_path << file.errorString();
    // One message per run of failures: every later change would fail the same way.
    if (std::exchange(m_writeFailing, true))
        return std::nullopt;
    QString cause = DiskTrouble::explain(m_path, bytes.size());
    if (cause.isEmpty())
        cause = QStringLiteral("The settings file \u201C%1\u201D couldn't be written.")
                    .arg(QDir::toNativeSeparators(m_path));
    return cause + QStringLiteral(" Brevano keeps your settings while it runs and writes them as soon as it can.");
}

std::optional<QJsonValue> UserDefaults::value(const QString &key) const
{
    if (key == writeOrderKey())
        return std::nullopt;
    std::unique_lock lock(m_mutex);
    refreshLocked();
    std::optional<QJsonValue> found;
    if (const auto it = m_values.constFind(key); it != m_values.constEnd())
        found = it.value();
    finish(lock);
    return found;
}

bool UserDefaults::contains(const QString &key) const
{
    return value(key).has_value();
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const auto v = value(key);
    if (!v || !v->isBool())
        return std::nullopt;
    return v->toBool();
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const auto v = value(key);
    if (!v || !v->isString())
        return std::nullopt;
    return v->toString();
}

std::optional<qint64> UserDefaults::intValue(const QString &key) const
{
    const auto v = value(key);
    if (!v || !v->isDouble())
        return std::nullopt;
    const QVariant raw = v->toVariant();
    if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int)
        return raw.toLongLong();
    const double d = v->toDouble();
    // Beyond 2^53 a double no longer holds every integer; such values are not trusted as counts.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const auto v = value(key);
    if (!v || !v->isDouble())
        return std::nullopt;
    return v->toDouble();
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    const auto v = value(key);
    if (!v || !v->isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &item : v->toArray()) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

void UserDefaults::setValue(const QString &key, const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined()) {
        remove(key);
        return;
    }
    Q_ASSERT(key != writeOrderKey());
    if (key == writeOrderKey())
        return;
    std::unique_lock lock(m_mutex);
    refreshLocked();
    const auto it = m_values.constFind(key);
    const bool same = it != m_values.constEnd() && it.value() == value && it.value().type() == value.type();
    if (!same)
        changeLocked(key, value);
    finish(lock);
    if (!same)
        Q_EMIT changed(key);
}

void UserDefaults::remove(const QString &key)
{
    if (key == writeOrderKey())
        return;
    std::unique_lock lock(m_mutex);
    refreshLocked();
    const bool absent = !m_values.contains(key);
    if (!absent)
        changeLocked(key, std::nullopt);
    finish(lock);
    if (!absent)
        Q_EMIT changed(key);
}

QUrl urlSetting(const QString &key, const QString &fallback)
{
    // Keys and tokens go wherever these point: https only, but for a local test peer.
    const std::optional<QString> stored = UserDefaults::standard().stringValue(key);
    if (stored) {
        if (const std::optional<QUrl> url = PeerAddress::baseFromSetting(*stored))
            return *url;
    }
    return QUrl(fallback);
}
