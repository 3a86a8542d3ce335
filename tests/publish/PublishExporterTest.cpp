/*
 * Exports a small project from disk and checks the written folder, the summary and the progress
 * lines against each other. SetUp lays out sources, texts and a listing; each test narrows or
 * extends a selection, and run() waits for the export and collects its progress. Byte comparisons
 * go through checksums(), which leaves out the files that carry times. The last tests cover the
 * render plan, folder names and the summary's problem check without exporting.
 */
#include "app/core/CancelToken.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/publish/PublishExporter.h"
#include "tests/support/TempProfile.h"
#include "tests/core/RunTask.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace PublishExporter;

namespace {

const LocaleCode en("en-US");
const LocaleCode de("de-DE");

// ASSERT_TRUE returns from the function it stands in, which therefore has to be void. A failure
// here ends this helper, and the test itself goes on.
void writePng(const QString &path, QSize size, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // Some detail, so the pictures are not flat.
    for (int y = 0; y < size.height(); y += 37)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::white);
    ASSERT_TRUE(image.save(path, "PNG"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file below `folder` with its SHA-256, by relative path; README.txt and texts carry times.
QMap<QString, QByteArray> checksums(const QString &folder)
{
    QMap<QString, QByteArray> sums;
    // Hidden files are included, so a stray one in a single export shows up as a difference.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (relative == "README.txt" || relative.startsWith("texts/"))
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Keyed by relative path, so exports in different folders can be compared as whole maps.
        sums.insert(relative, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return sums;
}

class PublishExporterTest : public testsupport::TempProfileTest
{
protected:
    // Both iPhone sources and the Android one exist for en-US only; German screens have to fall
    // back to them. Slot 3 on the iPhone has no source at all and counts only because its override
    // makes it a poster.
    void SetUp() override
    {
        project = Project::make("My App: Plans", {TargetPlatform::ios, TargetPlatform::android}, {en, de}, en, "");
        projectFolder = folders.path("project");
        QDir().mkpath(projectFolder);
        for (int i = 1; i <= 2; ++i)
            writePng(projectFolder + QString("/screenshots/source/iphone/en-US/%1-screen.png").arg(i, 2, 10, QChar('0')),
                QSize(1290, 2796), QColor(20 * i, 80, 160));
        writePng(projectFolder + "/screenshots/source/android-phone/en-US/01-screen.png", QSize(1080, 2400), Qt::darkGreen);
        // Screen 3 is a poster on the iPhone.
        TemplateOverrides poster;
        poster.isMarketingRaw = true;
        poster.showsAwardRaw = true;
        ProjectScreens::setScreenOverrides(*project, projectFolder, poster, TargetPlatform::ios, 3);
        ProjectScreens::setHeadline(*project, projectFolder, "Plan your week in seconds with ease", 3, en);
        ProjectScreens::setHeadline(*project, projectFolder, "Woche planen", 3, de);
        ProjectScreens::setMarketingText(*project, projectFolder, "App of the Day", MarketingField::award, 3, en);
        writeFile(projectFolder + "/videos/iphone/en-US/01-preview.mov", "movie");
        // Must be neither copied nor counted, so the preview count stays at one.
        writeFile(projectFolder + "/videos/iphone/en-US/.hidden", "x");
        writeFile(projectFolder + "/feature-graphic/en-US/feature.png", "png");
        // An English name, German keywords and a support address lead to three text files: one for
        // each locale and one for the addresses.
        Listing listing;
        listing.name.insert(en, "My App");
        listing.keywords.insert(de, "plan,woche");
        listing.supportURL = "https://example.com/help";
        project->setListing(listing);
        parent = folders.path("exports");
        QDir().mkpath(parent);
    }

    // No app icon or German feature graphic exists in the project, so this selection also
    // exercises the skipped items.
    Selection everything() const
    {
        Selection s;
        s.screenshots = s.appPreviews = s.listingCopy = s.featureGraphic = s.appIcon = true;
        s.locales = {en, de};
        s.platforms = {TargetPlatform::ios, TargetPlatform::android};
        s.neverTranslate = true;
        return s;
    }

    // Waits for the export to end, so the handler may point at the caller's local variables.
    // Without `into`, the exporter names a folder of its own under `parent`; tests that expect an
    // exception pass it, because they get no summary to read the folder from.
    Summary run(const Selection &selection, int threads, QList<Progress> *lines = nullptr,
        std::optional<QString> into = std::nullopt, std::shared_ptr<CancelToken> cancel = {},
        std::function<void(const Progress &)> extra = {}, qint64 memoryBudget = 0)
    {
        RunOptions options;
        options.threads = threads;
        options.memoryBudget = memoryBudget;
        options.projectFolder = projectFolder;
        options.cancel = cancel;
        auto handler = [lines, extra](const Progress &p) {
            if (lines)
                lines->append(p);
            if (extra)
                extra(p);
        };
        return coretest::runTask(exportProject(*project, selection, parent, into, handler, options));
    }

    std::shared_ptr<Project> project;
    QString projectFolder;
    QString parent;
};

// A locale and a platform are chosen but no kind of content, which must be refused before the
// export folder is created.
TEST_F(PublishExporterTest, NothingSelectedThrowsAndCreatesNothing)
{
    Selection s;
    s.locales = {en};
    s.platforms = {TargetPlatform::ios};
    try {
        run(s, 1);
        FAIL();
    } catch (const ExportError &e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::noFilesSelected);
        EXPECT_EQ(e.userMessage(), "Nothing was selected to export.");
    }
    EXPECT_TRUE(QDir(parent).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(PublishExporterTest, ExportsTheFolderLayoutWithProgressInPlanOrder)
{
    QList<Progress> lines;
    const Summary summary = run(everything(), 0, &lines);
    const QDir folder(summary.folder);
    // The space, the colon and the second space of the project name each become one dash, hence
    // the double dash.
    EXPECT_TRUE(folder.dirName().startsWith("My-App--Plans-export-"));

    // iPhone: 3 planned (2 sources, a poster at 3) in both locales (de falls back to en's sources).
    for (const QString &code : {QString("en-US"), QString("de-DE")})
        for (int i = 1; i <= 3; ++i) {
            // The reader takes the size from the file header, so these large pictures need not be
            // decoded.
            QImageReader reader(folder.filePath(QString("screenshots/ios/%1/%2-screen.png").arg(code).arg(i, 2, 10, QChar('0'))));
            EXPECT_EQ(reader.size(), QSize(1290, 2796)) << code.toStdString() << i;
        }
    EXPECT_TRUE(folder.exists("screenshots/android/en-US/01-screen.png"));
    EXPECT_TRUE(folder.exists("previews/ios/en-US/01-preview.mov"));
    EXPECT_FALSE(folder.exists("previews/ios/en-US/.hidden"));
    // A locale with nothing to copy leaves no empty folder behind.
    EXPECT_FALSE(folder.exists("previews/ios/de-DE"));
    EXPECT_TRUE(folder.exists("feature-graphic/en-US/feature.png"));
    EXPECT_TRUE(folder.exists("texts/listing/en-US.txt"));
    EXPECT_TRUE(folder.exists("texts/listing/de-DE.txt"));
    EXPECT_TRUE(folder.exists("texts/listing/_urls.txt"));

    ASSERT_EQ(summary.perPlatform.size(), 2);
    // Three screens in two locales make 6 on the iPhone, and one screen in two locales makes 2 on
    // Android.
    EXPECT_EQ(summary.perPlatform[0].second.rendered, 6);
    EXPECT_EQ(summary.perPlatform[1].second.rendered, 2);
    // An item that was selected but never added is reported as skipped and does not count as a
    // problem.
    EXPECT_FALSE(summary.hasProblems());
    EXPECT_EQ(summary.previewsCopied, 1);
    EXPECT_EQ(summary.featureGraphicsCopied, 1);
    EXPECT_EQ(summary.textFilesWritten, 3);
    EXPECT_FALSE(summary.appIconDone);

    // Steps count up to the planned total, which is fixed from the start.
    ASSERT_FALSE(lines.isEmpty());
    // Holds with rendering on all cores too: the lines arrive in plan order without gaps,
    // whichever screen is finished first.
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].step, i + 1);
        EXPECT_EQ(lines[i].total, lines.size());
    }
    QStringList messages;
    for (const auto &p : lines)
        messages << p.message;
    const int third = messages.indexOf(LocaleCode::flag(de) + " de-DE — iPhone screen 3/3 ‘Woche planen’");
    // Needed before the next line: a missing message gives -1, and -1 + 1 would quietly compare
    // the first message instead.
    ASSERT_GE(third, 0) << messages.join("\n").toStdString();
    // The previews of a locale follow its last iPhone screen directly, and a copy step with no
    // files still takes its place in the count.
    EXPECT_EQ(messages[third + 1], "Copying iPhone previews — de-DE (0 files)");
    EXPECT_TRUE(messages.contains(LocaleCode::flag(en) + " en-US — iPhone screen 1/3 (no headline)"));
    EXPECT_TRUE(messages.contains(LocaleCode::flag(en) + " en-US — iPhone screen 3/3 ‘Plan your week in seconds with ease’"));
    EXPECT_TRUE(messages.contains("Copying iPhone previews — en-US (1 file)"));
    EXPECT_TRUE(messages.contains("Skipping feature graphic — de-DE (none uploaded)"));
    EXPECT_TRUE(messages.contains("Skipping Play Store app icon (none added)"));
    EXPECT_EQ(messages.last(), "Wrote 3 listing files");

    QFile readme(folder.filePath("README.txt"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    EXPECT_TRUE(text.contains("  • app-icon/      — Play Store app icon, 512×512\n"));
    // Eight screens, one preview and one feature graphic make 10; the three listing files are not
    // part of this number. German comes first although the selection names English first.
    EXPECT_TRUE(text.contains("Locales: de-DE, en-US\nFiles copied: 10\n"));
    EXPECT_TRUE(text.contains("Skipped:\n  • feature graphic for de-DE (none uploaded)\n  • Play Store app icon (none added)\n"));
}

TEST_F(PublishExporterTest, AllCoreAndOneCoreRunsAreByteIdentical)
{
    Selection s = everything();
    s.listingCopy = false;
    const Summary first = run(s, 0);
    // Every further run gets its own target, so no run finds files of an earlier one.
    const Summary second = run(s, 0, nullptr, parent + "/second");
    const Summary single = run(s, 1, nullptr, parent + "/single");
    // A budget of two Android renders but one iPhone render (70 MB): two threads, and while an
    // iPhone screen renders the other thread waits.
    const Summary narrow = run(s, 4, nullptr, parent + "/narrow", {}, {}, 70'000'000);
    const auto sums = checksums(first.folder);
    // The exact count comes first, because two empty exports would also compare as equal.
    EXPECT_EQ(sums.size(), 10); // 6 iPhone and 2 Android screens, a preview, a feature graphic
    EXPECT_EQ(sums, checksums(second.folder));
    EXPECT_EQ(sums, checksums(single.folder));
    EXPECT_EQ(sums, checksums(narrow.folder));
}

TEST_F(PublishExporterTest, MissingSourcesAreRecordedAndTheRunGoesOn)
{
    Selection s;
    s.screenshots = true;
    s.locales = {en};
    s.platforms = {TargetPlatform::ios, TargetPlatform::android, TargetPlatform::ipados};
    // Empty overrides turn slot 3 back into an ordinary screen, so the poster no longer plays a
    // part in this run.
    ProjectScreens::setScreenOverrides(*project, projectFolder, TemplateOverrides {}, TargetPlatform::ios, 3);
    // The only Android source goes, while the platform stays selected, so its one expected screen
    // cannot be rendered.
    QDir(projectFolder + "/screenshots/source/android-phone").removeRecursively();
    QList<Progress> lines;
    const Summary summary = run(s, 2, &lines);
    // A selected platform that the project does not target gets no entry, not an entry with zeros.
    ASSERT_EQ(summary.perPlatform.size(), 2); // the project has no iPad
    const auto &android = summary.perPlatform[1].second;
    EXPECT_EQ(android.expected, 1);
    EXPECT_EQ(android.rendered, 0);
    EXPECT_TRUE(android.failedLocales.contains(en));
    // Stops the test before the list is indexed, in case no failure was recorded.
    ASSERT_EQ(android.failures.size(), 1);
    EXPECT_EQ(android.failures[0], LocaleCode::flag(en) + " en-US screen 1: No screenshot uploaded for this slot.");
    EXPECT_TRUE(summary.hasProblems());
    // The failed screen still takes its progress step, so the count does not stall on a missing
    // source.
    EXPECT_EQ(lines.last().message, LocaleCode::flag(en) + " en-US — Android screen 1/0 (no headline)");
}

TEST_F(PublishExporterTest, CancelAtAProgressPointLeavesLaterScreensUnwritten)
{
    // Brings the iPhone to five sources, so two screens remain after the one at which the run is
    // cancelled.
    for (int i = 3; i <= 5; ++i)
        writePng(projectFolder + QString("/screenshots/source/iphone/en-US/%1-screen.png").arg(i, 2, 10, QChar('0')),
            QSize(1290, 2796), QColor(10, 10, 10 * i));
    Selection s;
    s.screenshots = true;
    s.locales = {en};
    s.platforms = {TargetPlatform::ios};
    auto cancel = CancelToken::make();
    QString folder;
    auto onProgress = [&](const Progress &p) {
        // Cancels from inside the progress call of screen 3. That screen is still written, while 4
        // and 5 must not appear, even if other threads have already begun them.
        if (p.message.contains("screen 3/5"))
            cancel->cancel();
    };
    EXPECT_THROW(run(s, 0, nullptr, parent + "/cancelled", cancel, onProgress), Cancelled);
    const QDir out(parent + "/cancelled/screenshots/ios/en-US");
    EXPECT_EQ(out.entryList(QDir::Files), (QStringList {"01-screen.png", "02-screen.png", "03-screen.png"}));
    // The README must be absent as well, so a cancelled folder does not look like a finished
    // export.
    EXPECT_FALSE(QFile::exists(parent + "/cancelled/README.txt"));
}

TEST_F(PublishExporterTest, RenderPlanCountsScreensAndProgressPoints)
{
    // Plans anew at each call from the project as it then is, so changed overrides count in the
    // next plan.
    auto plan = [&](const Selection &s) { return renderPlan(*project, projectFolder, s); };
    Selection s;
    s.screenshots = true;
    s.locales = {en, de};
    s.platforms = {TargetPlatform::ios, TargetPlatform::android};
    RenderPlan p = plan(s);
    EXPECT_EQ(p.screenCounts.value("ios|en-US"), 3);
    EXPECT_EQ(p.screenCounts.value("ios|de-DE"), 3); // the default locale's sources
    EXPECT_EQ(p.screenCounts.value("android|en-US"), 1);
    // The eight screens of both platforms and locales, and one further progress step.
    EXPECT_EQ(p.total, 3 + 3 + 1 + 1 + 1);

    TemplateOverrides all;
    // Set for the whole project, this makes every slot a poster that needs no source. The counts
    // then rise to 10 on the iPhone and 8 on Android, however many pictures exist.
    all.isMarketingRaw = true;
    project->setTemplateOverrides(all);
    p = plan(s);
    EXPECT_EQ(p.screenCounts.value("android|de-DE"), 8);
    EXPECT_EQ(p.screenCounts.value("ios|en-US"), 10);

    Selection listing;
    listing.listingCopy = true;
    listing.locales = {en, de, LocaleCode("fr-FR")};
    EXPECT_EQ(plan(listing).total, 3);
    Selection creatives;
    creatives.creativeAssets = true;
    // Neither a locale nor a platform is chosen, yet this kind of content takes one step, with no
    // screens counted.
    EXPECT_EQ(plan(creatives).total, 1);
    EXPECT_TRUE(plan(creatives).screenCounts.isEmpty());
}

TEST(PublishExporterNamesTest, FolderSafeNames)
{
    // Accented letters and the existing dash are kept, while the space and the exclamation mark
    // each turn into a dash.
    EXPECT_EQ(folderSafeName("Café Déjà-vu!"), "Café-Déjà-vu-");
    EXPECT_EQ(folderSafeName(QString(60, QChar('a'))).size(), 40);
    // Forty characters: a letter beyond the basic plane or with its accent is kept whole at the cut.
    EXPECT_EQ(folderSafeName(QString(39, QChar('a')) + QStringLiteral("\U0001D49Cbc")),
        QString(39, QChar('a')) + QStringLiteral("\U0001D49C"));
    // The letter e and its combining accent are two code units but count as one character. The
    // result is thus 41 units long, and only the z is cut off.
    EXPECT_EQ(folderSafeName(QString(39, QChar('a')) + QStringLiteral("e\u0301z")),
        QString(39, QChar('a')) + QStringLiteral("e\u0301"));
    // The slash has to go, as it would otherwise add a folder level; the underscore may stay.
    EXPECT_EQ(folderSafeName("a/b_c"), "a-b_c");
    EXPECT_EQ(existingModeFromRaw(u"changedOnly"), ExistingMode::changedOnly);
    // Text that matches no mode gives an empty result, not some default mode.
    EXPECT_FALSE(existingModeFromRaw(u"Replace"));
}

TEST(PublishExporterSummaryTest, ProblemsComeFromFailureListsAndShortRenders)
{
    Summary summary;
    EXPECT_FALSE(summary.hasProblems());
    // An error text alone is enough, even with no platform in the summary.
    summary.playReleaseNotesTrackError = "track";
    EXPECT_TRUE(summary.hasProblems());
    Summary shortRender;
    Summary::PlatformStats stats;
    // One of two screens rendered counts as a problem although the failure list is empty.
    stats.expected = 2;
    stats.rendered = 1;
    shortRender.perPlatform.append({TargetPlatform::ios, stats});
    EXPECT_TRUE(shortRender.hasProblems());
}

} // namespace
