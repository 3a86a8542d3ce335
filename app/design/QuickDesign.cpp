/*
 * Does the quick design work on a project: it sorts out which picture goes to which screen, has a
 * style chosen or changed by request, and has headlines written. The requests run as coroutines;
 * their replies are checked against known ids and number ranges before they reach the project.
 * chooseStyle() and refine() both store a QuickStyle spec under the project's id, and refine()
 * starts from the stored one. Styles are written per platform and screen and also as the project's
 * default. Snapshot takes the styles and texts beforehand so that a run can be undone.
 */
#include "app/design/QuickDesign.h"

#include "app/ai/HeadlineGenerator.h"
#include "app/ai/MarketingDirector.h"
#include "app/compose/SourceImage.h"
#include "app/core/PathIdentity.h"
#include "app/core/ProfileStore.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/model/PublishManifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <exception>

namespace QuickDesign {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("QuickDesign", text);
}

QString folderOf(const Project &project)
{
    return ProfileStore::projectFolder(project);
}

// Keeps the order of first appearance. Two slots of one platform count once, since styles are
// stored by platform and not by slot.
QList<TargetPlatform> distinctPlatforms(const QList<DeviceSlot> &slots)
{
    QList<TargetPlatform> platforms;
    for (const DeviceSlot &slot : slots) {
        if (!platforms.contains(slot.platform))
            platforms.append(slot.platform);
    }
    return platforms;
}

// No path and a file that cannot be opened both give nullopt; an empty file gives empty bytes.
std::optional<QByteArray> readBytes(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Only the id and the mood are offered. The id comes back in the reply and must then be found by
// findLook().
QList<MarketingDirector::Choice> lookChoices()
{
    QList<MarketingDirector::Choice> choices;
    for (const QuickStyle::Look &look : QuickStyle::looks())
        choices.append({look.id, look.mood});
    return choices;
}

QList<MarketingDirector::Choice> paletteChoices(const QList<QuickStyle::Palette> &palettes)
{
    QList<MarketingDirector::Choice> choices;
    for (const QuickStyle::Palette &palette : palettes)
        choices.append({palette.id, palette.mood});
    return choices;
}

const QuickStyle::Look *findLook(const QString &id)
{
    for (const QuickStyle::Look &look : QuickStyle::looks()) {
        if (look.id == id)
            return &look;
    }
    return nullptr;
}

// The pointer leads into the caller's list, so that list must outlive it and stay unchanged while
// it is used.
const QuickStyle::Palette *findPalette(const QList<QuickStyle::Palette> &palettes, const QString &id)
{
    for (const QuickStyle::Palette &palette : palettes) {
        if (palette.id == id)
            return &palette;
    }
    return nullptr;
}

// Shortest text that reads back as the same number, always with a fractional part.
QString decimal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 0.3 stays "0.3" and 0 becomes "0.0". A number in exponent form, infinity and NaN are left as
    // they are.
    if (!text.contains(u'.') && !text.contains(u'e') && std::isfinite(value))
        text += QStringLiteral(".0");
    return text;
}

// Cuts toward zero and does not round: 16.9 gives "16" and -3.7 gives "-3".
QString whole(double value)
{
    return QString::number(qint64(std::trunc(value)));
}

// A missing key and a value that is not a string both count as no answer, so the caller keeps its
// field.
template <typename T> std::optional<T> textCase(const QJsonObject &reply, const QString &key)
{
    const QJsonValue value = reply.value(key);
    if (!value.isString())
        return std::nullopt;
    return fromRaw<T>(value.toString());
}

std::optional<QString> text(const QJsonObject &reply, const QString &key)
{
    const QJsonValue value = reply.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The file browser's order: runs of digits compare by value, letters without regard to case
// ("Shot 2" before "Shot 10"), whatever the process's locale.
bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare by value: without leading zeros the longer run is the larger number.
            QStringView x = QStringView(a).sliced(i, ei - i), y = QStringView(b).sliced(j, ej - j);
            // One digit is kept, so "000" becomes "0" and not an empty run.
            while (x.size() > 1 && x.front() == u'0')
                x = x.sliced(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.sliced(1);
            // Comparing lengths and then digits avoids converting to a number, so a run of any
            // length works: "10" is longer than "9" and comes later, and "007" equals "7".
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int c = x.compare(y); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    // One name is the beginning of the other here, and the shorter goes first: "Shot" before "Shot
    // 2".
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b; // equal but for case or leading zeros: a stable, total order
}

} // namespace

// refine() throws this before it writes anything, which is what makes the promise in the text
// true.
ReplyError::ReplyError()
    : BrevanoError(tr("AI's answer couldn't be read, so nothing was changed. Try again, or say it another way."))
{
}

// --- Files and placement ---

const QStringList &imageExtensions()
{
    return MediaFiles::screenshotExtensions();
}

QStringList imageFiles(const QStringList &paths)
{
    QStringList result;
    // Goes by the extension alone; the content is not opened.
    const auto isImage = [](const QString &path) { return imageExtensions().contains(MediaFiles::lowerExtension(QFileInfo(path).fileName())); };
    // Each picture once, however often it is named: a folder together with files inside it, the
    // same file twice, another spelling of its path or a link to it.
    QSet<QString> seen;
    // Records the path as well as testing it, so it must be called just for entries that are about
    // to be added.
    const auto once = [&seen](const QString &path) {
        const QString identity = pathIdentity(path);
        if (seen.contains(identity))
            return false;
        seen.insert(identity);
        return true;
    };
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList found;
            QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString entry = it.next();
                if (isImage(entry))
                    found.append(entry);
            }
            // The iterator promises no order, so each folder is sorted by its full paths. The
            // paths passed in keep their own order among themselves.
            std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return naturalLess(a, b); });
            for (const QString &entry : found)
                if (once(entry))
                    result.append(entry);
        } else if (isImage(path) && once(path)) {
            result.append(path);
        }
    }
    return result;
}

// Takes the last run of digits as the screen: "2_home_07.png" gives 7. A run of more than two
// digits is no screen, so "IMG_1234.png" gives nullopt. The result can be 0, which place() turns
// away.
std::optional<int> screenNumber(const QString &fileName)
{
    const QString name = QFileInfo(fileName).completeBaseName();
    static const QRegularExpression uuid(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    static const QRegularExpression clock(QStringLiteral("\\d[.:]\\d{2}\\z"));
    // The digits at the end of an identifier or of a time say nothing about a screen: "Shot at
    // 10.22.31" ends in "2.31" and is refused, where the last run alone would have given 31.
    if (uuid.match(name).hasMatch() || clock.match(name).hasMatch())
        return std::nullopt;
    QString last, run;
    for (QChar c : name) {
        if (c >= u'0' && c <= u'9') {
            run.append(c);
        } else {
            if (!run.isEmpty())
                last = run;
            run.clear();
        }
    }
    // The loop saves a run when a non-digit follows it, so one that reaches the end of the name is
    // picked up here.
    if (!run.isEmpty())
        last = run;
    if (last.isEmpty() || last.size() > 2)
        return std::nullopt;
    return last.toInt();
}

int storeLimit(TargetPlatform platform)
{
    return StoreScreenLimit::of(platform);
}

std::optional<QString> sourceShot(const Project &project, const DeviceSlot &slot, const LocaleCode &locale, int screen)
{
    const QString folder = folderOf(project);
    const QString device = slot.orientedSize.id;
    // The wanted language comes first and the project's default second. A missing folder or a
    // missing file both lead on to the next language.
    for (const LocaleCode &language : {locale, project.defaultLocale()}) {
        if (const auto source = MediaFiles::sourceFolder(folder, device, language)) {
            if (auto file = MediaFiles::screenshotFile(*source, screen))
                return file;
        }
    }
    return std::nullopt;
}

// The order of the slots decides which device's picture stands for the screen.
std::optional<QString> firstSourceShot(
    const Project &project, const QList<DeviceSlot> &slots, const LocaleCode &locale, int screen)
{
    for (const DeviceSlot &slot : slots) {
        if (auto file = sourceShot(project, slot, locale, screen))
            return file;
    }
    return std::nullopt;
}

QList<int> designableScreens(const Project &project, const QList<DeviceSlot> &slots, const LocaleCode &locale, int count)
{
    QList<int> screens;
    // Screens count from 1, and screen 1 is looked at even when `count` is 0 or less.
    for (int screen = 1; screen <= std::max(count, 1); ++screen) {
        if (!firstSourceShot(project, slots, locale, screen))
            continue;
        // A poster on one of the platforms takes the screen out for all of them, because a style
        // is later written to every platform of the slots.
        const bool marketing = std::any_of(slots.begin(), slots.end(), [&](const DeviceSlot &slot) {
            return ProjectScreens::screenOverrides(project, slot.platform, screen).isMarketingRaw.value_or(false);
        });
        if (!marketing)
            screens.append(screen);
    }
    return screens;
}

QList<int> place(const QList<Placement> &placements, const Project &project, const QList<DeviceSlot> &slots,
    const LocaleCode &locale, bool replacing, const Importer &import)
{
    // Gathered before the loop so that the copying rule below does not depend on the order of the
    // placements.
    QList<TargetPlatform> named;
    for (const Placement &p : placements)
        named.append(p.device);
    QMap<TargetPlatform, DeviceSlot> slotOf;
    // If two slots share a platform, the later one is used.
    for (const DeviceSlot &slot : slots)
        slotOf.insert(slot.platform, slot);

    QList<int> placed;
    for (const Placement &p : placements) {
        QList<TargetPlatform> targets {p.device};
        // A picture for one phone platform also goes to the other, unless that one is named
        // somewhere in the batch. A lone iOS placement on screen 2 fills Android's screen 2 too;
        // with an Android placement anywhere in the list, iOS pictures stay on iOS.
        if (p.device == TargetPlatform::ios && !named.contains(TargetPlatform::android))
            targets.append(TargetPlatform::android);
        if (p.device == TargetPlatform::android && !named.contains(TargetPlatform::ios))
            targets.append(TargetPlatform::ios);
        for (TargetPlatform target : targets) {
            // Screen 0 or below would be a file no screen shows.
            if (p.screen < 1 || p.screen > storeLimit(target) || !slotOf.contains(target))
                continue;
            const DeviceSlot &slot = slotOf[target];
            // The copy gives way to a shot the other platform already has, including one found
            // through the default language. The device that was named goes on to the import.
            if (replacing && target != p.device && sourceShot(project, slot, locale, p.screen))
                continue;
            // The import stands first because && stops at the first false: with the operands
            // swapped, the second platform of a screen would not be imported once the number is in
            // the list.
            if (import(p.file, slot, locale, p.screen) && !placed.contains(p.screen))
                placed.append(p.screen);
        }
    }
    std::sort(placed.begin(), placed.end());
    return placed;
}

// --- Style exchange ---

QString styleBrief(const TemplateOverrides &style, const QuickStyle::Spec &spec)
{
    // An unset field is reported with a fallback, so the brief contains no gaps.
    const auto raw = [](const auto &field, const QString &fallback) { return field ? rawValue(*field) : fallback; };
    QStringList lines;
    // The brightness is fixed at 0.9 because the spec holds just hue and saturation.
    lines << QStringLiteral("look: %1, palette: %2, brand colour: %3")
                 .arg(spec.lookID, spec.paletteID, QuickStyle::hsbHex(spec.hue, spec.saturation, 0.9));
    // The names used from here on are the keys applyReply() reads back; renaming one here means
    // renaming it there.
    lines << QStringLiteral("font: %1, headlineSize: %2, position: %3")
                 .arg(raw(style.headlineFontRaw, QStringLiteral("system")), whole(style.headlinePreviewSizeRaw.value_or(16)),
                     raw(style.headlinePositionRaw, QStringLiteral("top")));
    lines << QStringLiteral("frame: %1, tilt: %2, tiltX: %3, rotation: %4")
                 .arg(raw(style.frameStyleRaw, QStringLiteral("black")), whole(style.frameTilt3DRaw.value_or(0)),
                     whole(style.frameTilt3DXRaw.value_or(0)), whole(style.frameRotationRaw.value_or(0)));
    lines << QStringLiteral("depth: %1, glow: %2, reflection: %3, vignette: %4")
                 .arg(decimal(style.frameDepthRaw.value_or(0.3)), decimal(style.frameGlowRaw.value_or(0.25)),
                     decimal(style.frameReflectionRaw.value_or(0)), decimal(style.vignetteRaw.value_or(0)));
    lines << QStringLiteral("gradient: %1").arg(raw(style.gradientDirectionRaw, QStringLiteral("topLeadingToBottomTrailing")));
    return lines.join(u'\n');
}

// Reads a number that may arrive as a number, a boolean or a string, and holds it to the range:
// "45" for a tilt of -30…30 gives 30. Anything else is nullopt, which leaves the field alone.
std::optional<double> styleNumber(const QString &key, const QJsonObject &reply, double lower, double upper)
{
    const QJsonValue value = reply.value(key);
    std::optional<double> number;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isBool()) {
        number = value.toBool() ? 1.0 : 0.0;
    } else if (value.isString()) {
        const QString text = value.toString();
        bool ok = false;
        const double read = text.toDouble(&ok);
        // A successful conversion means the text is not empty, so front() and back() are allowed.
        // Text with spaces around the number and words such as "inf" are refused.
        if (ok && !text.front().isSpace() && !text.back().isSpace() && std::isfinite(read))
            number = read;
    }
    if (!number || std::isnan(*number))
        return std::nullopt;
    return std::clamp(*number, lower, upper);
}

// Works on copies, so the caller can drop the result without a trace. The order matters: a look
// replaces the whole style, then colours are set, then single values, so that a font or tilt in
// the same reply wins over the look's own. `usable` becomes true as soon as one entry was
// understood.
Restyle applyReply(const QJsonObject &reply, const TemplateOverrides &current, const QuickStyle::Spec &spec,
    const QList<QuickStyle::Palette> &palettes)
{
    Restyle out {current, spec, false};
    TemplateOverrides &style = out.style;

    if (const auto id = text(reply, QStringLiteral("look")); id && findLook(*id)) {
        // The palette in use is preferred and the first one stands in for an unknown id. With no
        // palettes at all the look is passed over.
        const QuickStyle::Palette *palette = findPalette(palettes, spec.paletteID);
        if (!palette && !palettes.isEmpty())
            palette = &palettes.first();
        if (palette) {
            style = QuickStyle::overrides(*findLook(*id), *palette);
            // The colours of the set survive a change of look.
            style.backgroundPrimaryHex = current.backgroundPrimaryHex;
            style.backgroundSecondaryHex = current.backgroundSecondaryHex;
            style.headlineColorHex = current.headlineColorHex;
            style.subtitleColorHex = current.subtitleColorHex;
            style.frameGlowColorHex = current.frameGlowColorHex;
            out.spec.lookID = *id;
            out.usable = true;
        }
    }

    bool recolour = false;
    if (const auto hex = text(reply, QStringLiteral("color"))) {
        if (const auto colour = QuickStyle::hueAndSaturation(*hex)) {
            out.spec.hue = colour->hue;
            out.spec.saturation = colour->saturation;
            recolour = out.usable = true;
        }
    }
    if (const auto id = text(reply, QStringLiteral("palette")); id && findPalette(palettes, *id)) {
        out.spec.paletteID = *id;
        recolour = out.usable = true;
    }
    // Colour and palette work together here: a new colour keeps the palette id and changes its
    // tint, while a new palette id keeps the hue. The palettes are computed anew because those
    // passed in belong to the old hue.
    if (recolour) {
        const QList<QuickStyle::Palette> fresh = QuickStyle::palettes(out.spec.hue, out.spec.saturation);
        // If the id is not among the new palettes, the colours of the style stay as they are.
        if (const QuickStyle::Palette *palette = findPalette(fresh, out.spec.paletteID)) {
            style.backgroundModeRaw = BackgroundMode::gradient;
            style.backgroundPrimaryHex = palette->backgroundTopHex;
            style.backgroundSecondaryHex = palette->backgroundBottomHex;
            style.headlineColorHex = palette->textHex;
            style.subtitleColorHex = palette->textHex;
            style.frameGlowColorHex = palette->glowHex;
        }
    }

    const auto setCase = [&](auto &field, const QString &key) {
        using T = typename std::remove_reference_t<decltype(field)>::value_type;
        // A name that is not a known case leaves both the field and `usable` untouched.
        if (const auto value = textCase<T>(reply, key)) {
            field = *value;
            out.usable = true;
        }
    };
    const auto setNumber = [&](std::optional<double> &field, const QString &key, double lower, double upper) {
        if (const auto value = styleNumber(key, reply, lower, upper)) {
            field = *value;
            out.usable = true;
        }
    };
    // These ranges cap what a reply can do: a headline size of 40 becomes 28 and a reflection of 1
    // becomes 0.6.
    setCase(style.headlineFontRaw, QStringLiteral("font"));
    setNumber(style.headlinePreviewSizeRaw, QStringLiteral("headlineSize"), 10, 28);
    setCase(style.headlinePositionRaw, QStringLiteral("position"));
    setCase(style.frameStyleRaw, QStringLiteral("frame"));
    setNumber(style.frameTilt3DRaw, QStringLiteral("tilt"), -30, 30);
    setNumber(style.frameTilt3DXRaw, QStringLiteral("tiltX"), -20, 20);
    setNumber(style.frameRotationRaw, QStringLiteral("rotation"), -20, 20);
    setNumber(style.frameDepthRaw, QStringLiteral("depth"), 0, 1);
    setNumber(style.frameGlowRaw, QStringLiteral("glow"), 0, 1);
    setNumber(style.frameReflectionRaw, QStringLiteral("reflection"), 0, 0.6);
    setNumber(style.vignetteRaw, QStringLiteral("vignette"), 0, 0.6);
    setCase(style.gradientDirectionRaw, QStringLiteral("gradient"));
    return out;
}

// A missing icon and one that cannot be read both give nullopt, so callers never see a null image.
std::optional<QImage> iconImage(const Project &project)
{
    const auto path = project.iconFilePath(folderOf(project));
    if (!path)
        return std::nullopt;
    QImage image = SourceImage::read(*path);
    if (image.isNull())
        return std::nullopt;
    return image;
}

void writeStyle(Project &project, const TemplateOverrides &style, const QList<DeviceSlot> &slots, const QList<int> &screens)
{
    const QString folder = folderOf(project);
    const QList<TargetPlatform> platforms = distinctPlatforms(slots);
    for (int screen : screens) {
        for (TargetPlatform platform : platforms)
            ProjectScreens::setScreenOverrides(project, folder, style, platform, screen);
    }
    // The default is set as well, even when `screens` is empty.
    project.setTemplateOverrides(style);
}

void applyLook(const QString &lookID, const QString &paletteID, const QList<QuickStyle::Palette> &palettes,
    Project &project, const QList<DeviceSlot> &slots, const QList<int> &screens)
{
    const QuickStyle::Look *look = findLook(lookID);
    const QuickStyle::Palette *palette = findPalette(palettes, paletteID);
    // Both ids must be known; otherwise the project is left untouched.
    if (!look || !palette)
        return;
    writeStyle(project, QuickStyle::overrides(*look, *palette), slots, screens);
}

// The parameters are taken by value because the coroutine goes on after its caller has returned
// from the call. With no screens or no slots it ends with an empty note and sends no request.
QCoro::Task<QString> refine(std::shared_ptr<Project> project, QList<DeviceSlot> slots, LocaleCode locale,
    QList<int> screens, QString instruction, std::shared_ptr<CancelToken> cancel)
{
    if (screens.isEmpty() || slots.isEmpty())
        co_return QString();
    // The first screen on the first slot's platform stands for the whole set: its picture and
    // style go into the request, and the changed style is then written to every screen in the
    // list.
    const int first = screens.first();
    const std::optional<QString> shot = firstSourceShot(*project, slots, locale, first);
    const QuickStyle::Spec spec = QuickStyle::load(project->id()).value_or(defaultStyle(shot, *project));
    const TemplateOverrides current = ProjectScreens::screenOverrides(*project, slots.first().platform, first);
    const QList<QuickStyle::Palette> palettes = QuickStyle::palettes(spec.hue, spec.saturation);

    auto request = MarketingDirector::adjustStyle(
        instruction, styleBrief(current, spec), readBytes(shot), lookChoices(), paletteChoices(palettes), cancel);
    const auto [reply, note] = co_await std::move(request);
    // Checked after the wait and before the first write, so a cancelled run leaves the project as
    // it was.
    CancelToken::check(cancel);

    const Restyle restyle = applyReply(reply, current, spec, palettes);
    if (!restyle.usable)
        throw ReplyError();
    writeStyle(*project, restyle.style, slots, screens);
    // Stored last, so the next call starts from the look, palette and colour now in use.
    QuickStyle::store(restyle.spec, project->id());
    co_return note;
}

// --- Runs and snapshot ---

QString writingHeadlinesText()
{
    return tr("Writing headlines…");
}

QString writingHeadlinesText(qint64 handled, qint64 total)
{
    return tr("Writing headlines… %1 of %2").arg(handled).arg(total);
}

QString choosingStyleText()
{
    return tr("Choosing a style…");
}

QString changingStyleText()
{
    return tr("Changing the style…");
}

namespace {

// Holds either an output or an error, never both; the other stays empty.
struct HeadlineResult
{
    int screen = 0;
    std::optional<HeadlineGenerator::Output> output;
    std::exception_ptr error;
};

// One screen's request; its outcome joins `finished` in the order the requests end.
QCoro::Task<void> headlineRequest(int screen, QByteArray image, QString name, QString brief, QString locale,
    std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock, std::shared_ptr<QList<HeadlineResult>> finished)
{
    // Every exception is caught and kept as a result. The caller can therefore await the whole
    // batch, and one failed screen does not lose the others. The shared list has no lock, so the
    // requests must resume on one thread.
    try {
        auto request = HeadlineGenerator::generate(image, name, brief, locale, 3, cancel, clock);
        HeadlineGenerator::Output output = co_await std::move(request);
        finished->append({screen, std::move(output), nullptr});
    } catch (...) {
        finished->append({screen, std::nullopt, std::current_exception()});
    }
}

} // namespace

QCoro::Task<void> writeHeadlines(std::shared_ptr<Project> project, QList<DeviceSlot> slots, LocaleCode locale,
    QList<int> screens, Progress progress, std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock)
{
    QList<std::pair<int, QByteArray>> work;
    // Pictures are read before the first request. A screen without a readable shot drops out here
    // and is not part of the total shown in the progress.
    for (int screen : screens) {
        if (auto bytes = readBytes(firstSourceShot(*project, slots, locale, screen)))
            work.append({screen, std::move(*bytes)});
    }
    const QString name = project->name();
    const QString brief = project->brief();
    if (progress)
        progress(writingHeadlinesText());

    const QString folder = folderOf(*project);
    std::exception_ptr failure;
    qint64 handled = 0;
    // At most headlineBatch requests run at a time. If that were 4, ten pictures would go out as
    // 4, 4 and 2.
    for (qsizetype start = 0; start < work.size(); start += headlineBatch) {
        // Cancelling takes effect between batches here; the headlines of finished batches stay in
        // the project.
        CancelToken::check(cancel);
        auto finished = std::make_shared<QList<HeadlineResult>>();
        std::vector<QCoro::Task<void>> requests;
        // A QCoro task starts running when it is created, so this loop sets the whole batch going
        // and the next one merely waits for it.
        for (qsizetype i = start; i < std::min<qsizetype>(start + headlineBatch, work.size()); ++i)
            requests.push_back(headlineRequest(work[i].first, work[i].second, name, brief, locale.rawValue, cancel, clock, finished));
        for (auto &request : requests)
            co_await std::move(request);
        for (const HeadlineResult &result : *finished) {
            if (result.output) {
                ProjectScreens::setHeadline(*project, folder, result.output->headline, result.screen, locale);
                ProjectScreens::setSubtitle(*project, folder, result.output->subtitle, result.screen, locale);
            } else if (!failure) {
                // The first error is remembered and the run goes on, so later batches still get
                // their headlines.
                failure = result.error;
            }
        }
        // Failed screens count as handled too, so the progress reaches the total.
        handled += finished->size();
        if (progress)
            progress(writingHeadlinesText(handled, work.size()));
    }
    // Raised at the very end, when the headlines that did succeed are already stored.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::pair<QString, QString>> chooseStyle(std::shared_ptr<Project> project, QList<DeviceSlot> slots,
    LocaleCode locale, QList<int> screens, QSet<QString> usedLooks, bool thenHeadlines, Progress progress,
    std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock)
{
    QStringList files;
    for (int screen : screens) {
        if (auto file = firstSourceShot(*project, slots, locale, screen))
            files.append(*file);
    }
    QList<QImage> images;
    // The brand colour is taken from the first four shots at most; those that cannot be read are
    // left out.
    for (const QString &file : files.mid(0, 4)) {
        QImage image = SourceImage::read(file);
        if (!image.isNull())
            images.append(std::move(image));
    }
    const IconPalette::HueSaturation colour = QuickStyle::brandColour(images, iconImage(*project));
    const QList<QuickStyle::Palette> palettes = QuickStyle::palettes(colour.hue, colour.saturation);
    if (progress)
        progress(choosingStyleText());
    // The request carries just one picture, the first shot found; without shots it goes out with
    // none.
    const std::optional<QByteArray> image = files.isEmpty() ? std::nullopt : readBytes(files.first());

    auto request = MarketingDirector::pickStyle(
        image, project->name(), project->brief(), lookChoices(), paletteChoices(palettes), usedLooks, cancel);
    const std::pair<QString, QString> choice = co_await std::move(request);
    // The style is applied only after this check, so cancelling during the request changes
    // nothing.
    CancelToken::check(cancel);

    applyLook(choice.first, choice.second, palettes, *project, slots, screens);
    QuickStyle::store({choice.first, choice.second, colour.hue, colour.saturation}, project->id());
    // The headlines come after the style has been applied and stored, so an error while writing
    // them leaves the chosen style in place.
    if (thenHeadlines) {
        auto headlines = writeHeadlines(project, slots, locale, screens, progress, cancel, clock);
        co_await std::move(headlines);
    }
    co_return choice;
}

// The starting point for a project without a stored spec: a fixed look and palette, tinted with
// the colour of the screenshot and the icon. An unreadable screenshot is treated like a missing
// one.
QuickStyle::Spec defaultStyle(const std::optional<QString> &screenshot, const Project &project)
{
    QList<QImage> images;
    if (screenshot) {
        QImage image = SourceImage::read(*screenshot);
        if (!image.isNull())
            images.append(std::move(image));
    }
    const IconPalette::HueSaturation colour = QuickStyle::brandColour(images, iconImage(project));
    return {QStringLiteral("clean"), QStringLiteral("deep"), colour.hue, colour.saturation};
}

Snapshot Snapshot::capture(const Project &project)
{
    // The order must follow the fields of Snapshot: styles by device and screen, the default
    // style, headlines, subtitles.
    return {project.templateOverridesByDeviceScreen(), project.templateOverrides(), project.headlineByScreenLocale(),
        project.subtitleByScreenLocale()};
}

// Puts back all four parts together, so changes made to them since the capture are lost, whoever
// made them.
void Snapshot::restore(const Snapshot &snapshot, Project &project)
{
    project.setTemplateOverridesByDeviceScreen(snapshot.byDeviceScreen);
    project.setTemplateOverrides(snapshot.projectDefault);
    project.setHeadlineByScreenLocale(snapshot.headlines);
    project.setSubtitleByScreenLocale(snapshot.subtitles);
    // The setters above are not given the project's folder, so the manifest there is marked in a
    // call of its own.
    PublishManifest::mark(folderOf(project), std::nullopt, std::nullopt);
}

} // namespace QuickDesign
