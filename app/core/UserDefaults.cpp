#include "app/core/UserDefaults.h"

#include "app/model/SaveFile.h"

#include "app/core/DiskTrouble.h"
#include "app/core/PeerAddress.h"
#include "app/core/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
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

// Writers of the settings file in any process take turns: each reads what the one before wrote
// and adds its own change. The kernel lock on the folder goes with its holder however it ends.
// Without the lock (a folder that cannot be opened or locked) the write goes ahead alone.
class WriterTurn
{
public:
    explicit WriterTurn(const QString &folder)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        int locked;
        do
            locked = ::flock(m_fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~WriterTurn()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WriterTurn(const WriterTurn &) = delete;
    WriterTurn &operator=(const WriterTurn &) = delete;

private:
    int m_fd = -1;
};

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
        }
    }
    // Another process may have written the file since it was read here.
    if (!m_loaded || stampLocked() != m_stamp)
        loadLocked();
}

void UserDefaults::loadLocked() const
{
    m_loaded = true;
    m_values = {};
    m_stamp = stampLocked();
    // What could not be written yet stays the newest value of its key.
    const auto keepUnwritten = qScopeGuard([this] {
        for (auto it = m_unwritten.cbegin(); it != m_unwritten.cend(); ++it) {
            if (it.value())
                m_values.insert(it.key(), *it.value());
            else
                m_values.remove(it.key());
        }
    });
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDefaults) << "cannot read settings file" << m_path << file.errorString();
        return;
    }
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the damaged file for the user instead of overwriting it with the next change.
        const QString aside = m_path + QStringLiteral(".damaged");
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        m_stamp = stampLocked();
        qCWarning(lcDefaults) << "settings file is not a JSON object, moved aside to" << aside;
        return;
    }
    m_values = doc.object();
}

std::optional<QString> UserDefaults::changeLocked(const QString &key, const std::optional<QJsonValue> &value)
{
    // The settings describe the user's apps and accounts: only the user may read them.
    const QString folder = QFileInfo(m_path).absolutePath();
    PrivateFolder::makeOwnerOnly(folder);
    const WriterTurn turn(folder);
    // What another process wrote meanwhile is kept: only this key changes.
    syncPathLocked();
    m_unwritten.insert(key, value);
    if (value)
        m_values.insert(key, *value);
    else
        m_values.remove(key);
    std::optional<QString> failure = saveLocked();
    if (!m_writeFailing) {
        m_unwritten.clear();
        m_stamp = stampLocked();
    }
    return failure;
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
    QMutexLocker lock(&m_mutex);
    syncPathLocked();
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return it.value();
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
    {
        QMutexLocker lock(&m_mutex);
        syncPathLocked();
        const auto it = m_values.constFind(key);
        if (it != m_values.constEnd() && it.value() == value && it.value().type() == value.type())
            return;
        failure = changeLocked(key, value);
    }
    if (failure)
        Q_EMIT writeFailed(*failure);
    Q_EMIT changed(key);
}

void UserDefaults::remove(const QString &key)
{
    std::optional<QString> failure;
    {
        QMutexLocker lock(&m_mutex);
        syncPathLocked();
        if (!m_values.contains(key))
            return;
        failure = changeLocked(key, std::nullopt);
    }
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
