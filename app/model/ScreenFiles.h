#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/ScreenshotSize.h"
#include "app/model/TargetPlatform.h"

#include <QList>
#include <QString>

// The file side of the screen operations: a screen's files are the entries of its source-
// screenshot and video folders whose names begin with its "%02d-" prefix. Nothing here reports
// an error: a folder that cannot be listed counts as empty, a file that cannot be moved or
// deleted stays where it is, and the operation goes on with the next one.
namespace ScreenFiles {

// A device slot's size and a locale: its screen folders are screenshots/source/<size id>/<locale>
// and videos/<size id>/<locale>.
struct FolderPair
{
    ScreenshotSize size;
    LocaleCode locale;

    friend bool operator==(const FolderPair &, const FolderPair &) = default;
};

// Every platform's size combined with every locale: what the screenshots tab passes.
QList<FolderPair> folderPairs(const QList<TargetPlatform> &platforms, const QList<LocaleCode> &locales);

// One renumbering: screen `from`'s files get the number `to`, replacing files of that name.
struct Move
{
    int from = 0;
    int to = 0;
};

// Applies the moves in order to every pair's source-screenshot folder, then its video folder.
// Each folder is read once; the result is the same as moving one screen at a time.
void moveScreenFiles(const QString &projectFolder, const QList<FolderPair> &pairs, const QList<Move> &moves);

// Deletes a screen's files from every pair's folders.
void deleteScreenFiles(const QString &projectFolder, int screen, const QList<FolderPair> &pairs);

// Deletes screen `screen`'s files and closes the gap: screen+1 becomes screen, and so on up to
// the count, which is the larger of `mapCount` and the highest screen among the pairs' source
// screenshots. Each folder is read once. Returns that count.
int deleteAndCloseGap(const QString &projectFolder, int screen, int mapCount, const QList<FolderPair> &pairs);

// Exchanges two screens' files (a -> 0, b -> a, 0 -> b) and drops every publish-manifest entry.
void swapScreenFiles(const QString &projectFolder, int a, int b, const QList<FolderPair> &pairs);

// Deletes the platform's device folder from screenshots/source, screenshots/rendered and videos.
void removePlatformFolders(const QString &projectFolder, TargetPlatform platform);

} // namespace ScreenFiles
