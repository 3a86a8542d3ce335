/*
 * Turns a project's screenshots, icon, name and style into finished App Store images, and asks AI
 * for the lines drawn on them. Drawing runs through make: CreativeAssetStore::source picks either
 * a stored picture, whose path is returned untouched, or a line, which goes through art, renderPNG
 * and writeDrawn. The images for art are gathered by shotURLs and thinned by pickShots, with the
 * default locale standing in where a screen has no file. Text runs through writeCopy, which sends
 * two prompts and has parseCopy read the reply. Apart from constant text built once, nothing is
 * kept between calls.
 */
#include "app/design/CreativeAssetMaker.h"

#include "app/model/SaveFile.h"

#include "app/ai/AIWriting.h"
#include "app/compose/ScreenshotRenderer.h"
#include "app/core/BoundedFile.h"
#include "app/core/PrivateFolder.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace CreativeAssetMaker {

namespace {

// A null image stands for both kinds of failure, a file that tryOpen refuses and one the reader
// can't decode. Callers test isNull and carry on without the picture.
QImage loadImage(const QString &path)
{
    const auto file = BoundedFile::tryOpen(path, BoundedFile::maxPictureBytes);
    if (!file)
        return {};
    // The reader pulls its data from file while read runs, so the handle has to stay alive in a
    // local until then.
    QImageReader reader(file.get());
    // Rotation stored in the picture's metadata is ignored; the pixels come out as they lie in the
    // file.
    reader.setAutoTransform(false);
    return reader.read();
}

std::optional<DeviceSlot> firstSlot(const QList<DeviceSlot> &slots, TargetPlatform platform)
{
    for (const DeviceSlot &slot : slots) {
        if (slot.platform == platform)
            return slot;
    }
    return std::nullopt;
}

// An ios slot wins wherever it stands in the list. The slot's existence decides, not its
// screenshots: nothing on disk is looked at here.
std::optional<DeviceSlot> phoneSlot(const QList<DeviceSlot> &slots)
{
    if (auto phone = firstSlot(slots, TargetPlatform::ios))
        return phone;
    return firstSlot(slots, TargetPlatform::iphoneDuo);
}

// The fallback works screen by screen, not language by language. If the locale has screens 1 and 2
// and the default locale has 1 to 4, then 1 and 2 come from the locale, 3 and 4 from the default.
// A locale folder that exists but lacks screen n still leads on to the fallback.
std::optional<QString> screenFile(
    const QString &projectFolder, const DeviceSlot &slot, const LocaleCode &locale, const LocaleCode &fallback, int n)
{
    for (const LocaleCode &l : {locale, fallback}) {
        if (const auto folder = MediaFiles::sourceFolder(projectFolder, slot.orientedSize.id, l)) {
            if (auto file = MediaFiles::screenshotFile(*folder, n))
                return file;
        }
    }
    return std::nullopt;
}

// ICU writes locale ids with underscores, so "pt-BR" is looked up as "pt_BR" and gives "Portuguese
// (Brazil)". The code itself is returned when ICU has no text for it.
QString englishName(const LocaleCode &code)
{
    const QByteArray id = code.rawValue.toUtf8().replace('-', '_');
    icu::UnicodeString name;
    icu::Locale(id.constData()).getDisplayName(icu::Locale("en_US"), name);
    std::string utf8;
    name.toUTF8String(utf8);
    const QString text = QString::fromStdString(utf8);
    return text.isEmpty() ? code.rawValue : text;
}

} // namespace

// The base class is initialised before the members, so excerpt is still whole when it is handed
// over; it is moved from in the last initialiser. renderFailed leaves the switch and shares the
// final return, which also gives the lambda a result on every path.
MakeError::MakeError(Kind kind, QString excerpt)
    : BrevanoError(
        [kind] {
            switch (kind) {
            case Kind::responseShape:
                return QCoreApplication::translate("CreativeAssetMaker", "AI's answer couldn't be read. Try again.");
            case Kind::noScreenshots:
                return QCoreApplication::translate(
                    "CreativeAssetMaker", "Add iPhone or iPad screenshots first. The images are made from them.");
            case Kind::renderFailed:
                break;
            }
            return QCoreApplication::translate("CreativeAssetMaker", "The image couldn't be drawn. Try again.");
        }(),
        excerpt)
    , m_kind(kind)
    , m_excerpt(std::move(excerpt))
{ }

QSize canvasSize(CreativePlacement placement)
{
    return placement == CreativePlacement::header ? QSize(3840, 1646) : QSize(3840, 2560);
}

// Screens without a file are skipped, so the position in the list is not the screen number: files
// for screens 2 and 5 come back as entries 0 and 1. The loop ends as soon as limit files are
// found, which makes a limit of 1 a cheap test for existence.
QStringList shotURLs(const Project &project, const QString &projectFolder, const DeviceSlot &slot,
    const LocaleCode &locale, int limit)
{
    QStringList files;
    for (int n = 1; n <= 10 && files.size() < limit; ++n) {
        if (auto file = screenFile(projectFolder, slot, locale, project.defaultLocale(), n))
            files.append(*file);
    }
    return files;
}

// Counts the places where a thumbnail pixel differs from its left neighbour by more than 10 grey
// levels. Flat areas add nothing, while text and pictures add a lot. A null image scores 0.
double detailScore(const QImage &image)
{
    if (image.isNull())
        return 0;
    QImage grey(48, 96, QImage::Format_Grayscale8);
    if (grey.isNull())
        return 0;
    // A new QImage holds undefined pixels, and transparent parts of the picture let the ground
    // show through. Without the fill, the same image could score differently from one call to the
    // next.
    grey.fill(0);
    {
        // The picture is stretched to the thumbnail whatever its shape, so portrait and landscape
        // images are scored over the same number of pixels. The inner scope ends the painter
        // before the pixels are read.
        QPainter painter(&grey);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 48, 96), image);
    }
    int count = 0;
    // Rows 0 to 4 are left out, and column 0 has no left neighbour. That makes 91 × 47 = 4277
    // comparisons, divided by the full 48 × 96 = 4608, so the highest possible score is about
    // 0.93.
    for (int y = 5; y <= 95; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 1; x <= 47; ++x) {
            if (std::abs(int(row[x]) - int(row[x - 1])) > 10)
                ++count;
        }
    }
    return count / 4608.0;
}

// The result is empty only for an empty input: the image that supplies the median is at least half
// of itself, so something passes. Scores of 0.02, 0.30 and 0.40 give a median of 0.30 and a cut at
// 0.15, which drops the first image.
QList<QImage> pickShots(const QList<QImage> &images)
{
    if (images.size() < 2)
        return images;
    QList<double> scores;
    for (const QImage &image : images)
        scores.append(detailScore(image));
    QList<double> sorted = scores;
    std::sort(sorted.begin(), sorted.end());
    // With an even count this is the upper of the two middle values. For two images it is the
    // larger score, so the weaker one stays if it reaches half of the stronger.
    const double median = sorted.at(sorted.size() / 2);
    QList<QImage> kept;
    for (qsizetype i = 0; i < images.size() && kept.size() < 3; ++i) {
        if (scores.at(i) >= median / 2)
            kept.append(images.at(i));
    }
    return kept;
}

// Reads up to six files although at most three are kept, so pickShots has spares when some screens
// are nearly blank. Files that don't decode are dropped first and don't pull the median down. A
// returned device therefore has one to three shots.
std::optional<Device> deviceFor(
    const std::optional<DeviceSlot> &slot, const Project &project, const QString &projectFolder, const LocaleCode &locale)
{
    if (!slot)
        return std::nullopt;
    QList<QImage> images;
    for (const QString &file : shotURLs(project, projectFolder, *slot, locale, 6)) {
        QImage image = loadImage(file);
        if (!image.isNull())
            images.append(image);
    }
    const QList<QImage> picked = pickShots(images);
    if (picked.isEmpty())
        return std::nullopt;
    return Device {slot->platform, slot->orientation, picked};
}

std::optional<QImage> iconImage(const Project &project, const QString &projectFolder)
{
    const auto &relative = project.iconRelativePath();
    if (!relative || relative->isEmpty())
        return std::nullopt;
    const auto path = project.iconFilePath(projectFolder);
    if (!path)
        return std::nullopt;
    QImage icon = loadImage(*path);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

// Separators are tried in list order, not by their place in the name: "Foo: Bar - Baz" is cut at "
// - " and gives "Foo: Bar". If nothing but blanks stands before a separator, the next one is
// tried, and a name with no usable cut is returned unchanged.
QString shortName(const QString &name)
{
    static const QStringList separators {QStringLiteral(" - "), QStringLiteral(" \u2013 "), QStringLiteral(" \u2014 "),
        QStringLiteral(": "), QStringLiteral(" | ")};
    for (const QString &separator : separators) {
        const qsizetype at = name.indexOf(separator);
        if (at < 0)
            continue;
        QString head = name.left(at);
        // White space other than line breaks is trimmed.
        auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
        while (!head.isEmpty() && blank(head.front()))
            head.remove(0, 1);
        while (!head.isEmpty() && blank(head.back()))
            head.chop(1);
        if (!head.isEmpty())
            return head;
    }
    return name;
}

// A phone takes the main place with the iPad, if there is one, behind it; without phone shots the
// iPad becomes the main device and tablet stays empty. Both need at least one decoded shot, so a
// slot without readable files counts as absent.
std::optional<Art> art(const Project &project, const QString &projectFolder, const LocaleCode &locale,
    const std::optional<QList<DeviceSlot>> &slots)
{
    const QList<DeviceSlot> list = slots ? *slots : DeviceSlot::slots(project);
    const auto phone = deviceFor(phoneSlot(list), project, projectFolder, locale);
    const auto tablet = deviceFor(firstSlot(list, TargetPlatform::ipados), project, projectFolder, locale);
    Art result;
    if (phone) {
        result.main = *phone;
        result.tablet = tablet;
    } else if (tablet) {
        result.main = *tablet;
    } else {
        return std::nullopt;
    }
    // deviceFor copies the platform from its slot, and that slot was the first of its platform, so
    // this search finds the same one again.
    const auto mainSlot = firstSlot(list, result.main.platform);
    if (!mainSlot)
        return std::nullopt;
    // The style comes from the lowest-numbered screen that has a file, found with the same
    // fallback as the shots. Whether pickShots kept that screen's image plays no part.
    int styleScreen = 1;
    for (int n = 1; n <= 10; ++n) {
        if (screenFile(projectFolder, *mainSlot, locale, project.defaultLocale(), n)) {
            styleScreen = n;
            break;
        }
    }
    result.style = ProjectScreens::screenOverrides(project, result.main.platform, styleScreen);
    result.icon = iconImage(project, projectFolder);
    result.appName = shortName(project.name());
    return result;
}

// Looks at file names in the default locale and decodes nothing. A true answer is thus no promise:
// art still returns nothing if none of the files can be read as an image.
bool canMakeArt(const Project &project, const QString &projectFolder, const QList<DeviceSlot> &slots)
{
    for (const auto &slot : {phoneSlot(slots), firstSlot(slots, TargetPlatform::ipados)}) {
        if (slot && !shotURLs(project, projectFolder, *slot, project.defaultLocale(), 1).isEmpty())
            return true;
    }
    return false;
}

QByteArray renderPNG(const Art &art, CreativePlacement placement, const QString &line)
{
    const QSize size = canvasSize(placement);
    try {
        // Dark under everything, and no alpha in the file.
        return ScreenshotRenderer::paintPng(size, false,
            [&](QPainter &painter) { CreativeArt::paint(painter, QSizeF(size), placement, art, line); });
    } catch (const ScreenshotRenderer::RenderError &error) {
        throw MakeError(MakeError::Kind::renderFailed,
            error.kind() == ScreenshotRenderer::RenderError::Kind::encodeFailed ? QStringLiteral("encode")
                                                                              : error.detail());
    }
}

// The path depends only on the project, locale and placement, so drawing the same image again
// replaces the earlier file. Callers that need the old bytes must copy them first.
QString writeDrawn(const QUuid &projectID, const LocaleCode &locale, CreativePlacement placement, const QByteArray &png)
{
    const auto localeFolder = locale.pathComponent();
    if (!localeFolder)
        throw MakeError(MakeError::Kind::renderFailed, QStringLiteral("locale is no folder name"));
    const auto folder = PrivateFolder::temporarySubfolder(
        {QStringLiteral("creative-") + projectID.toString(QUuid::WithoutBraces).toUpper(), *localeFolder});
    if (!folder)
        throw CreativeAssetStore::FileError(
            QCoreApplication::translate("CreativeAssetMaker", "Couldn't create a private folder for the image."));
    const QString path = QDir(*folder).filePath(CreativeAssetStore::fileName(placement));
    QSaveFile file(path);
    // The order matters: the commit is reached only after the file has opened and taken all the
    // bytes. On an earlier failure QSaveFile drops its temporary data, and a file already at path
    // keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !commitWhole(file))
        throw CreativeAssetStore::FileError(
            QCoreApplication::translate("CreativeAssetMaker", "Couldn't write “%1”.").arg(CreativeAssetStore::fileName(placement)),
            path + QStringLiteral(": ") + file.errorString());
    return path;
}

// The line may be inherited from the default language, but the screenshots and the output folder
// follow the requested locale. Two languages sharing one line therefore still get separate images.
std::optional<QString> make(
    const Project &project, const QString &projectFolder, const LocaleCode &locale, CreativePlacement placement)
{
    const auto resolved = CreativeAssetStore::source(project, projectFolder, placement, locale);
    if (!resolved)
        return std::nullopt;
    if (resolved->source.kind == CreativeAssetStore::Source::Kind::file)
        return resolved->source.value;
    const auto drawn = art(project, projectFolder, locale);
    if (!drawn)
        throw MakeError(MakeError::Kind::noScreenshots);
    const QByteArray png = renderPNG(*drawn, placement, resolved->source.value);
    return writeDrawn(project.id(), locale, placement, png);
}

// parseCopy depends on this wording: the keys "header" and "search", and language codes as the
// outer keys, must match what it looks up. The limits of 30 and 34 characters are requests to the
// AI; parseCopy doesn't measure the lines.
const QString &copySystemPrompt()
{
    static const QString prompt = QStringList {
        QStringLiteral("You write the short line of text on an app's App Store creative assets: the product page "
                       "header (a wide banner at the top of the page) and the search results image. The picture "
                       "already shows the app's real screens."),
        QString(),
        QStringLiteral("Follow Apple's App Store asset guidelines:"),
        QStringLiteral("- Header: one clear idea that sets the tone for the app, written for a first-time visitor. A "
                       "phrase that enhances the picture rather than describing it. At most 30 characters."),
        QStringLiteral("- Search results: make the app's purpose obvious at a glance to someone searching. At most 34 "
                       "characters."),
        QStringLiteral("- Never: prices, discounts, \"free\", website URLs, copyright symbols, awards, rankings or "
                       "\"number one\" claims, anything that can't be verified, other platforms or stores, Apple "
                       "recognitions such as Editor's Choice."),
        QStringLiteral("- When the app runs on more than one Apple device (for example iPhone and iPad), the picture "
                       "shows them together; a line may say so when it is a real selling point, but never just to "
                       "list devices."),
        QStringLiteral("- Suitable for everyone (4+). No quotes, no emoji, no hashtags, no trailing full stop."),
        QStringLiteral("- Write each language natively, as a local copywriter would, not as a word for word "
                       "translation."),
        QString(),
        QStringLiteral("Respond ONLY with JSON: an object whose keys are the language codes given, each holding "
                       "{\"header\": \"...\", \"search\": \"...\"}. No markdown, no commentary."),
    }.join(u'\n');
    return prompt;
}

// Starts with a blank line because it is appended straight after the list of languages. "The same
// length limits" refers to those in the system prompt.
QString approvedNote(const Approved &approved)
{
    return QStringLiteral("\n\nThese lines are already approved in ") + approved.locale.rawValue
        + QStringLiteral(". Say the same in each language, adapted naturally, within the same length limits:\nheader: ")
        + approved.copy.header + QStringLiteral("\nsearch: ") + approved.copy.search;
}

QString copyUserPrompt(const Project &project, const QList<LocaleCode> &locales, const std::optional<Approved> &approved)
{
    const QString unspecified = QStringLiteral("(unspecified)");
    QString prompt = QStringLiteral("App name: ") + (project.name().isEmpty() ? unspecified : project.name());
    prompt += QStringLiteral("\nWhat the app does: ") + (project.brief().isEmpty() ? unspecified : project.brief());
    QStringList devices;
    // A list rather than a map, so the devices are named in this order whatever order the project
    // holds them in.
    const QList<QPair<TargetPlatform, QString>> named {{TargetPlatform::ios, QStringLiteral("iPhone")},
        {TargetPlatform::ipados, QStringLiteral("iPad")}, {TargetPlatform::macos, QStringLiteral("Mac")},
        {TargetPlatform::visionos, QStringLiteral("Vision Pro")}};
    for (const auto &[platform, name] : named) {
        if (project.platforms().contains(platform))
            devices << name;
    }
    prompt += QStringLiteral("\nRuns on: ") + (devices.isEmpty() ? QStringLiteral("iPhone") : devices.join(QStringLiteral(", ")));
    QStringList headlines;
    for (int n = 1; n <= 10; ++n) {
        const QString h = ProjectScreens::headline(project, n, project.defaultLocale());
        if (!h.isEmpty())
            headlines << h;
    }
    prompt += QStringLiteral("\nHeadlines on its screenshots: ")
        + (headlines.isEmpty() ? QStringLiteral("(none yet)") : headlines.join(QStringLiteral(" | ")));
    QStringList languages;
    for (const LocaleCode &code : locales)
        languages << code.rawValue + QStringLiteral(" (") + englishName(code) + u')';
    prompt += QStringLiteral("\n\nLanguages: ") + languages.join(QStringLiteral(", "));
    if (approved)
        prompt += approvedNote(*approved);
    return prompt;
}

// Cuts from the first "{" to the last "}", so a sentence or code fence around the JSON does no
// harm. An object that covers none of the requested locales gives an empty map, not an exception.
QMap<LocaleCode, Copy> parseCopy(const QString &reply, const QList<LocaleCode> &locales)
{
    const qsizetype open = reply.indexOf(u'{');
    const qsizetype close = reply.lastIndexOf(u'}');
    QJsonObject object;
    bool readable = open >= 0 && close > open;
    if (readable) {
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(reply.mid(open, close - open + 1).toUtf8(), &error);
        readable = error.error == QJsonParseError::NoError && doc.isObject();
        object = doc.object();
    }
    if (!readable)
        throw MakeError(MakeError::Kind::responseShape, reply.left(200));
    QMap<LocaleCode, Copy> result;
    for (const LocaleCode &locale : locales) {
        // The key must equal the requested code exactly. Languages that weren't asked for are
        // ignored, and a missing one is left out of the result.
        const QJsonValue entry = object.value(locale.rawValue);
        if (!entry.isObject())
            continue;
        const QJsonObject lines = entry.toObject();
        QString header = lines.value("header").isString() ? lines.value("header").toString().trimmed() : QString();
        QString search = lines.value("search").isString() ? lines.value("search").toString().trimmed() : QString();
        if (header.isEmpty() && search.isEmpty())
            continue;
        // One line serves both placements when the other is missing, blank or not a string: a
        // header "Plan your day" with an empty search gives that text twice. Entries in the result
        // thus never hold an empty line.
        if (header.isEmpty())
            header = search;
        if (search.isEmpty())
            search = header;
        result.insert(locale, Copy {header, search});
    }
    return result;
}

QCoro::Task<QMap<LocaleCode, Copy>> writeCopy(const Project &project, const QList<LocaleCode> &locales,
    const std::optional<Approved> &approved, std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock)
{
    // Built before the first suspension: the project is not touched afterwards.
    const QString prompt = copyUserPrompt(project, locales, approved);
    // Copied because read can run after a suspension, when the caller's list behind the reference
    // may be gone.
    const QList<LocaleCode> requested = locales;
    std::function<QMap<LocaleCode, Copy>(const QString &)> read = [requested](const QString &reply) {
        QMap<LocaleCode, Copy> copy = parseCopy(reply, requested);
        // An empty map is valid for parseCopy but useless here, so it is treated as an unreadable
        // answer. A reply covering some of the locales passes, and callers must expect gaps.
        if (copy.isEmpty())
            throw MakeError(MakeError::Kind::responseShape, QStringLiteral("empty"));
        return copy;
    };
    auto task = AIWriting::askRetrying<QMap<LocaleCode, Copy>>(
        3, prompt, std::nullopt, 2048, copySystemPrompt(), read, cancel, clock);
    co_return co_await std::move(task);
}

} // namespace CreativeAssetMaker
