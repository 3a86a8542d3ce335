#pragma once

#include "app/core/BrevanoError.h"
#include "app/model/CreativePlacement.h"
#include "app/model/LocaleCode.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class Project;

// The App Store header and search-results pictures a project holds, as files
// creative-assets/<locale>/header.png and search.png in the project folder, and the rule that
// decides per placement and language whether a picture or a drawn line applies (falling back to
// the project's default language). Main thread; every operation touches only the addressed files.
namespace CreativeAssetStore {

// Where a slot's image comes from: a picture file, or a line the creative art is drawn with.
struct Source
{
    enum class Kind { file, drawn };
    Kind kind = Kind::file;
    QString value; // the file path, or the line

    static Source file(QString path) { return {Kind::file, std::move(path)}; }
    static Source drawn(QString line) { return {Kind::drawn, std::move(line)}; }
    friend bool operator==(const Source &, const Source &) = default;
};

struct Resolved
{
    Source source;
    bool inherited = false; // the answer comes from the default language
};

// A chosen picture could not be decoded, scaled or encoded.
class ImportError : public BrevanoError
{
public:
    ImportError();
};

// A slot's file could not be read, written or its folder made. The text names the file only.
class FileError : public BrevanoError
{
public:
    using BrevanoError::BrevanoError;
};

// "header.png" or "search.png".
QString fileName(CreativePlacement placement);
// The slot's picture path (whether or not it exists); none for a locale that is no safe folder name.
std::optional<QString> filePath(const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale);

std::optional<Resolved> source(
    const Project &project, const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale);

// The stored pixel size of a picture file, read from its headers; none when unreadable.
std::optional<QSize> pixelSize(const QString &path);

// The image scaled to cover exactly width × height (aspect kept, centred, overflow cut off); the
// same image when it already has that size; none when no bitmap can be made.
std::optional<QImage> resized(const QImage &image, int width, int height);

// Stores PNG bytes as the slot's picture, atomically. Throws FileError.
void write(const QByteArray &png, const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale);
// Removes the slot's picture; never fails.
void remove(const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale);
// Copies the placement's picture to the other placement of the language; nothing when there is
// none. Throws FileError.
void copyToOtherPlacement(const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale);
// Whether the project has any creative line or any creative picture in its languages.
bool hasFiles(const Project &project, const QString &projectFolder);

} // namespace CreativeAssetStore
