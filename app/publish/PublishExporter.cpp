/*
 * Runs an export from start to finish: it makes the export folder, plans the steps, translates
 * missing locales, then handles each selected kind of content and ends with a README. One RunState
 * is handed by reference from stage to stage, gathering the file count, the skip list and the
 * summary. Each progress step goes through progressPoint, which also yields and checks for
 * cancelling, so renderPlan has to count the steps the stages will report. A picture that fails to
 * copy is listed as skipped and the run goes on, while a text or folder that cannot be written
 * throws ExportError.
 */
#include "app/publish/PublishExporter.h"

#include "app/model/SaveFile.h"

#include "app/ai/Characters.h"
#include "app/core/Background.h"
#include "app/core/ProfileStore.h"
#include "app/design/CreativeAssetMaker.h"
#include "app/model/ListingLegalFooter.h"
#include "app/model/MediaFiles.h"
#include "app/model/PathSafety.h"
#include "app/model/Project.h"
#include "app/model/DeviceSlot.h"
#include "app/publish/AtomicFile.h"
#include "app/publish/PlayIconStore.h"
#include "app/publish/PublishExporterParts.h"
#include "app/publish/ScreenshotImport.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <chrono>

namespace PublishExporter {

namespace {

const QString bar = QStringLiteral("|");

} // namespace

namespace detail {

// A set has no fixed order, so stages and README walk the locales through this list; files, skip
// lines and progress then come in the same order for the same selection.
QList<LocaleCode> sorted(const QSet<LocaleCode> &locales)
{
    QList<LocaleCode> list(locales.cbegin(), locales.cend());
    std::sort(list.begin(), list.end());
    return list;
}

// The key of RenderPlan's screen counts, platform first and locale second. Whoever looks a count
// up has to build the key the same way, or the lookup misses.
QString planKey(TargetPlatform platform, const LocaleCode &locale)
{
    return rawValue(platform) + bar + locale.rawValue;
}

// Only a count of 1 keeps the bare word: 0 gives "0 listing files" and 1 gives "1 listing file".
// Words with an irregular plural don't fit.
QString plural(int n, const QString &word)
{
    return QString::number(n) + u' ' + word + (n == 1 ? QString() : QStringLiteral("s"));
}

// Moves the run on by one step, and does so even when nobody listens. The message and locale are
// taken by value because the coroutine can outlive the caller's temporaries; `run` is a reference
// and must live until the task has finished.
QCoro::Task<> progressPoint(RunState &run, QString message, std::optional<LocaleCode> locale)
{
    ++run.step;
    if (run.progress) {
        Progress p;
        p.message = std::move(message);
        p.step = run.step;
        p.total = run.plan.total;
        p.locale = std::move(locale);
        run.progress(p);
    }
    // Even a zero sleep goes through the event loop, so the window can repaint and a cancel
    // request can arrive before the token is checked. Without it a long run of quick steps would
    // hold the thread.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    CancelToken::check(run.cancel);
}

} // namespace detail

using namespace detail;

namespace {

// Puts a file or a whole folder in place of the target, calling itself for each entry of a folder.
// The target is cleared first, so entries of an old folder don't mix with the new ones. The result
// is false as soon as one part failed, though the parts that worked stay copied.
bool removeAndCopy(const QString &source, const QString &target)
{
    QFileInfo info(target);
    if (info.isDir() && !info.isSymLink())
        QDir(target).removeRecursively();
    else
        QFile::remove(target);
    if (QFileInfo(source).isDir()) {
        if (!QDir().mkpath(target))
            return false;
        bool ok = true;
        const QDir dir(source);
        // The call stands before `&& ok` so that it runs even after an earlier failure; the other
        // way round, one bad file would stop its siblings from being copied.
        for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            ok = removeAndCopy(dir.filePath(name), QDir(target).filePath(name)) && ok;
        return ok;
    }
    // The thrown error becomes a plain false, so that callers can note the failure and go on with
    // the next file.
    try {
        AtomicFile::copy(source, target);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString timestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// Uses one progress step per selected locale, whether the picture is missing, copied or fails,
// which is what renderPlan counts. A project without Google platforms gets one skip line and no
// step, again as planned.
QCoro::Task<> featureGraphics(RunState &run)
{
    if (!run.project.hasGooglePlatforms()) {
        run.skipped.append(QStringLiteral("feature graphic (project has no Google Play family)"));
        co_return;
    }
    for (const LocaleCode &l : sorted(run.selection.locales)) {
        const auto src = ScreenshotImport::featureGraphicURL(run.projectFolder, l);
        if (!src) {
            run.skipped.append(QStringLiteral("feature graphic for ") + l.rawValue + QStringLiteral(" (none uploaded)"));
            co_await progressPoint(
                run, QStringLiteral("Skipping feature graphic — ") + l.rawValue + QStringLiteral(" (none uploaded)"));
            continue;
        }
        const auto localeFolder = l.pathComponent();
        // Stays false when the locale gives no usable folder name, so that case is reported in the
        // same way as a failed copy.
        bool copied = false;
        if (localeFolder) {
            const QString folder = QDir(run.folder).filePath(QStringLiteral("feature-graphic/") + *localeFolder);
            const QString target = QDir(folder).filePath(QFileInfo(*src).fileName());
            const QString source = *src;
            // The work on the pool holds its own copies of the paths and never touches `run`; the
            // counters and the skip list change only after the await, so they need no lock.
            auto copy = runInBackground([folder, source, target] {
                QDir().mkpath(folder);
                return removeAndCopy(source, target);
            });
            copied = co_await std::move(copy);
        }
        if (copied) {
            run.summary.featureGraphicsCopied += 1;
            run.filesCopied += 1;
            co_await progressPoint(run, QStringLiteral("Copying feature graphic — ") + l.rawValue);
        } else {
            // Said as a failure, and listed, so a publish does not pass over it silently.
            run.skipped.append(QStringLiteral("feature graphic for ") + l.rawValue + QStringLiteral(" (copy failed)"));
            co_await progressPoint(run, QStringLiteral("Couldn't copy feature graphic — ") + l.rawValue);
        }
    }
}

// Each of the three outcomes (no icon, copied, copy failed) reports exactly one step, matching the
// single one renderPlan adds for the icon. The file keeps its own name, so a jpg stays a jpg.
QCoro::Task<> playIcon(RunState &run)
{
    const auto icon = PlayIconStore::iconURL(run.projectFolder);
    if (!icon) {
        run.skipped.append(QStringLiteral("Play Store app icon (none added)"));
        co_await progressPoint(run, QStringLiteral("Skipping Play Store app icon (none added)"));
        co_return;
    }
    const QString folder = QDir(run.folder).filePath(QStringLiteral("app-icon"));
    const QString source = *icon;
    const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
    auto copy = runInBackground([folder, source, target] {
        QDir().mkpath(folder);
        return removeAndCopy(source, target);
    });
    if (co_await std::move(copy)) {
        run.summary.appIconDone = true;
        run.filesCopied += 1;
        co_await progressPoint(run, QStringLiteral("Copying Play Store app icon"));
    } else {
        run.skipped.append(QStringLiteral("Play Store app icon ") + QFileInfo(source).fileName()
            + QStringLiteral(" (copy failed)"));
        co_await progressPoint(run, QStringLiteral("Couldn't copy Play Store app icon"));
    }
}

// An ordinary function, not a coroutine: it makes and copies the images on the calling thread and
// reports no steps, and renderPlan accordingly counts none for it. Locales the App Store doesn't
// have are passed over without a skip line; only a failed copy is listed.
void creativeAssets(RunState &run)
{
    for (const LocaleCode &l : sorted(run.selection.locales)) {
        if (!LocaleCode::appStoreLocaleSet().contains(l))
            continue;
        const auto localeFolder = l.pathComponent();
        if (!localeFolder)
            continue;
        for (CreativePlacement placement : {CreativePlacement::header, CreativePlacement::searchResults}) {
            std::optional<QString> made;
            try {
                made = CreativeAssetMaker::make(run.project, run.projectFolder, l, placement);
            } catch (const std::exception &) {
                // A placement that cannot be made is left out of the export.
                continue;
            }
            if (!made)
                continue;
            const QString folder = QDir(run.folder).filePath(QStringLiteral("creative-assets/") + *localeFolder);
            QDir().mkpath(folder);
            const QString target = QDir(folder).filePath(QFileInfo(*made).fileName());
            if (removeAndCopy(*made, target)) {
                run.summary.creativesCopied += 1;
                run.filesCopied += 1;
            } else {
                run.skipped.append(QStringLiteral("creative image ") + l.rawValue + u'/'
                    + QFileInfo(*made).fileName() + QStringLiteral(" (copy failed)"));
            }
        }
    }
}

} // namespace

namespace detail {
// Most arguments are references, so they must stay alive until the task is done. exportProject
// sees to that by keeping `run` and the translation as locals of the block that awaits it.
QCoro::Task<> translateMissingLocales(Project &project, const QString &projectFolder, const Selection &selection,
    const Translation &translation, QList<LocaleFailure> &failures, QStringList &skipped,
    std::function<QCoro::Task<>(QString, std::optional<LocaleCode>)> point);
}

// existingModeFromRaw compares against these strings, so changing one means text written with the
// old spelling is no longer recognised. `replace` returns after the switch, which gives every path
// a return value.
QString rawValue(ExistingMode mode)
{
    switch (mode) {
    case ExistingMode::changedOnly:
        return QStringLiteral("changedOnly");
    case ExistingMode::append:
        return QStringLiteral("append");
    case ExistingMode::replace:
        break;
    }
    return QStringLiteral("replace");
}

// Works by comparing with the raw value of each listed mode, so a new mode is recognised only once
// it is added to allExistingModes. The match is case-sensitive: "Append" gives nothing.
std::optional<ExistingMode> existingModeFromRaw(QStringView text)
{
    for (ExistingMode mode : allExistingModes()) {
        if (text == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

const QList<ExistingMode> &allExistingModes()
{
    static const QList<ExistingMode> modes {ExistingMode::changedOnly, ExistingMode::append, ExistingMode::replace};
    return modes;
}

QString label(ExistingMode mode)
{
    switch (mode) {
    case ExistingMode::changedOnly:
        return QCoreApplication::translate("PublishExporter", "Only what changed");
    case ExistingMode::append:
        return QCoreApplication::translate("PublishExporter", "Append to existing");
    case ExistingMode::replace:
        break;
    }
    return QCoreApplication::translate("PublishExporter", "Replace existing");
}

QString helpLine(ExistingMode mode)
{
    switch (mode) {
    case ExistingMode::changedOnly:
        return QCoreApplication::translate("PublishExporter",
            "Compares your screenshots with what the store shows now, lets you review the differences, and sends "
            "only those. Previews, the feature graphic and the icon are replaced as a whole.");
    case ExistingMode::append:
        return QCoreApplication::translate("PublishExporter",
            "Add the new items beside whatever screenshots/text already exist in the store. Easier to roll back but "
            "can create duplicates.");
    case ExistingMode::replace:
        break;
    }
    return QCoreApplication::translate("PublishExporter",
        "Delete what's already in the store first, then upload the exported set. Guarantees the published state "
        "matches your local export.");
}

// For noFilesSelected the message is fixed and the `text` argument is ignored; the other kinds
// show the text they are given.
ExportError::ExportError(Kind kind, QString text, QString detail)
    : BrevanoError(kind == Kind::noFilesSelected
            ? QCoreApplication::translate("PublishExporter", "Nothing was selected to export.")
            : std::move(text),
        std::move(detail))
    , m_kind(kind)
{ }

bool Summary::hasProblems() const
{
    if (!translationFailures.isEmpty() || !ascFailures.isEmpty() || !playFailures.isEmpty()
        || !ascListingFailures.isEmpty() || !playListingFailures.isEmpty() || !ascReleaseNotesFailures.isEmpty()
        || !playReleaseNotesFailures.isEmpty() || !releaseRunFailures.isEmpty() || playReleaseNotesTrackError)
        return true;
    // A shortfall counts as a problem even when no failure was recorded: 7 screens rendered of 8
    // expected is enough.
    return std::any_of(perPlatform.cbegin(), perPlatform.cend(),
        [](const auto &entry) { return entry.second.rendered < entry.second.expected; });
}

// Works out how many screens each platform and locale will get, and how many progress steps the
// run will take. It only reads the project and its source folders. Any change to when a stage
// calls progressPoint needs the same change here, or the step shown drifts away from the total.
RenderPlan renderPlan(const Project &project, const QString &projectFolder, const Selection &selection)
{
    RenderPlan plan;
    int total = 0;
    const bool google = project.hasGooglePlatforms();
    if (selection.screenshots || selection.appPreviews) {
        for (TargetPlatform p : project.platforms()) {
            if (!selection.platforms.contains(p))
                continue;
            const int cap = StoreScreenLimit::of(p);
            for (const LocaleCode &l : selection.locales) {
                if (selection.screenshots) {
                    // Ends up as the highest screen number with a marketing style, not as the
                    // number of such screens, so the loop has to run to the end: styles on screens
                    // 2 and 5 give 5.
                    int marketing = 0;
                    const auto &table = project.templateOverridesByDeviceScreen();
                    for (int n = 1; n <= 20; ++n) {
                        std::optional<TemplateOverrides> style;
                        // A screen's own entry replaces the project-wide style as a whole; the two
                        // aren't merged here. A project-wide marketing style therefore reaches
                        // every screen without an entry, and with no entries at all the result is
                        // 20, which the store cap then limits.
                        if (table && table->contains(rawValue(p) + bar + QString::number(n)))
                            style = table->value(rawValue(p) + bar + QString::number(n));
                        else if (project.templateOverrides())
                            style = *project.templateOverrides();
                        if (style && style->isMarketingRaw.value_or(false))
                            marketing = n;
                    }
                    const QString device = screenshotSize(p).id;
                    int sources = MediaFiles::highestSourceScreenNumber(projectFolder, device, l);
                    // A locale without source screens of its own is counted by those of the
                    // default locale.
                    if (sources < 1)
                        sources = MediaFiles::highestSourceScreenNumber(projectFolder, device, project.defaultLocale());
                    const int n = std::max(marketing, sources);
                    // The higher of the two numbers counts, cut to the store's cap. With marketing
                    // up to 5, sources up to 3 and a cap of 10, 5 screens are planned; 12 sources
                    // would give 10. With neither, the stored count is 0 but the total still grows
                    // by 1.
                    const int planned = std::min(n, cap);
                    plan.screenCounts.insert(planKey(p, l), planned);
                    total += n == 0 ? 1 : planned;
                }
                if (selection.appPreviews)
                    total += 1;
            }
        }
    }
    if (selection.featureGraphic && google)
        total += int(selection.locales.size());
    if (selection.appIcon && google)
        total += 1;
    if (selection.listingCopy)
        total += 1;
    // One step for each selected locale other than the default one, which is what the others are
    // translated from: 4 locales with the default among them add 3, without it 4.
    if (selection.screenshots || selection.listingCopy)
        total += int(selection.locales.size() - (selection.locales.contains(project.defaultLocale()) ? 1 : 0));
    // At least 1, so a share of step over total never divides by zero.
    plan.total = std::max(total, 1);
    return plan;
}

// Makes a project name usable as a folder name. Letters, digits, combining marks, "-" and "_"
// stay, and any other code point becomes a dash, so "My App!" turns into "My-App-". Going by code
// points rather than UTF-16 units means a character outside the basic plane gives one dash, not
// two.
QString folderSafeName(const QString &name)
{
    QString out;
    const QList<uint> scalars = name.toUcs4();
    for (uint c : scalars) {
        const QChar::Category cat = QChar::category(char32_t(c));
        // Both comparisons rely on the order of Qt's category enum, where the marks are followed
        // directly by the numbers and the letter categories stand together.
        const bool keep = c == '-' || c == '_' || (cat >= QChar::Mark_NonSpacing && cat <= QChar::Number_Other)
            || (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other);
        if (keep)
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        else
            out += u'-';
    }
    // Forty characters, so an emoji or an accented letter is never split.
    return Characters::prefix(out, 40);
}

// Copies the visible entries of a folder and returns how many top-level ones succeeded: a
// subfolder counts as one however much it holds, and one that was only partly copied doesn't
// count. An empty path, a missing folder or an empty one gives 0 and creates nothing.
int copyFolder(const QString &source, const QString &destination)
{
    const QDir dir(source);
    if (source.isEmpty() || !dir.exists())
        return 0;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    if (entries.isEmpty())
        return 0;
    QDir().mkpath(destination);
    int count = 0;
    for (const QString &name : entries) {
        if (name.startsWith(u'.'))
            continue;
        if (removeAndCopy(dir.filePath(name), QDir(destination).filePath(name)))
            ++count;
    }
    return count;
}

// Makes the missing folders on the way, then writes as UTF-8 through QSaveFile, so an earlier file
// of that name stays until the new one is complete.
void writeText(const QString &text, const QString &path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw ExportError(ExportError::Kind::writeFailed,
            QCoreApplication::translate("PublishExporter", "Couldn't create the folder for %1.").arg(info.fileName()),
            info.absolutePath());
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !commitWhole(file))
        throw ExportError(ExportError::Kind::writeFailed,
            QStringLiteral("Couldn't write ") + info.fileName() + QStringLiteral(": ") + file.errorString(), path);
}

// Writes one text file per locale that has something to say, plus _urls.txt if the project has at
// least one URL, and returns the number of files. Three locales, one of them blank, and a support
// URL give 2 + 1 = 3. The first failed write throws, leaving the files already written.
int writeListingTexts(const Project &project, const QList<LocaleCode> &locales, const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw ExportError(ExportError::Kind::writeFailed,
            QCoreApplication::translate("PublishExporter", "Couldn't create the folder %1.").arg(QFileInfo(folder).fileName()),
            folder);
    const QString exported = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    const Listing listing = project.listing();
    auto orEmpty = [](const QString &s) { return s.isEmpty() ? QStringLiteral("(empty)") : s; };
    int count = 0;
    for (const LocaleCode &l : locales) {
        const QString name = listing.name.value(l);
        const QString subtitle = listing.subtitle.value(l);
        const QString shortDescription = listing.shortDescription.value(l);
        const QString promotional = listing.promotionalText ? listing.promotionalText->value(l) : QString();
        // Any footer already in the description is taken off before the current one is added, so
        // it doesn't appear twice. An empty description stays empty rather than consisting of a
        // footer alone.
        QString full = ListingLegalFooter::strip(listing.fullDescription.value(l));
        const QString footer = ListingLegalFooter::text(listing, l);
        if (!full.isEmpty() && !footer.isEmpty())
            full += QStringLiteral("\n\n") + footer;
        const QString keywords = listing.keywords.value(l);
        if (name.isEmpty() && subtitle.isEmpty() && shortDescription.isEmpty() && promotional.isEmpty()
            && full.isEmpty() && keywords.isEmpty())
            continue;
        const auto fileName = l.pathComponent();
        if (!fileName)
            continue;
        QString language = LocaleCode::displayName(l);
        if (language.isEmpty())
            language = l.rawValue;
        QStringList lines {QStringLiteral("App Listing  ·  ") + project.name(),
            QStringLiteral("Locale:    ") + LocaleCode::flag(l) + u' ' + language + QStringLiteral(" — ") + l.rawValue,
            QStringLiteral("Exported:  ") + exported, QString(), QStringLiteral("App Name  (max 30 Apple / 50 Google)"),
            orEmpty(name), QString(), QStringLiteral("Subtitle  (max 30 Apple)"), orEmpty(subtitle), QString(),
            QStringLiteral("Short Description  (max 80 Google)"), orEmpty(shortDescription), QString(),
            QStringLiteral("Promotional Text  (max 170 Apple)"), orEmpty(promotional), QString(),
            QStringLiteral("Full Description  (max 4000)"), orEmpty(full), QString(),
            QStringLiteral("Keywords  (max 100 Apple, comma-separated)"), orEmpty(keywords), QString()};
        const QString tv = listing.tvPrivacyPolicy ? listing.tvPrivacyPolicy->value(l) : QString();
        if (!tv.isEmpty())
            lines << QStringLiteral("Apple TV Privacy Policy") << tv << QString();
        writeText(lines.join(u'\n') + u'\n', QDir(folder).filePath(*fileName + QStringLiteral(".txt")));
        ++count;
    }
    const QString terms = listing.termsURL.value_or(QString());
    if (listing.supportURL.isEmpty() && listing.marketingURL.isEmpty() && listing.privacyURL.isEmpty() && terms.isEmpty())
        return count;
    const QStringList urls {QStringLiteral("Project URLs  ·  ") + project.name(), QStringLiteral("Exported:  ") + exported,
        QString(), QStringLiteral("(Same across all locales.)"), QString(),
        QStringLiteral("Support:    ") + orEmpty(listing.supportURL),
        QStringLiteral("Marketing:  ") + orEmpty(listing.marketingURL),
        QStringLiteral("Privacy:    ") + orEmpty(listing.privacyURL), QStringLiteral("Terms:      ") + orEmpty(terms),
        QString()};
    writeText(urls.join(u'\n'), QDir(folder).filePath(QStringLiteral("_urls.txt")));
    return count + 1;
}

// The "Included" part follows the selection, not what was really copied; what went wrong shows
// only under "Skipped". The count and the list must therefore be final when this is called.
void writeReadme(const QString &path, const Project &project, const Selection &selection, int filesCopied,
    const QStringList &skipped)
{
    QStringList lines {QStringLiteral("Brevano export"), QStringLiteral("Project: ") + project.name(),
        QStringLiteral("Exported at: ") + QDateTime::currentDateTimeUtc().toString(Qt::ISODate), QString(),
        QStringLiteral("Included:")};
    if (selection.screenshots)
        lines << QStringLiteral("  • screenshots/   — PNG files per device per locale");
    if (selection.appPreviews)
        lines << QStringLiteral("  • previews/      — .mov / .mp4 app previews per device per locale");
    if (selection.featureGraphic)
        lines << QStringLiteral("  • feature-graphic/ — Play Store feature graphics per locale");
    if (selection.appIcon)
        lines << QStringLiteral("  • app-icon/      — Play Store app icon, 512×512");
    if (selection.creativeAssets)
        lines << QStringLiteral("  • creative-assets/<locale>/ — App Store header.png and search.png");
    if (selection.listingCopy) {
        lines << QStringLiteral("  • texts/listing/<locale>.txt      — name / subtitle / descriptions / keywords, one file per locale")
              << QStringLiteral("  • texts/listing/_urls.txt         — project-wide support / marketing / privacy URLs");
    }
    QStringList codes;
    for (const LocaleCode &l : sorted(selection.locales))
        codes << l.rawValue;
    lines << QString() << QStringLiteral("Locales: ") + codes.join(QStringLiteral(", "))
          << QStringLiteral("Files copied: ") + QString::number(filesCopied);
    if (!skipped.isEmpty()) {
        lines << QString() << QStringLiteral("Skipped:");
        for (const QString &entry : skipped)
            lines << QStringLiteral("  • ") + entry;
    }
    QSaveFile file(path);
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !commitWhole(file))
        throw ExportError(ExportError::Kind::writeFailed,
            QStringLiteral("Couldn't write README.txt: ") + file.errorString(), path);
}

// The selection and the other settings are taken by value, since the caller's own may be gone
// while the coroutine is suspended. `project` is a reference that is still used after each await,
// so the caller must keep it alive until the task ends. With `intoFolder` set, `parentFolder` is
// not used.
QCoro::Task<Summary> exportProject(Project &project, Selection selection, QString parentFolder,
    std::optional<QString> intoFolder, ProgressHandler progress, RunOptions options)
{
    if (!selection.hasContent())
        throw ExportError(ExportError::Kind::noFilesSelected);
    const QString projectFolder
        = options.projectFolder.isEmpty() ? ProfileStore::projectFolder(project) : options.projectFolder;
    // Has to come before renderPlan, which looks for source screens in the project's device
    // folders.
    ProfileStore::migrateDeviceFolders(projectFolder);

    RunState run {project, selection, projectFolder, {}, std::move(progress), options.cancel, {}, 0, {}, 0, {}, {}};
    if (intoFolder) {
        run.folder = *intoFolder;
    } else {
        const QString name = project.name().isEmpty() ? QStringLiteral("project") : project.name();
        run.folder = QDir(parentFolder).filePath(folderSafeName(name) + QStringLiteral("-export-") + timestamp());
    }
    if (!QDir().mkpath(run.folder))
        throw ExportError(ExportError::Kind::writeFailed,
            QCoreApplication::translate("PublishExporter", "Couldn't create the export folder."), run.folder);
    run.plan = renderPlan(project, projectFolder, selection);

    // Translation of missing locales comes first, so screens and texts use the translations.
    if (selection.screenshots || selection.listingCopy) {
        // Kept in a named local because the stage takes it by reference and may use it after being
        // suspended.
        const Translation translation = options.translation ? *options.translation : aiTranslation(options.cancel);
        auto point = [&run](QString message, std::optional<LocaleCode> locale) {
            return progressPoint(run, std::move(message), std::move(locale));
        };
        auto stage = detail::translateMissingLocales(
            project, projectFolder, selection, translation, run.summary.translationFailures, run.skipped, point);
        co_await std::move(stage);
    }

    // Zero or a negative setting means as many threads as the machine suggests, and at least one.
    const int threads = options.threads > 0 ? options.threads : std::max(1, QThread::idealThreadCount());
    co_await deviceLoop(run, threads, options.memoryBudget);
    if (selection.featureGraphic)
        co_await featureGraphics(run);
    if (selection.appIcon && project.hasGooglePlatforms())
        co_await playIcon(run);
    if (selection.creativeAssets)
        creativeAssets(run);
    if (selection.listingCopy) {
        const QList<LocaleCode> locales = sorted(selection.locales);
        const QString folder = QDir(run.folder).filePath(QStringLiteral("texts/listing"));
        const int n = writeListingTexts(project, locales, folder);
        run.summary.textFilesWritten = n;
        co_await progressPoint(run, QStringLiteral("Wrote ") + plural(n, QStringLiteral("listing file")));
    }
    // Comes after the stages, when the number of copied files and the skip list no longer change.
    writeReadme(QDir(run.folder).filePath(QStringLiteral("README.txt")), project, selection, run.filesCopied, run.skipped);

    run.summary.folder = run.folder;
    // Follows the project's own platform order; a platform for which the run gathered no figures
    // is left out, so hasProblems doesn't judge it.
    for (TargetPlatform p : project.platforms()) {
        const auto it = run.stats.find(p);
        if (it != run.stats.end())
            run.summary.perPlatform.append({p, it->second});
    }
    co_return run.summary;
}

} // namespace PublishExporter
