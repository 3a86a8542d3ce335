/*
 * Gives import tests a closed world: the constructor points the store, token and lookup addresses
 * in the user defaults at loopback servers, so an import talks to the fakes. A test first seeds
 * the fakes with apps, listings and pictures, then calls run(), which blocks until the importer's
 * task is done. Progress lines are gathered on the way, and the files that the import wrote are
 * read back from the profile's folders.
 */
#include "tests/import/ImportTestSupport.h"

#include "app/appstore/ASCAPI.h"
#include "app/core/AppUpdate.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/Project.h"
#include "app/play/PlayAddress.h"
#include "tests/play/PlayTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace importtest {

using testsupport::FakeResponse;

QByteArray pngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray jpegBytes(int width, int height)
{
    // A format without alpha, since JPEG stores no transparency.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

ImportTest::ImportTest()
    : m_oldTemp(qgetenv("TMPDIR"))
{
    // The folder has to exist before TMPDIR names it, because temporary files are created inside
    // that folder without making it first. The old value was saved in the initializer, before it
    // is replaced here.
    QDir().mkpath(folders.root() + "/tmp");
    qputenv("TMPDIR", (folders.root() + "/tmp").toLocal8Bit());
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(ASCAPI::baseURLKey(), asc.baseUrl().toString());
    defaults.setValue(PlayAddress::publisherBaseKey(), play.baseUrl().toString());
    defaults.setValue(PlayAddress::reportingBaseKey(), play.baseUrl().toString());
    defaults.setValue(PlayAddress::tokenEndpointKey(), play.tokenUrl().toString());
    defaults.setValue(AppUpdate::lookupUrlKey(), media.baseUrl().toString() + QStringLiteral("/lookup"));
    // No lookup result unless a test gives one.
    media.on("GET", "/lookup", FakeResponse::json(200, R"({"resultCount":0,"results":[]})"));
}

ImportTest::~ImportTest()
{
    // An unset variable and an empty one both read as empty, so both end up unset.
    if (m_oldTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_oldTemp);
}

ASCUploader::Credentials ImportTest::ascCredentials() const
{
    return {testsupport::FakeAppStoreConnect::keyID(), testsupport::FakeAppStoreConnect::issuerID(),
        asc.privateKeyPEM()};
}

QByteArray ImportTest::serviceAccount() const
{
    // The token address is the fake's, so signing in with this account stays on the loopback
    // server. playContext() has to allow such an address for that reason.
    const QJsonObject object {
        {"type", "service_account"},
        {"project_id", "brevano-test"},
        {"private_key_id", "0123456789abcdef"},
        {"private_key", QString::fromLatin1(playtest::privateKeyPem())},
        {"client_email", "publisher@brevano-test.iam.gserviceaccount.com"},
        {"token_uri", play.tokenUrl().toString()},
    };
    return QJsonDocument(object).toJson();
}

PlayContext ImportTest::playContext() const
{
    PlayContext context;
    // A constant in place of a random share keeps runs repeatable.
    context.jitter = [] { return 0.0; };
    context.allowLoopbackTokenEndpoint = true;
    return context;
}

QString ImportTest::mediaURL(const QString &path, const std::optional<QByteArray> &bytes)
{
    // The server matches paths as regular expressions, so the path is escaped: the dot in "/a.png"
    // must not match any other character. Without bytes the address is returned but no answer is
    // registered for it. The content type is image/png whatever the bytes hold.
    if (bytes)
        media.on("GET", QRegularExpression::escape(path), FakeResponse {200, *bytes, "image/png"});
    return media.baseUrl().toString() + path;
}

void ImportTest::answerLookup(const QByteArray &json)
{
    // Uses the same route as the empty answer from the constructor, which this one replaces.
    media.on("GET", "/lookup", FakeResponse::json(200, json));
}

// The ids build on one another, app to version to localization, so the order of the calls is
// fixed.
QString ImportTest::seedAppStoreApp()
{
    const QString app = asc.addApp("com.example.app", "Example");
    const QString version = asc.addVersion(app, "IOS", "READY_FOR_SALE");
    asc.setAttributes(version, {{"versionString", "2.0"}});
    const QString localization = asc.addVersionLocalization(version, "en-US");
    asc.setAttributes(localization, {{"description", "Apple text"}, {"whatsNew", "Apple news"}});
    return localization;
}

void ImportTest::seedPlayApp(const QJsonObject &listing)
{
    play.addApp("com.example.app");
    play.setListing("com.example.app", "en-US", listing);
}

void ImportTest::answerPlayImages(const QString &language, const QString &type, const QStringList &urls)
{
    // The position in `urls` serves as the image id: two URLs get "0" and "1".
    QJsonArray images;
    for (qsizetype i = 0; i < urls.size(); ++i)
        images.append(QJsonObject {{"id", QString::number(i)}, {"url", urls.at(i)}});
    play.server().on("GET", ".*/listings/" + language + "/" + type,
        FakeResponse::json(200, QJsonDocument(QJsonObject {{"images", images}}).toJson()));
}

StoreImporter::Progress ImportTest::progress()
{
    // The callback holds a pointer to the fixture and must not outlive it. The line is stored
    // before onLine runs, so a hook finds it in `lines` already and can, for instance, cancel the
    // token at a chosen point of the import.
    return [this](QString line) -> QCoro::Task<void> {
        lines << line;
        if (onLine)
            onLine(line);
        co_return;
    };
}

StoreImporter::Output ImportTest::run(const StoreImporter::Input &input)
{
    return testsupport::runTask(StoreImporter::run(input, progress(), context()));
}

QStringList ImportTest::libraryFiles() const
{
    const QDir library(ProfileStore::libraryFolder());
    QStringList files;
    QDirIterator it(library.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << library.relativeFilePath(it.next());
    // The iterator promises no order, so tests could not compare the list without sorting it.
    files.sort();
    return files;
}

QByteArray ImportTest::projectFile(const StoreImporter::Output &out, const QString &relative) const
{
    // The output has to hold a project, as it is dereferenced unchecked. A file that is missing or
    // cannot be opened reads as empty, just like an empty one.
    QFile file(QDir(ProfileStore::projectFolder(*out.project)).filePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace importtest
