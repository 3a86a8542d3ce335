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
#include <QStandardPaths>
#include <cmath>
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

void UserDefaults::syncPathLocked() const
{
    if (m_followsStandardPath) {
        const QString path = standardPath();
        if (path != m_path) {
            m_path = path;
            m_loaded = false;
        }
    }
    if (!m_loaded)
        loadLocked();
}

void UserDefaults::loadLocked() const
{
    m_loaded = true;
    m_values = {};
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
        qCWarning(lcDefaults) << "settings file is not a JSON object, moved aside to" << aside;
        return;
    }
    m_values = doc.object();
}

std::optional<QString> UserDefaults::saveLocked() const
{
    // The settings describe the user's apps and accounts: only the user may read them.
    PrivateFolder::makeOwnerOnly(QFileInfo(m_path).absolutePath());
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
        m_values.insert(key, value);
        failure = saveLocked();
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
        m_values.remove(key);
        failure = saveLocked();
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
