#include "app/core/UserDefaults.h"

#include "app/model/SaveFile.h"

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
#include <QSaveFile>
#include <QStandardPaths>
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
            m_unwritten.clear();
            m_valuesGood = false;
            m_damaged.reset();
            m_turnStuck = false;
        }
    }
    // Another process may have written the file since it was read here.
    if (!m_loaded || stampLocked() != m_stamp)
        loadLocked();
}

void UserDefaults::refreshLocked() const
{
    syncPathLocked();
    if (m_damaged)
        repairLocked();
}

void UserDefaults::loadLocked() const
{
    m_loaded = true;
    m_stamp = stampLocked();
    m_damaged.reset();
    // A file that cannot be read or understood says nothing about the settings: the values this
    // program holds stay. Without any (the first read), there are none.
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
        // No file: no settings (a first start, or a user who removed them).
        m_valuesGood = false;
        nothingRead();
        m_valuesGood = true;
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDefaults) << "cannot read settings file" << m_path << file.errorString();
        nothingRead();
        return;
    }
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Set aside (kept for the user) once this process has its turn to write.
        qCWarning(lcDefaults) << "settings file is not a JSON object:" << m_path;
        m_damaged = m_stamp;
        nothingRead();
        return;
    }
    m_values = doc.object();
    // What could not be written yet stays the newest value of its key.
    for (auto it = m_unwritten.cbegin(); it != m_unwritten.cend(); ++it) {
        if (it.value())
            m_values.insert(it.key(), *it.value());
        else
            m_values.remove(it.key());
    }
    m_valuesGood = true;
}

FileLock UserDefaults::takeTurnLocked(bool &timedOut) const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    FileLock turn = FileLock::onFolder(folder, m_turnStuck ? std::chrono::milliseconds(0) : m_writerWait);
    timedOut = turn.outcome() == FileLock::Outcome::busy;
    m_turnStuck = timedOut;
    if (timedOut)
        qCWarning(lcDefaults) << "another process keeps the settings folder locked; the write waits in memory";
    return turn;
}

void UserDefaults::setAsideLocked(bool keepInPlace) const
{
    // Kept for the user instead of being overwritten by the next write. When good values are to
    // replace it, it also stays in place until they do, so no reader (another Brevano) ever finds
    // no file at all in between and takes that for no settings.
    const QString aside = m_path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!keepInPlace)
        QFile::rename(m_path, aside);
    else if (::link(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) != 0)
        QFile::copy(m_path, aside);
    qCWarning(lcDefaults) << "damaged settings file kept as" << aside;
    m_damaged.reset();
    m_stamp = stampLocked();
}

void UserDefaults::repairLocked() const
{
    bool timedOut = false;
    const FileLock turn = takeTurnLocked(timedOut);
    if (timedOut)
        return; // tried again at the next look
    // Another writer may have put a good file in place meanwhile.
    syncPathLocked();
    if (!m_damaged)
        return;
    const bool restoring = m_valuesGood;
    setAsideLocked(restoring);
    if (!restoring)
        return;
    const std::optional<QString> failure = saveLocked();
    afterWholeWriteLocked(true, failure);
}

void UserDefaults::afterWholeWriteLocked(bool restoring, const std::optional<QString> &failure) const
{
    if (!m_writeFailing) {
        m_unwritten.clear();
        m_stamp = stampLocked();
        m_valuesGood = true;
        if (restoring) {
            m_notices.append({true,
                QCoreApplication::translate("UserDefaults",
                    "Brevano's settings file was changed by another program and could no longer be read. Brevano "
                    "wrote back the settings it was using, so none are lost. The damaged file was kept as "
                    "\u201C%1\u201D.")
                    .arg(QDir::toNativeSeparators(m_path + QStringLiteral(".damaged")))});
        }
        return;
    }
    // Not written: everything held here stays over a reload, until a write gets through.
    if (restoring) {
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
            if (!m_unwritten.contains(it.key()))
                m_unwritten.insert(it.key(), it.value());
        }
    }
    if (failure)
        m_notices.append({false, *failure});
}

std::optional<QString> UserDefaults::changeLocked(const QString &key, const std::optional<QJsonValue> &value)
{
    // The settings describe the user's apps and accounts: only the user may read them.
    const QString folder = QFileInfo(m_path).absolutePath();
    PrivateFolder::makeOwnerOnly(folder);
    const auto change = [&] {
        m_unwritten.insert(key, value);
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
        if (std::exchange(m_writeFailing, true))
            return std::nullopt;
        return busyMessageLocked();
    }
    // What another process wrote meanwhile is kept: only this key changes.
    syncPathLocked();
    const bool restoring = m_damaged && m_valuesGood;
    if (m_damaged)
        setAsideLocked(restoring);
    change();
    std::optional<QString> failure = saveLocked();
    if (restoring) {
        afterWholeWriteLocked(true, std::nullopt);
        return failure;
    }
    if (!m_writeFailing) {
        m_unwritten.clear();
        m_stamp = stampLocked();
        m_valuesGood = true;
    }
    return failure;
}

QString UserDefaults::busyMessageLocked() const
{
    return QCoreApplication::translate("UserDefaults",
               "The settings file \u201C%1\u201D couldn't be written: another program (perhaps another Brevano "
               "that stopped responding) keeps its folder locked.")
               .arg(QDir::toNativeSeparators(m_path))
        + QStringLiteral(" Brevano keeps your settings while it runs and writes them again with the next change.");
}

void UserDefaults::tell(const QList<Notice> &notices) const
{
    auto *self = const_cast<UserDefaults *>(this);
    for (const Notice &notice : notices) {
        if (notice.damaged)
            Q_EMIT self->damagedFileReplaced(notice.message);
        else
            Q_EMIT self->writeFailed(notice.message);
    }
}

void UserDefaults::setWriterWait(std::chrono::milliseconds wait)
{
    QMutexLocker lock(&m_mutex);
    m_writerWait = wait;
}

std::optional<QString> UserDefaults::saveLocked() const
{
    const QByteArray bytes = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    QSaveFile file(m_path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(bytes);
        written = commitWhole(file);
    }
    if (written) {
        m_writeFailing = false;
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
    return cause
        + QStringLiteral(" Brevano keeps your settings while it runs and writes them again with the next change.");
}

std::optional<QJsonValue> UserDefaults::value(const QString &key) const
{
    std::optional<QJsonValue> found;
    QList<Notice> notices;
    {
        QMutexLocker lock(&m_mutex);
        refreshLocked();
        const auto it = m_values.constFind(key);
        if (it != m_values.constEnd())
            found = it.value();
        notices = std::exchange(m_notices, {});
    }
    tell(notices);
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
    std::optional<QString> failure;
    QList<Notice> notices;
    bool same = false;
    {
        QMutexLocker lock(&m_mutex);
        refreshLocked();
        const auto it = m_values.constFind(key);
        same = it != m_values.constEnd() && it.value() == value && it.value().type() == value.type();
        if (!same)
            failure = changeLocked(key, value);
        notices = std::exchange(m_notices, {});
    }
    tell(notices);
    if (same)
        return;
    if (failure)
        Q_EMIT writeFailed(*failure);
    Q_EMIT changed(key);
}

void UserDefaults::remove(const QString &key)
{
    std::optional<QString> failure;
    QList<Notice> notices;
    bool absent = false;
    {
        QMutexLocker lock(&m_mutex);
        refreshLocked();
        absent = !m_values.contains(key);
        if (!absent)
            failure = changeLocked(key, std::nullopt);
        notices = std::exchange(m_notices, {});
    }
    tell(notices);
    if (absent)
        return;
    if (failure)
        Q_EMIT writeFailed(*failure);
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
