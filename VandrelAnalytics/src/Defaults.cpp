#include "Defaults.h"
#include "KeptFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace vandrel {

namespace {

// Far more than the framework keeps (the values; a full queue of rows); a larger file at a kept
// name is not its own.
constexpr qint64 maxDefaultsBytes = 16LL * 1024 * 1024;
constexpr qint64 maxDataBytes = 64LL * 1024 * 1024;

} // namespace

Defaults::~Defaults() = default;

std::optional<QString> Defaults::string(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QDateTime> Defaults::date(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return v.toDateTime();
}

std::optional<QByteArray> Defaults::data(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

std::optional<bool> Defaults::boolean(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

bool Defaults::hasNumber(const QString &key) const
{
    const int type = value(key).typeId();
    return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double;
}

qint64 Defaults::integer(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toLongLong();
    case QMetaType::Double:
        return qint64(v.toDouble());
    default:
        return 0;
    }
}

namespace {

// Only these types are stored; ints become 64-bit.
QVariant normalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return QVariant::fromValue(value.toLongLong());
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime:
        return value.toDateTime().toUTC();
    default:
        return {};
    }
}

} // namespace

QVariant MemoryDefaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

bool MemoryDefaults::setValue(const QString &key, const QVariant &value)
{
    const QVariant v = normalized(value);
    QMutexLocker lock(&m_mutex);
    if (v.isValid())
        m_values.insert(key, v);
    else
        m_values.remove(key);
    return true;
}

void MemoryDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_values.remove(key);
}

std::shared_ptr<Defaults> Defaults::standard()
{
    static const std::shared_ptr<Defaults> store = std::make_shared<FileDefaults>(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/VandrelAnalytics"));
    return store;
}

// The small values are stored as {"key": {"<type>": value}} so that each keeps its type.
FileDefaults::FileDefaults(const QString &folder)
    : m_folder(folder)
{
    m_writer.setMaxThreadCount(1);
    load();
}

FileDefaults::~FileDefaults()
{
    m_writer.waitForDone();
    sync();
}

QString FileDefaults::dataPath(const QString &key) const
{
    // Keys are the framework's own fixed names; anything else would not be a safe file name.
    QString safe;
    for (const QChar c : key)
        safe.append(c.isLetterOrNumber() || c == u'_' || c == u'.' ? c : QChar(u'_'));
    return m_folder + u'/' + safe + QStringLiteral(".data");
}

void FileDefaults::load()
{
    const QStringList dataFiles = QDir(m_folder).entryList({QStringLiteral("*.data")}, QDir::Files);
    for (const QString &name : dataFiles)
        m_dataKeys.insert(name.chopped(5));
    const std::optional<QByteArray> kept = readKeptFile(m_folder + QStringLiteral("/defaults.json"), maxDefaultsBytes);
    if (!kept)
        return;
    const QJsonObject root = QJsonDocument::fromJson(*kept).object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        if (entry.contains(u"s"))
            m_values.insert(it.key(), entry.value(u"s").toString());
        else if (entry.contains(u"i"))
            m_values.insert(it.key(), QVariant::fromValue(entry.value(u"i").toInteger()));
        else if (entry.contains(u"b"))
            m_values.insert(it.key(), entry.value(u"b").toBool());
        else if (entry.contains(u"d"))
            m_values.insert(it.key(), entry.value(u"d").toDouble());
        else if (entry.contains(u"t"))
            m_values.insert(it.key(), QDateTime::fromMSecsSinceEpoch(entry.value(u"t").toInteger(), Qt::UTC));
    }
}

QVariant FileDefaults::value(const QString &key) const
{
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_values.constFind(key);
        if (it != m_values.cend())
            return it.value();
        if (!m_dataKeys.contains(key))
            return {};
    }
    const std::optional<QByteArray> kept = readKeptFile(dataPath(key), maxDataBytes);
    if (!kept)
        return {};
    return *kept;
}

bool FileDefaults::setValue(const QString &key, const QVariant &value)
{
    const QVariant v = normalized(value);
    if (!v.isValid()) {
        remove(key);
        return true;
    }
    if (v.typeId() == QMetaType::QByteArray) {
        QDir().mkpath(m_folder);
        unlinkStandIn(dataPath(key));
        QSaveFile file(dataPath(key));
        const bool written
            = file.open(QIODevice::WriteOnly) && file.write(v.toByteArray()) == v.toByteArray().size() && file.flush()
            && file.commit();
        QMutexLocker lock(&m_mutex);
        if (written)
            m_dataKeys.insert(key);
        if (m_values.remove(key))
            scheduleSaveLocked();
        return written;
    }
    QMutexLocker lock(&m_mutex);
    if (m_dataKeys.remove(key))
        QFile::remove(dataPath(key));
    m_values.insert(key, v);
    scheduleSaveLocked();
    return true;
}

void FileDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (m_dataKeys.remove(key))
        QFile::remove(dataPath(key));
    if (m_values.remove(key))
        scheduleSaveLocked();
}

void FileDefaults::scheduleSaveLocked()
{
    if (m_saveScheduled)
        return;
    m_saveScheduled = true;
    m_writer.start([this] { save(); });
}

bool FileDefaults::save()
{
    QJsonObject root;
    {
        QMutexLocker lock(&m_mutex);
        m_saveScheduled = false;
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
            const QVariant &v = it.value();
            QJsonObject entry;
            switch (v.typeId()) {
            case QMetaType::QString:
                entry.insert(u"s", v.toString());
                break;
            case QMetaType::LongLong:
                entry.insert(u"i", v.toLongLong());
                break;
            case QMetaType::Bool:
                entry.insert(u"b", v.toBool());
                break;
            case QMetaType::Double:
                entry.insert(u"d", v.toDouble());
                break;
            case QMetaType::QDateTime:
                entry.insert(u"t", v.toDateTime().toMSecsSinceEpoch());
                break;
            default:
                continue;
            }
            root.insert(it.key(), entry);
        }
    }
    if (!QDir().mkpath(m_folder))
        return false;
    unlinkStandIn(m_folder + QStringLiteral("/defaults.json"));
    QSaveFile file(m_folder + QStringLiteral("/defaults.json"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile's commit would put the file in place even when its last bytes could not be
    // written (a full disk): the flush catches that and the old file stays.
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return file.write(json) == json.size() && file.flush() && file.commit();
}

bool FileDefaults::sync()
{
    m_writer.waitForDone();
    return save();
}

} // namespace vandrel
