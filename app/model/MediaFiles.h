#pragma once

#include "app/model/LocaleCode.h"

#include <QString>
#include <QStringList>
#include <optional>

// Reading a project's media folders: which files are screenshots or previews, which screen a file
// belongs to, and where a device's and locale's folders are. Every lookup is forgiving: a folder
// that is missing or cannot be read is empty, and a locale or device name that is not a safe
// folder name has no folder at all.
namespace MediaFiles {

// Extensions accepted, compared lower-cased.
const QStringList &screenshotExtensions(); // png, jpg, jpeg, heic
const QStringList &previewExtensions(); // mov, mp4, m4v
const QStringList &pictureExtensions(); // png, jpg, jpeg (feature graphics, Play icon)

// "%02d-": the prefix naming a screen's files (03- for 3, 100- for 100).
QString screenPrefix(int screen);
// The screen a screenshot file belongs to: the leading run of numeric characters read as a
// decimal number; nothing when the name does not start with one or it does not read.
std::optional<int> screenNumber(QStringView fileName);
// The number of a preview file: its first two characters read as a decimal number.
std::optional<int> previewNumber(QStringView fileName);

// The non-hidden entries of a folder whose lower-cased extension is in `extensions`, as full
// paths sorted by file name; empty when the folder is missing or unreadable.
QStringList list(const QString &folder, const QStringList &extensions);

// The first screenshot (by name) of the folder whose screen number is `screen`.
std::optional<QString> screenshotFile(const QString &folder, int screen);
// The highest screen number among the folder's screenshots; 0 when there is none.
int highestScreenNumber(const QString &folder);
// The same over a folder listing already read (entry names as entryNames gives them).
int highestScreenNumberAmong(const QStringList &names);

// screenshots/source/<device>/<locale> and videos/<device>/<locale> below the project folder;
// nothing when the device folder name or the locale is not a safe folder name.
std::optional<QString> sourceFolder(
    const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale);
std::optional<QString> videoFolder(const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale);

// The screenshots and previews of a device and locale, sorted by name.
QStringList sourceScreenshotFiles(const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale);
QStringList previewFiles(const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale);
int highestSourceScreenNumber(const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale);

// The same lookups for screens drawn again and again (the editor's canvas, its panels): a source
// folder's screenshot names are kept and read again only after a writer calls
// sourceFoldersChanged or the folder's own modification stamp moved (changes made outside the
// program), so a frame costs one stat of the folder instead of a listing; a folder changed in the
// last few seconds is listed every time. Any thread.
std::optional<QString> keptScreenshotFile(const QString &folder, int screen);
bool hasKeptScreenshots(const QString &folder);
// Called by everything that adds, removes or renames files in source folders (imports, screen
// moves and deletes), after the change: the kept listings are read again.
void sourceFoldersChanged();

// Every entry name of a folder, hidden ones included, in no order; empty when it cannot be read.
// Read straight from the directory: screen operations list hundreds of folders at a time.
QStringList entryNames(const QString &folder);

// A file's extension after the last dot, lower-cased; empty when there is none.
QString lowerExtension(QStringView fileName);

} // namespace MediaFiles
