/*
 * Loads, edits and saves the publish manifest, and turns it to and from JSON. An edit enters
 * through mark(), which asks the process-wide ClearedMarks whether the same drop was already done;
 * if not, it loads the file, removes the matching entries, saves if any went, and remembers the
 * mark. load() and save() both report the entries they saw, which cancels remembered marks those
 * entries contradict. Decoding is all or nothing, and load() turns a refused file into a fresh
 * manifest.
 */
#include "app/model/PublishManifest.h"

#include "app/model/SaveFile.h"

#include "app/model/JsonWriter.h"
#include "app/model/MediaFileError.h"
#include "app/model/RawTextTable.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>
#include <cmath>
#include <mutex>

namespace {

// Same order as the Source enumerators. The table names no enumerator, so position is the only
// link between the two.
constexpr RawTextTable::Texts<2> sourceTexts {u"upload", u"manual"};

// Converts to UTC before formatting, which makes the literal Z true. Milliseconds are cut, so an
// entry stamped with them no longer compares equal after a save and a load.
QString dateText(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// An internet date-time with whole seconds and a zone ("Z" or an offset); anything else refused.
std::optional<QDateTime> parseDate(const QJsonValue &json)
{
    // The shape is checked first because Qt::ISODate is more lenient: it also takes text with no
    // zone, read as local time, and fractional seconds.
    static const QRegularExpression shape(
        QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})\\z"));
    if (!json.isString())
        return std::nullopt;
    const QString text = json.toString();
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    // The pattern only counts digits: "2024-13-01T10:00:00Z" fits it and is refused here, for
    // month 13.
    if (!date.isValid())
        return std::nullopt;
    // "2024-05-01T10:00:00+02:00" comes out as 08:00 UTC.
    return date.toUTC();
}

std::optional<qint64> parseInteger(const QJsonValue &json)
{
    if (!json.isDouble())
        return std::nullopt;
    // Qt keeps whole JSON numbers as 64-bit integers, so this path returns large values exactly,
    // without a detour through double.
    const QVariant variant = json.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
        return variant.toLongLong();
    const double number = json.toDouble();
    // For numbers held as double: 3.0 passes, 1.5 does not. The bound lies just below 2^53, up to
    // which a double holds each whole number exactly, so the cast below neither rounds nor
    // overflows.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// What mark() has already dropped from a project's file since this process last saved or read
// entries there. An editor marks on every slider step; a repeat needs neither a read nor a write.
class ClearedMarks
{
public:
    struct Mark
    {
        // An absent field means any platform or any locale, as in removeEntries().
        std::optional<TargetPlatform> platform;
        std::optional<LocaleCode> locale;

        // Whether every entry this mark drops was dropped by `other` too.
        bool coveredBy(const Mark &other) const
        {
            // A done mark for iphoneDuo and any locale covers a new one for iphoneDuo and de-DE.
            // The reverse does not hold: a done mark that names a locale never covers one that
            // leaves it open.
            return (!other.platform || other.platform == platform) && (!other.locale || other.locale == locale);
        }
        bool matches(const QString &key) const
        {
            // Must pick the same keys as removeEntries(). If it missed one, seen() would keep a
            // mark whose entry is back, and mark() would skip dropping that entry.
            const QStringList parts = key.split(QLatin1Char('|'), Qt::SkipEmptyParts);
            return parts.size() == 3 && (!platform || parts.at(1) == rawValue(*platform))
                && (!locale || parts.at(2) == locale->rawValue);
        }
    };

    static ClearedMarks &shared()
    {
        static ClearedMarks marks;
        return marks;
    }

    bool covers(const QString &folder, const Mark &mark)
    {
        std::lock_guard guard(m_lock);
        // value() gives an empty list for an unknown folder and adds nothing to the hash.
        for (const Mark &done : m_done.value(key(folder)))
            if (mark.coveredBy(done))
                return true;
        return false;
    }
    void add(const QString &folder, const Mark &mark)
    {
        std::lock_guard guard(m_lock);
        // Appends without looking for duplicates; mark() gets here only after covers() said no.
        m_done[key(folder)].append(mark);
    }
    // Entries were written or found: marks that would drop any of them no longer hold.
    void seen(const QString &folder, const PublishManifest &manifest)
    {
        std::lock_guard guard(m_lock);
        auto it = m_done.find(key(folder));
        if (it == m_done.end())
            return;
        // One matching entry is enough to cancel a mark. Seeing "asc|iphoneDuo|de-DE" cancels
        // marks for iphoneDuo, for de-DE and for everything, while one for en-US stays. An empty
        // manifest cancels nothing.
        it->removeIf([&](const Mark &done) {
            for (auto entry = manifest.entries.cbegin(); entry != manifest.entries.cend(); ++entry)
                if (done.matches(entry.key()))
                    return true;
            return false;
        });
    }

private:
    // Relative paths, trailing slashes and ".." forms of one folder share a key; symbolic links
    // are not resolved.
    static QString key(const QString &folder) { return QDir::cleanPath(QDir(folder).absolutePath()); }

    std::mutex m_lock;
    // Held in memory only, guarded by m_lock. Entries that reach the file by another route are
    // noticed here only at the next load().
    QHash<QString, QList<Mark>> m_done;
};

} // namespace

QString rawValue(PublishManifest::Source source)
{
    return RawTextTable::rawValue(sourceTexts, source);
}

template <> std::optional<PublishManifest::Source> fromRaw<PublishManifest::Source>(QStringView text)
{
    return RawTextTable::fromRaw<PublishManifest::Source>(sourceTexts, text);
}

QString PublishManifest::fileName()
{
    return QStringLiteral("publish-manifest.json");
}

QString PublishManifest::entryKey(PublishStore store, TargetPlatform platform, const LocaleCode &locale)
{
    // removeEntries() and ClearedMarks::Mark::matches() read the platform and the locale by index,
    // as parts 1 and 2, so this order must stay.
    return rawValue(store) + QLatin1Char('|') + rawValue(platform) + QLatin1Char('|') + locale.rawValue;
}

bool PublishManifest::hasEntry(TargetPlatform platform, const QSet<LocaleCode> &locales) const
{
    for (const LocaleCode &locale : locales) {
        // The store is derived from the platform, so an entry filed under the other store is not
        // found. An empty set gives false.
        if (entries.contains(entryKey(publishStore(platform), platform, locale)))
            return true;
    }
    return false;
}

bool PublishManifest::hasEntry(const LocaleCode &locale, const QSet<TargetPlatform> &platforms) const
{
    for (const TargetPlatform platform : platforms) {
        if (entries.contains(entryKey(publishStore(platform), platform, locale)))
            return true;
    }
    return false;
}

qint64 PublishManifest::removeEntries(std::optional<TargetPlatform> platform, std::optional<LocaleCode> locale)
{
    const QString platformText = platform ? rawValue(*platform) : QString();
    // Keys are collected first and removed afterwards, since removing from the map inside the loop
    // would invalidate its iterator.
    QStringList matching;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (parts.size() != 3)
            continue;
        if (platform && parts.at(1) != platformText)
            continue;
        if (locale && parts.at(2) != locale->rawValue)
            continue;
        matching.append(it.key());
    }
    for (const QString &key : matching)
        entries.remove(key);
    return matching.size();
}

PublishManifest PublishManifest::load(const QString &projectFolder)
{
    QFile file(QDir(projectFolder).filePath(fileName()));
    // With no file there are no entries to contradict the remembered marks, so they are left
    // alone.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    PublishManifest manifest = decodePublishManifest(file.readAll()).value_or(PublishManifest {});
    ClearedMarks::shared().seen(projectFolder, manifest);
    return manifest;
}

void PublishManifest::save(const PublishManifest &manifest, const QString &projectFolder)
{
    if (!QDir().mkpath(projectFolder))
        throw MediaFileError(QStringLiteral("Couldn't create the project folder %1").arg(projectFolder),
            QStringLiteral("Couldn't create the project's folder."), projectFolder);
    const QString path = QDir(projectFolder).filePath(fileName());
    const QString couldNot = QStringLiteral("Couldn't write \u201C%1\u201D.").arg(fileName());
    // QSaveFile writes to a temporary file, so the previous manifest stays in place until the
    // commit, and a throw before it leaves that one untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw MediaFileError(QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()), couldNot, path);
    file.write(encodePublishManifest(manifest));
    if (!commitWhole(file))
        throw MediaFileError(QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()), couldNot, path);
    // Only after the commit: when saving throws, the new entries are not on disk and the
    // remembered marks still hold.
    ClearedMarks::shared().seen(projectFolder, manifest);
}

qint64 PublishManifest::mark(
    const QString &projectFolder, std::optional<TargetPlatform> platform, std::optional<LocaleCode> locale)
{
    const ClearedMarks::Mark mark {platform, locale};
    // The second of two equal marks ends here with 0, without touching the disk.
    if (ClearedMarks::shared().covers(projectFolder, mark))
        return 0;
    PublishManifest manifest = load(projectFolder);
    const qint64 removed = manifest.removeEntries(platform, std::move(locale));
    // A damaged file loads as empty, so nothing matches and it is not overwritten here.
    if (removed > 0) {
        try {
            save(manifest, projectFolder);
        } catch (const MediaFileError &) {
            // Advisory record: the devices simply keep showing as sent until the next save.
            return removed;
        }
    }
    // Also reached when nothing matched, which spares the next equal mark the read. A failed save
    // returns earlier, so the next mark reads the file and tries again.
    ClearedMarks::shared().add(projectFolder, mark);
    return removed;
}

QByteArray encodePublishManifest(const PublishManifest &manifest)
{
    QJsonObject entries;
    for (auto it = manifest.entries.cbegin(); it != manifest.entries.cend(); ++it) {
        QJsonObject entry;
        entry.insert(QStringLiteral("uploadedAt"), dateText(it->uploadedAt));
        entry.insert(QStringLiteral("screenshotCount"), it->screenshotCount);
        entry.insert(QStringLiteral("source"), rawValue(it->source));
        entries.insert(it.key(), entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("version"), manifest.version);
    root.insert(QStringLiteral("entries"), entries);
    JsonWriter::Options options;
    options.pretty = true;
    options.escapeSlashes = true;
    return JsonWriter::write(root, options);
}

std::optional<PublishManifest> decodePublishManifest(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const auto version = parseInteger(root.value(QStringLiteral("version")));
    const QJsonValue entriesJson = root.value(QStringLiteral("entries"));
    if (!version || !entriesJson.isObject())
        return std::nullopt;

    PublishManifest manifest;
    manifest.version = *version;
    const QJsonObject entries = entriesJson.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        // One bad entry refuses the whole manifest instead of being skipped.
        if (!it->isObject())
            return std::nullopt;
        const QJsonObject entry = it->toObject();
        const auto uploadedAt = parseDate(entry.value(QStringLiteral("uploadedAt")));
        const auto count = parseInteger(entry.value(QStringLiteral("screenshotCount")));
        const QJsonValue sourceJson = entry.value(QStringLiteral("source"));
        const auto source
            = sourceJson.isString() ? fromRaw<PublishManifest::Source>(sourceJson.toString()) : std::nullopt;
        if (!uploadedAt || !count || !source)
            return std::nullopt;
        // The key is taken as it stands. One that does not have three parts survives loading and
        // saving, and removeEntries() passes over it.
        manifest.entries.insert(it.key(), PublishManifest::Entry {*uploadedAt, *count, *source});
    }
    return manifest;
}
