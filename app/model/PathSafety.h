#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The one gate between outside text and file paths. Locale codes, stored relative paths and
// imported file names become path components only through these functions, so no text from a
// project file, a store or the user can reach outside the folder it is joined to.
namespace PathSafety {

// A single path component: not empty, not "." or "..", no separator, no NUL or control
// character, no leading dot (no hidden files), at most 255 UTF-8 bytes.
std::optional<QString> component(QStringView text);

// A locale code used as a folder name: ASCII letters, digits and "-" only, 1 to 35 characters.
std::optional<QString> localeComponent(QStringView code);

// A stored relative path ("screenshots/source/iphone/en-US/1.png"): every segment a valid
// component; refuses absolute paths, empty segments and backslashes.
std::optional<QString> relativePath(QStringView path);

// A file name from outside (an import): the base name is cleaned (separators, control
// characters and leading dots removed, whitespace collapsed; "file" when nothing is left) and
// the extension, compared lower-cased, must be in the allow-list. Returns base "." extension,
// with the extension lower-cased.
std::optional<QString> importedFileName(QStringView name, const QStringList &allowedExtensions);

// Joins a checked component or relative path to a folder; nothing when the text is refused.
std::optional<QString> join(const QDir &folder, QStringView relative);

} // namespace PathSafety
