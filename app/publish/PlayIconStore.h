#pragma once

#include "app/core/BrevanoError.h"

#include <QString>
#include <optional>

// The Google Play icon of a project: play-icon/icon.png (512 × 512 PNG with alpha) and the empty
// marker play-icon/from-logo when it was made from the project icon. Every operation takes the
// project folder (ProfileStore::projectFolder).
namespace PlayIconStore {

// A picture that cannot be decoded, squared or encoded: "That file couldn't be read as an image.
// Try a PNG or JPEG."

class ImportError : public BrevanoError
{
public:
    ImportError();
};

// The first png, jpg or jpeg file of play-icon, or nothing.
std::optional<QString> iconURL(const QString &projectFolder);
// Whether the icon there was made from the project icon (false without an icon).
bool isFromLogo(const QString &projectFolder);
// Deletes everything in play-icon; failures are ignored.
void remove(const QString &projectFolder);
// Squares the picture at 512 and stores it; the marker goes. Throws ImportError before anything
// changes, or ProjectMediaError; an older icon stays until the new one is in place.
void importIcon(const QString &picture, const QString &projectFolder);
// As importIcon, then writes the marker (a failure to write it is ignored).
void importFromLogo(const QString &picture, const QString &projectFolder);

} // namespace PlayIconStore
