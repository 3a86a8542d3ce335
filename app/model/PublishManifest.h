#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/PublishStore.h"
#include "app/model/TargetPlatform.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

// What was last sent to which store, platform and locale ("publish-manifest.json" in the project
// folder). Advisory: nothing is uploaded or skipped because of it. Edits that change what a
// combination's screenshots would show drop its entries, so the publish sheet shows them as not
// sent again. A missing or damaged file just means nothing is recorded yet.
struct PublishManifest
{
    enum class Source {
        upload, // a store run sent the combination
        manual, // the user marked it as already uploaded
    };

    struct Entry
    {
        QDateTime uploadedAt; // UTC, whole seconds once stored
        qint64 screenshotCount = 0;
        Source source = Source::upload;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    qint64 version = 1; // kept as read, never checked
    QMap<QString, Entry> entries; // keyed by entryKey

    friend bool operator==(const PublishManifest &, const PublishManifest &) = default;

    static QString fileName(); // "publish-manifest.json"

    // "asc|iphoneDuo|de-DE": the store's, the platform's and the locale's raw texts.
    static QString entryKey(PublishStore store, TargetPlatform platform, const LocaleCode &locale);

    // Whether the platform (with its own store) has an entry for any of the locales.
    bool hasEntry(TargetPlatform platform, const QSet<LocaleCode> &locales) const;
    // Whether the locale has an entry for any of the platforms (each with its own store).
    bool hasEntry(const LocaleCode &locale, const QSet<TargetPlatform> &platforms) const;

    // Drops every entry whose key has exactly three non-empty "|"-separated parts matching the
    // platform (any when absent) and the locale (any when absent); other keys stay. Returns how
    // many were dropped; does not save.
    qint64 removeEntries(std::optional<TargetPlatform> platform, std::optional<LocaleCode> locale);

    // The manifest in the project folder; a fresh one (version 1, no entries) when the file is
    // missing, unreadable or does not decode.
    static PublishManifest load(const QString &projectFolder);
    // Writes the manifest atomically, creating the project folder first. Throws MediaFileError.
    static void save(const PublishManifest &manifest, const QString &projectFolder);
    // Loads, drops the matching entries and saves only when something was dropped; a failed
    // save is ignored (the record is advisory). Returns how many entries were dropped.
    static qint64 mark(
        const QString &projectFolder, std::optional<TargetPlatform> platform, std::optional<LocaleCode> locale);
};

QString rawValue(PublishManifest::Source source);
template <> std::optional<PublishManifest::Source> fromRaw<PublishManifest::Source>(QStringView text);

// The file's bytes: pretty-printed, members sorted, dates as "yyyy-MM-ddTHH:mm:ssZ".
QByteArray encodePublishManifest(const PublishManifest &manifest);
// Reads any JSON layout. Nothing when a required member is missing or of the wrong type, or a
// date is not an internet date-time with whole seconds and a zone.
std::optional<PublishManifest> decodePublishManifest(const QByteArray &bytes);
