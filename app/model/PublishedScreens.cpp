/*
 * Keeps a record on disk of the screenshots last sent for a store, slot and locale: numbered PNG
 * thumbnails beside a shots.json with ids and checksums. record() replaces the whole folder and
 * read() returns only the JSON part; both find the folder through slotFolder(), which refuses
 * names unfit for a path. Failures are not reported: record() skips what it cannot write, and
 * read() returns nothing.
 */
#include "app/model/PublishedScreens.h"

#include "app/model/SaveFile.h"

#include "app/model/JsonInteger.h"
#include "app/model/JsonWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace PublishedScreens {

namespace {

// The slot becomes part of a folder name, so only ASCII letters, digits, "_" and "-" pass. Slashes
// and dots are refused, which rules out "..", and so is an empty text.
bool isSafeSegment(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Returning without a commit discards the temporary file, so a short write never replaces the
    // target.
    if (file.write(bytes) != bytes.size())
        return false;
    return commitWhole(file);
}

} // namespace

QString folderName()
{
    return QStringLiteral("published-screens");
}

QString thumbnailFileName(int position)
{
    // Two digits at least: 3 gives "03.png", 100 gives "100.png".
    return QString::asprintf("%02d.png", position);
}

std::optional<QString> slotFolder(
    const QString &projectFolder, PublishStore store, const QString &slot, const LocaleCode &locale)
{
    const auto localePart = locale.pathComponent();
    if (!localePart || !isSafeSegment(slot))
        return std::nullopt;
    return QDir(projectFolder)
        .filePath(folderName() + QLatin1Char('/') + rawValue(store) + QLatin1Char('-') + slot + QLatin1Char('-')
            + *localePart);
}

bool hasRecords(const QString &projectFolder)
{
    const QDir folder(QDir(projectFolder).filePath(folderName()));
    // Anything inside counts, hidden entries too, whether or not it is a readable record. A
    // missing folder lists as empty and gives false.
    return !folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

void record(const QString &projectFolder, PublishStore store, const QString &slot, const LocaleCode &locale,
    const QList<Shot> &shots, const QList<std::optional<ScreenThumbnail>> &thumbnails)
{
    const std::optional<QString> folder = slotFolder(projectFolder, store, slot, locale);
    if (!folder)
        return;
    // Clears the old record first. Otherwise going from five shots to three would leave 04.png and
    // 05.png behind.
    QDir(*folder).removeRecursively();
    QDir().mkpath(*folder);
    for (qsizetype i = 0; i < shots.size() && i < thumbnails.size(); ++i) {
        // A missing thumbnail leaves a gap and the rest keep their numbers: the shot at index 2 is
        // 03.png even when 02.png was not written.
        if (!thumbnails[i])
            continue;
        const std::optional<QImage> image = thumbnails[i]->makeImage();
        if (!image)
            continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // RGB888 has no alpha channel, so the stored thumbnails are opaque.
        if (!writer.write(image->convertToFormat(QImage::Format_RGB888)))
            continue;
        writeAtomically(QDir(*folder).filePath(thumbnailFileName(int(i) + 1)), png);
    }
    File file;
    file.sentAt = QDateTime::currentDateTimeUtc();
    file.shots = shots;
    // Written last, and it lists all shots, also those without a thumbnail. If recording stops
    // before this point, read() finds no shots.json and reports no record.
    writeAtomically(QDir(*folder).filePath(QStringLiteral("shots.json")), encodeFile(file));
}

std::optional<File> read(const QString &projectFolder, PublishStore store, const QString &slot,
    const LocaleCode &locale)
{
    const std::optional<QString> folder = slotFolder(projectFolder, store, slot, locale);
    if (!folder)
        return std::nullopt;
    QFile file(QDir(*folder).filePath(QStringLiteral("shots.json")));
    // A record is a few hundred bytes; anything far larger is not ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
        return std::nullopt;
    return decodeFile(file.readAll());
}

QByteArray encodeFile(const File &file)
{
    QJsonArray shots;
    for (const Shot &shot : file.shots)
        shots.append(QJsonObject {{QStringLiteral("checksum"), shot.checksum}, {QStringLiteral("remoteID"), shot.remoteID}});
    QJsonObject root;
    root.insert(QStringLiteral("version"), file.version);
    // Whole seconds only, so a time read back can be up to a second earlier than the one recorded.
    root.insert(QStringLiteral("sentAt"),
        file.sentAt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z'));
    root.insert(QStringLiteral("shots"), shots);
    JsonWriter::Options options;
    options.pretty = true;
    options.escapeSlashes = true;
    return JsonWriter::write(root, options);
}

std::optional<File> decodeFile(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    const QJsonValue sentAt = root.value(QStringLiteral("sentAt"));
    const QJsonValue shots = root.value(QStringLiteral("shots"));
    if (!version.isDouble() || !sentAt.isString() || !shots.isArray())
        return std::nullopt;
    const auto number = JsonInteger::read(version);
    if (!number)
        return std::nullopt;
    File file;
    file.version = *number;
    // Looser than the manifest's date check: a text without a zone is accepted as local time.
    // encodeFile() writes a Z, so its own output comes back as UTC.
    file.sentAt = QDateTime::fromString(sentAt.toString(), Qt::ISODate);
    if (!file.sentAt.isValid())
        return std::nullopt;
    for (const QJsonValue &value : shots.toArray()) {
        // toObject() on anything but an object gives an empty one, so a stray number or text in
        // the array fails the string check below and refuses the whole file.
        const QJsonValue checksum = value.toObject().value(QStringLiteral("checksum"));
        const QJsonValue remoteID = value.toObject().value(QStringLiteral("remoteID"));
        if (!checksum.isString() || !remoteID.isString())
            return std::nullopt;
        // The id comes first. Both members are strings, so a wrong order would still compile.
        file.shots.append(Shot {remoteID.toString(), checksum.toString()});
    }
    return file;
}

} // namespace PublishedScreens
