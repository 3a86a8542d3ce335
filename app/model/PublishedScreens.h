#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/PublishStore.h"
#include "app/model/ScreenThumbnail.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The record of the screenshots last sent to each store slot: in the project folder,
// "published-screens/<store>-<slot>-<locale>/" holds "shots.json" (the store identifiers and
// checksums in the slot's final order) and a thumbnail "%02d.png" per recorded position. The
// next only-what-changed publish reads it to tell which live screenshots are still the ones sent.
namespace PublishedScreens {

// One screenshot as sent: the store's identifier and its checksum (empty when a kept live
// screenshot had none).
struct Shot
{
    QString remoteID;
    QString checksum;

    friend bool operator==(const Shot &, const Shot &) = default;
};

// The content of "shots.json".
struct File
{
    qint64 version = 1;
    QDateTime sentAt;
    QList<Shot> shots;

    friend bool operator==(const File &, const File &) = default;
};

QString folderName(); // "published-screens"

// The slot's record folder; none when the slot or locale is no safe folder name.
std::optional<QString> slotFolder(
    const QString &projectFolder, PublishStore store, const QString &slot, const LocaleCode &locale);

// Whether "published-screens" lists any entry at all.
bool hasRecords(const QString &projectFolder);

// Replaces the slot's record whole: a thumbnail PNG for every position below the number of
// shots that has one, then "shots.json" sent now. Every file error is skipped silently.
void record(const QString &projectFolder, PublishStore store, const QString &slot, const LocaleCode &locale,
    const QList<Shot> &shots, const QList<std::optional<ScreenThumbnail>> &thumbnails);

// The slot's "shots.json"; none when it is missing or does not decode.
std::optional<File> read(const QString &projectFolder, PublishStore store, const QString &slot,
    const LocaleCode &locale);

// "%02d.png" of the 1-based position.
QString thumbnailFileName(int position);

// Byte-exact file text: sorted keys, pretty-printed, "/" escaped, dates "yyyy-MM-ddTHH:mm:ssZ".
QByteArray encodeFile(const File &file);
std::optional<File> decodeFile(const QByteArray &bytes);

} // namespace PublishedScreens
