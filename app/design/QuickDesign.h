#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/design/QuickStyle.h"
#include "app/model/DeviceSlot.h"
#include "app/model/LocaleCode.h"
#include "app/model/TemplateOverrides.h"

#include <QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Project;

// The Quick Design engine: everything the Quick Design card asks of a project's files, styles and
// AI services when it styles a whole screenshot set at once. Finding and filing dropped
// screenshots, the one shared style (chosen by AI, changed from the user's words, or a quick look
// and palette) written onto every screen of every device, a headline for every screen, and the
// snapshot that undoes the last AI run. Stateless; main thread. The project folder is the active
// profile's (ProfileStore::projectFolder).
namespace QuickDesign {

// One staged screenshot to file: the image, the device row and the 1-based screen.
struct Placement
{
    QString file;
    TargetPlatform device = TargetPlatform::ios;
    int screen = 1;
};

// Stores `file` as the source screenshot of `screen` on `slot` in `locale`; false (after telling
// the user why) when it could not. The card passes the media files' import.
using Importer = std::function<bool(const QString &file, const DeviceSlot &slot, const LocaleCode &locale, int screen)>;

// An AI answer to a restyle that holds nothing the style can use.
class ReplyError : public BrevanoError
{
public:
    ReplyError();
};

// --- Files and placement ---

// "png", "jpg", "jpeg", "heic"; compared lower-cased.
const QStringList &imageExtensions();
// The image files among dropped items, in their order; a folder contributes the images inside it
// (recursively, hidden entries skipped) sorted by path the way a file browser sorts names
// ("Shot 2" before "Shot 10"). Each picture comes once, where it is first named: a folder and a
// file inside it, the same file twice or under another spelling or link give one entry. Never fails.
QStringList imageFiles(const QStringList &paths);
// The screen number a file name carries: the last run of one or two digits of the name without
// its extension. None for a UUID name, a name ending like a clock time ("10.42"), a last run of
// three or more digits, or no digits at all.
std::optional<int> screenNumber(const QString &fileName);
// The most screens the store of `platform` takes (App Store 10, Google Play 8).
int storeLimit(TargetPlatform platform);

// The screen's source screenshot on one slot: in the locale's folder, else the default locale's.
std::optional<QString> sourceShot(const Project &project, const DeviceSlot &slot, const LocaleCode &locale, int screen);
// The source screenshot on the first slot (in order) that has one.
std::optional<QString> firstSourceShot(
    const Project &project, const QList<DeviceSlot> &slots, const LocaleCode &locale, int screen);
// Screens 1 … max(count, 1) that have a source screenshot on some slot and are a marketing
// screen on none, ascending.
QList<int> designableScreens(const Project &project, const QList<DeviceSlot> &slots, const LocaleCode &locale, int count);

// Files each placement for its device and, when the set has no shot of the other phone family,
// as the iPhone / Android phone cross-copy. Screens below 1 or above a store's limit and devices
// without a slot are skipped; while `replacing`, a cross-copy never overwrites a shot of its
// device. Returns the screens that received a file, ascending, each once.
QList<int> place(const QList<Placement> &placements, const Project &project, const QList<DeviceSlot> &slots,
    const LocaleCode &locale, bool replacing, const Importer &import);

// --- Style exchange ---

// The five-line description of the current style AI restyles from.
QString styleBrief(const TemplateOverrides &style, const QuickStyle::Spec &spec);
// A number of the reply (JSON number or Boolean, or a text that reads in full as a number),
// clamped to lower … upper; none otherwise.
std::optional<double> styleNumber(const QString &key, const QJsonObject &reply, double lower, double upper);

// What a restyle reply does to a style and to the remembered quick style.
struct Restyle
{
    TemplateOverrides style;
    QuickStyle::Spec spec;
    bool usable = false; // at least one key of the reply was understood
};
// Applies the reply's keys to `current` (pure). `palettes` are those of the style's colour.
Restyle applyReply(const QJsonObject &reply, const TemplateOverrides &current, const QuickStyle::Spec &spec,
    const QList<QuickStyle::Palette> &palettes);

// The project's icon, or nothing without one or when it is not a readable image.
std::optional<QImage> iconImage(const Project &project);

// Writes `style` on every screen of the list for every platform of the slots, and as the project
// default.
void writeStyle(Project &project, const TemplateOverrides &style, const QList<DeviceSlot> &slots, const QList<int> &screens);

// Writes the quick look and palette (by id; nothing when either is unknown) onto every screen.
void applyLook(const QString &lookID, const QString &paletteID, const QList<QuickStyle::Palette> &palettes,
    Project &project, const QList<DeviceSlot> &slots, const QList<int> &screens);

// Restyles the set from the user's words; returns AI's note. Nothing is written before AI has
// answered; an answer with no usable key writes nothing and throws ReplyError. Throws the AI
// service's errors and Cancelled.
QCoro::Task<QString> refine(std::shared_ptr<Project> project, QList<DeviceSlot> slots, LocaleCode locale,
    QList<int> screens, QString instruction, std::shared_ptr<CancelToken> cancel = nullptr);

// --- Runs and snapshot ---

using Progress = std::function<void(const QString &text)>;

// "Writing headlines…" and "Writing headlines… N of M".
QString writingHeadlinesText();
QString writingHeadlinesText(qint64 handled, qint64 total);
QString choosingStyleText(); // "Choosing a style…"
QString changingStyleText(); // "Changing the style…"

// How many headline requests run at once.
inline constexpr int headlineBatch = 3;

// A headline and subtitle for every screen with a source screenshot, three requests at a time,
// batch after batch. A failed screen does not stop the others; the first failure is thrown once
// every batch has run. Cancellation is looked at before each batch.
QCoro::Task<void> writeHeadlines(std::shared_ptr<Project> project, QList<DeviceSlot> slots, LocaleCode locale,
    QList<int> screens, Progress progress, std::shared_ptr<CancelToken> cancel = nullptr,
    std::shared_ptr<Clock> clock = nullptr);

// The app's colour from its screenshots and icon, one look and palette picked by AI (avoiding
// `usedLooks`) written onto every screen and remembered; then, with `thenHeadlines`, the
// headline run. Returns (look id, palette id).
QCoro::Task<std::pair<QString, QString>> chooseStyle(std::shared_ptr<Project> project, QList<DeviceSlot> slots,
    LocaleCode locale, QList<int> screens, QSet<QString> usedLooks, bool thenHeadlines, Progress progress,
    std::shared_ptr<CancelToken> cancel = nullptr, std::shared_ptr<Clock> clock = nullptr);

// The quick style of a project without a remembered one: look "clean", palette "deep" and the
// colour of the screenshot (when it reads) and the icon.
QuickStyle::Spec defaultStyle(const std::optional<QString> &screenshot, const Project &project);

// The project's styles and texts as they were before an AI run.
struct Snapshot
{
    std::optional<QMap<QString, TemplateOverrides>> byDeviceScreen;
    std::optional<TemplateOverrides> projectDefault;
    std::optional<QMap<QString, QString>> headlines;
    std::optional<QMap<QString, QString>> subtitles;

    static Snapshot capture(const Project &project);
    // Writes the four properties back and empties the publish manifest's entries. Never fails.
    static void restore(const Snapshot &snapshot, Project &project);

    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

} // namespace QuickDesign
