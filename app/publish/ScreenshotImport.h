#pragma once

#include "app/model/DeviceSlot.h"
#include "app/model/LocaleCode.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Project;

// Bringing pictures and videos into a project's media folders under their fixed names, and the
// project's own icon and feature graphics. Listing the folders is MediaFiles (model). Every
// operation takes the project folder (ProfileStore::projectFolder); the ones that change the
// project run on the main thread. New files are written beside their target and renamed over
// it, so a failure keeps the user's older file.
namespace ScreenshotImport {

// The text given to `onError` for a picture that is not PNG, JPEG or HEIC.
QString unsupportedScreenshotMessage();

// Conforms the picture to the slot's size (turned to the picture's orientation, which the
// project takes on for platforms other than Watch and Vision Pro) and stores it as
// "NN-screen.png" of the screen, replacing the screen's earlier picture; drops the manifest
// entries of the slot's platform and the locale. On failure the message for the user goes to
// `onError` and the result is false.
bool importScreenshots(const QString &picture, Project &project, const QString &projectFolder, const DeviceSlot &slot,
    const LocaleCode &locale, int screen, const std::function<void(const QString &)> &onError);

// The same with the decoding, scaling and writing on the thread pool; the project is read and
// changed on the calling (main) thread only.
QCoro::Task<bool> importScreenshotsInBackground(QString picture, std::shared_ptr<Project> project,
    QString projectFolder, DeviceSlot slot, LocaleCode locale, int screen, std::function<void(const QString &)> onError);

// Copies store downloads after the highest screen present, as "NN-<cleaned name>.<ext>"; returns
// the new files in order. Throws ProjectMediaError (files copied before stay).
QStringList saveDownloadedScreenshots(
    const QStringList &downloads, const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale);

// Copies videos after the highest preview present, as "NN-preview.<ext>"; returns the new files.
// Throws ProjectMediaError (files copied before stay).
QStringList importPreviews(
    const QStringList &videos, const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale);

// Puts `newFile` in place of `oldFile` under the old name with the new extension (02-preview.mp4
// replaced by a .mov becomes 02-preview.mov); the old file goes only once the new one is there.
// Returns the new path. Throws ProjectMediaError.
QString replaceMediaFile(const QString &oldFile, const QString &newFile);
// Throws ProjectMediaError.
void removeMediaFile(const QString &file);

// feature-graphic/<locale>/feature.<ext>: the first png, jpg or jpeg file there, or nothing.
std::optional<QString> featureGraphicURL(const QString &projectFolder, const LocaleCode &locale);
void removeFeatureGraphic(const QString &projectFolder, const LocaleCode &locale);
// Copies the picture as it is (PNG or JPEG) to "feature.<ext>" and then removes the others.
// Throws ProjectMediaError.
void importFeatureGraphic(const QString &picture, const QString &projectFolder, const LocaleCode &locale);

// The project's icon file when its stored path names an existing file inside the folder.
std::optional<QString> projectIconURL(const Project &project, const QString &projectFolder);
// Deletes the icon file (failures ignored), clears the path and sets `updatedAt`.
void removeProjectIcon(
    Project &project, const QString &projectFolder, const QDateTime &now = QDateTime::currentDateTimeUtc());
// Squares the picture at 1024, flattens it over black and stores it as "icon.png"; then other
// "icon.*" files go and the project points at it. Throws PlayIconStore::ImportError before
// anything changes, or ProjectMediaError.
void setProjectIcon(const QString &picture, Project &project, const QString &projectFolder,
    const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace ScreenshotImport
