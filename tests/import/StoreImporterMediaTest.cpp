// Downloads, media hand-over, header and search images and the icon of an import.
#include "app/core/PrivateFolder.h"
#include "app/core/ProfileStore.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/Project.h"
#include "tests/import/ImportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace importtest;
using testsupport::FakeResponse;

namespace {

// Fixture for the media half of an import: the tests call single StoreImporter steps rather than a
// whole run, and check the project's folder and the temporary folder afterwards.
class StoreImporterMediaTest : public ImportTest
{
protected:
    // GoogleTest builds a new fixture for each test, so an icon path set by one test can't reach
    // the next.
    std::shared_ptr<Project> project = Project::make("P", {TargetPlatform::ios}, {LocaleCode("en-US")},
        LocaleCode("en-US"), QString());
    QString folder() const { return ProfileStore::projectFolder(*project); }
    // Names of the downloads still waiting in the private temporary folder. Tests expect it to be
    // empty once a step has stored or dropped its files, on success and on failure alike.
    QStringList temporaryImports() const
    {
        return QDir(*PrivateFolder::temporary()).entryList({"import-*"}, QDir::Files);
    }
};

} // namespace

// Four URLs go in and two files come out: a URL that gives no file is left out of the result
// without failing the others.
TEST_F(StoreImporterMediaTest, DownloadsOnlyWebAnswersThatArrived)
{
    QTemporaryDir local;
    const QString secret = local.filePath("secret.txt");
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("private");
    file.close();

    // The local file exists and could be read, so its absence from the result shows that the
    // scheme is refused, not that the read failed.
    const QList<QUrl> urls {QUrl(mediaURL("/a", QByteArray("A"))), QUrl(mediaURL("/gone")), QUrl::fromLocalFile(secret),
        QUrl(mediaURL("/c", QByteArray("C")))};
    const QStringList files = testsupport::runTask(StoreImporter::downloadFiles(urls, "png", cancel));
    ASSERT_EQ(files.size(), 2);
    // The eight characters, a dash and the 27 after it have the length of a UUID; the captured
    // digit is the URL's position in the list. Positions 0 and 3 arrive here, so the number keeps
    // the gap left by 1 and 2 and a file can be matched to its URL.
    const QRegularExpression name("^import-[0-9A-F]{8}-[0-9A-F-]{27}-(\\d)\\.png$");
    const auto first = name.match(QFileInfo(files.at(0)).fileName());
    const auto second = name.match(QFileInfo(files.at(1)).fileName());
    ASSERT_TRUE(first.hasMatch() && second.hasMatch()) << files.join(' ').toStdString();
    EXPECT_EQ(first.captured(1), "0");
    EXPECT_EQ(second.captured(1), "3");
    QFile c(files.at(1));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), "C");
    // The caller of downloadFiles owns the files it returns and has to remove them; here they are
    // still on disk until this call.
    StoreImporter::removeTemporaryFiles(files);
    EXPECT_TRUE(temporaryImports().isEmpty());
}

// A media host that points at a local file or never stops sending leaves nothing in the import:
// the redirect is refused, and the body ends at the limit every download carries.
TEST_F(StoreImporterMediaTest, HostileMediaHostsLeaveNothing)
{
    QTemporaryDir local;
    const QString secret = local.filePath("id_ed25519");
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PRIVATE KEY");
    file.close();
    media.on("GET", "/moved", FakeResponse::text(302, "").withHeader("Location", QUrl::fromLocalFile(secret).toEncoded()));
    media.on("GET", "/endless", FakeResponse::endlessBody());

    const QList<QUrl> urls {QUrl(mediaURL("/moved")), QUrl(mediaURL("/endless"))};
    EXPECT_TRUE(testsupport::runTask(StoreImporter::downloadFiles(urls, "png", cancel)).isEmpty());
    EXPECT_TRUE(temporaryImports().isEmpty());
}

// A preview of a few megabytes arrives whole in its file; one whose connection is cut part-way, or
// whose answer is an error page, leaves no file, not even a partial one.
TEST_F(StoreImporterMediaTest, PreviewsAreWrittenAsTheyArriveAndOnlyWhole)
{
    // The bytes start uninitialized and the loop below sets each of them. The pattern changes
    // along the body, so swapped or misplaced pieces show up in the comparison, not only a wrong
    // length.
    QByteArray movie(6 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < movie.size(); ++i)
        movie[i] = char((i * 131) >> 7);
    // The connection ends after 3 of the 6 MiB, when part of the body has already been sent.
    media.on("GET", "/cut", FakeResponse::dropped(movie.left(3 * 1024 * 1024)));
    media.on("GET", "/missing", FakeResponse::text(404, movie.left(1024)));

    const QList<QUrl> urls {QUrl(mediaURL("/cut")), QUrl(mediaURL("/whole", movie)), QUrl(mediaURL("/missing"))};
    const QStringList files = testsupport::runTask(StoreImporter::downloadFiles(urls, "mp4", cancel));
    ASSERT_EQ(files.size(), 1);
    // The suffix is the position in the list, 1 for the middle URL, although it is the only file
    // returned.
    EXPECT_TRUE(files.first().endsWith("-1.mp4")) << qPrintable(files.first());
    QFile whole(files.first());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(whole.readAll(), movie);
    EXPECT_EQ(temporaryImports(), QStringList {QFileInfo(files.first()).fileName()});
    // Counts files of any name, hidden ones too, so a partial download kept under another name
    // than import-* would be noticed.
    EXPECT_EQ(QDir(*PrivateFolder::temporary()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    StoreImporter::removeTemporaryFiles(files);
    EXPECT_TRUE(temporaryImports().isEmpty());
}

// The download itself works; storing the picture in the project is what fails. The error must
// reach the caller, and the temporary file must be gone by then.
TEST_F(StoreImporterMediaTest, FailedHandOverStillRemovesItsTemporaryFiles)
{
    PlayDownloader::FetchedListing google;
    google.screenshots = {{TargetPlatform::android, LocaleCode("en-US"), {}, QUrl(mediaURL("/s", pngBytes()))}};
    QDir().mkpath(folder() + "/screenshots/source");
    // A plain file takes the place of the device's folder, so the folder can't be created and the
    // hand-over throws.
    QFile blocker(folder() + "/screenshots/source/android-phone");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_ANY_THROW(testsupport::runTask(
        StoreImporter::downloadScreenshots(std::nullopt, google, project, progress(), cancel)));
    // One progress line shows that the step had begun its download before it failed.
    EXPECT_EQ(lines.size(), 1);
    EXPECT_TRUE(temporaryImports().isEmpty());
}

// The header arrives as 300 by 100 and is stored as 3840 by 1646 without transparency. The search
// image arrives too, but its body is no picture: it is skipped, not thrown, and not counted.
TEST_F(StoreImporterMediaTest, HeaderAndSearchImagesAreRedrawnToTheirStoreSize)
{
    ASCDownloader::FetchedListing apple;
    const LocaleCode en("en-US");
    apple.creatives = {{en, CreativePlacement::header, QUrl(mediaURL("/h", pngBytes(300, 100)))},
        {en, CreativePlacement::searchResults, QUrl(mediaURL("/s", QByteArray("<html>not an image</html>")))}};
    const int count = testsupport::runTask(StoreImporter::downloadCreatives(apple, project, progress(), cancel));
    EXPECT_EQ(count, 1);
    const QString line = LocaleCode::flag(en) + " en-US: downloading header and search images…";
    // The line is reported once for each image, including the one that is later dropped, so two
    // equal lines are expected.
    EXPECT_EQ(lines, (QStringList {line, line}));
    const QImage header(*CreativeAssetStore::filePath(folder(), CreativePlacement::header, en));
    EXPECT_EQ(header.size(), QSize(3840, 1646));
    EXPECT_FALSE(header.hasAlphaChannel());
    // filePath gives a path whether or not a file is there, so existence has to be tested
    // separately.
    EXPECT_FALSE(QFile::exists(*CreativeAssetStore::filePath(folder(), CreativePlacement::searchResults, en)));
    EXPECT_TRUE(temporaryImports().isEmpty());
}

TEST_F(StoreImporterMediaTest, IconTakesTheFirstCandidateThatIsAnImage)
{
    // The lookup's artwork is an error page served with 200; the build icon is missing; the Play
    // icon is a real picture.
    answerLookup(R"({"results":[{"artworkUrl100":")" + media.baseUrl().toString().toUtf8()
        + R"(/art/100x100bb.jpg"}]})");
    // The lookup names 100x100bb.jpg, but the importer rewrites the end of that address and asks
    // for the 1024 pixel PNG, so the answer is registered under the rewritten path.
    mediaURL("/art/1024x1024bb.png", QByteArray("<html>oops</html>"));
    const QByteArray icon = pngBytes(32, 32, Qt::yellow);
    const bool imported = testsupport::runTask(StoreImporter::importIcon("com.example.app",
        QUrl(mediaURL("/build-icon")), QUrl(mediaURL("/play-icon", icon)), project, progress(), cancel));
    EXPECT_TRUE(imported);
    EXPECT_EQ(lines, QStringList {"Downloading app icon…"});
    QFile stored(folder() + "/icon.png");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // A PNG icon is stored byte for byte, without being encoded again.
    EXPECT_EQ(stored.readAll(), icon);
    EXPECT_EQ(project->iconRelativePath(), "icon.png");
    // One request for each earlier candidate shows that they were tried before the Play icon and
    // not repeated.
    EXPECT_EQ(media.requests("GET", "/art/1024x1024bb.png").size(), 1);
    EXPECT_EQ(media.requests("GET", "/build-icon").size(), 1);
    EXPECT_TRUE(temporaryImports().isEmpty());
}

// Having no icon is an ordinary result, false, and not an error. Without a candidate nothing is
// reported or requested; with one that fails, the project keeps no icon path and no file.
TEST_F(StoreImporterMediaTest, IconWithoutCandidatesOrDownloads)
{
    EXPECT_FALSE(testsupport::runTask(
        StoreImporter::importIcon(std::nullopt, std::nullopt, std::nullopt, project, progress(), cancel)));
    EXPECT_TRUE(lines.isEmpty());
    // Has to come before the second import, which does send a request.
    EXPECT_TRUE(media.requests().isEmpty());

    EXPECT_FALSE(testsupport::runTask(StoreImporter::importIcon(
        std::nullopt, QUrl(mediaURL("/gone")), std::nullopt, project, progress(), cancel)));
    EXPECT_EQ(project->iconRelativePath(), std::nullopt);
    EXPECT_FALSE(QFile::exists(folder() + "/icon.png"));
}

// The characters & = + would change the meaning of a query if sent as they are, so they must go
// out as %26, %3D and %2B. The space becomes %20 and é its two UTF-8 bytes, %C3%A9.
TEST_F(StoreImporterMediaTest, LookupSendsTheBundleIDAsOneQueryValue)
{
    testsupport::runTask(StoreImporter::lookupArtworkURL("com.a&b=c+d é", cancel));
    const auto requests = media.requests("GET", "/lookup");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().rawTarget, "/lookup?bundleId=com.a%26b%3Dc%2Bd%20%C3%A9");
    // An unescaped & would have split the value into a second item.
    EXPECT_EQ(requests.first().query.queryItems(QUrl::FullyDecoded).size(), 1);
}
