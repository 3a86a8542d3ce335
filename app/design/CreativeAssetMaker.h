#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/design/CreativeArt.h"
#include "app/model/CreativePlacement.h"
#include "app/model/DeviceSlot.h"
#include "app/model/LocaleCode.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>

class Project;

// The App Store header (3840 × 1646) and search-results (3840 × 2560) images of a project: drawn
// from its own screenshots in device frames, its style, icon and short name, and one line per
// placement and language. Main thread; the drawing itself is CreativeArt.
namespace CreativeAssetMaker {

using Device = CreativeDevice;
using Art = CreativeArtInput;

class MakeError : public BrevanoError
{
public:
    enum class Kind { responseShape, noScreenshots, renderFailed };
    explicit MakeError(Kind kind, QString excerpt = {});
    Kind kind() const { return m_kind; }
    // The start of the AI's reply (or a reason word) for responseShape.
    const QString &excerpt() const { return m_excerpt; }

private:
    Kind m_kind;
    QString m_excerpt;
};

// The canvas of a placement, in pixels.
QSize canvasSize(CreativePlacement placement);

// The source screenshots of a slot for a locale (screen by screen, the default locale's where the
// locale has none), screens 1 to 10, at most `limit`.
QStringList shotURLs(const Project &project, const QString &projectFolder, const DeviceSlot &slot,
    const LocaleCode &locale, int limit);
// How much visible detail an image has, 0 to just under 1 (on a 48 × 96 grey thumbnail).
double detailScore(const QImage &image);
// The images with at least half the median detail, at most three, in order.
QList<QImage> pickShots(const QList<QImage> &images);
std::optional<Device> deviceFor(
    const std::optional<DeviceSlot> &slot, const Project &project, const QString &projectFolder, const LocaleCode &locale);
std::optional<QImage> iconImage(const Project &project, const QString &projectFolder);
// The name before a subtitle-like tail (" - ", " – ", " — ", ": ", " | ").
QString shortName(const QString &name);

// The art of a locale, from the given slots or the project's own; none without usable phone or
// iPad screenshots.
std::optional<Art> art(const Project &project, const QString &projectFolder, const LocaleCode &locale,
    const std::optional<QList<DeviceSlot>> &slots = std::nullopt);
// Whether drawn images can be offered: a phone or iPad screenshot exists (files are not loaded).
bool canMakeArt(const Project &project, const QString &projectFolder, const QList<DeviceSlot> &slots);
// Opaque PNG bytes of the art at the placement's canvas size; the same inputs give the same
// bytes. Thread-safe (plain values only). Throws MakeError renderFailed.
QByteArray renderPNG(const Art &art, CreativePlacement placement, const QString &line);

// Writes drawn bytes where make and the publish run keep them: the user's private temporary
// folder, "creative-<PROJECT ID>", the locale, then "header.png" or "search.png"; atomically.
// Throws MakeError renderFailed for a locale that is no folder name, or the file error.
QString writeDrawn(const QUuid &projectID, const LocaleCode &locale, CreativePlacement placement, const QByteArray &png);

// The placement's image for a locale: the stored picture as it is, else the line drawn and
// written by writeDrawn; none when the project has neither (also not in its default language).
// Throws MakeError or the file error.
std::optional<QString> make(
    const Project &project, const QString &projectFolder, const LocaleCode &locale, CreativePlacement placement);

// The line of each placement.
struct Copy
{
    QString header;
    QString search;
    friend bool operator==(const Copy &, const Copy &) = default;
};

struct Approved
{
    LocaleCode locale;
    Copy copy;
};

const QString &copySystemPrompt();
QString approvedNote(const Approved &approved);
QString copyUserPrompt(const Project &project, const QList<LocaleCode> &locales, const std::optional<Approved> &approved);
// The lines per requested locale found in a reply. Throws MakeError responseShape (with the
// reply's first 200 characters) when the reply holds no JSON object.
QMap<LocaleCode, Copy> parseCopy(const QString &reply, const QList<LocaleCode> &locales);
// Asks AI for the lines of the requested locales (three attempts, pausing 0.6 s and 1.2 s);
// returns the locales the reply covered, never none. Throws MakeError responseShape, the AI
// router's errors, or Cancelled. Main thread; the project is read before the call returns.
QCoro::Task<QMap<LocaleCode, Copy>> writeCopy(const Project &project, const QList<LocaleCode> &locales,
    const std::optional<Approved> &approved, std::shared_ptr<CancelToken> cancel = nullptr,
    std::shared_ptr<Clock> clock = nullptr);

} // namespace CreativeAssetMaker
