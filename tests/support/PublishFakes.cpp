/*
 * Readies the stores for publish tests in separate steps: the fakes' addresses go into the shared
 * user defaults, one app is registered in both fakes, and a key file and screenshots are made as
 * input. The defaults outlast the call that set them, and a later call replaces them.
 */
#include "tests/support/PublishFakes.h"

#include "app/appstore/ASCAPI.h"
#include "app/core/UserDefaults.h"
#include "app/play/PlayAddress.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "tests/support/FakeGooglePlay.h"
#include "tests/support/PublishPeers.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace testsupport {

void pointStoresAt(const FakeAppStoreConnect &asc, const FakeGooglePlay &play)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(ASCAPI::baseURLKey(), asc.baseUrl().toString());
    defaults.setValue(PlayAddress::publisherBaseKey(), play.baseUrl().toString());
    // One fake server plays both the publishing and the reporting service, so the two keys get the
    // same address.
    defaults.setValue(PlayAddress::reportingBaseKey(), play.baseUrl().toString());
    defaults.setValue(PlayAddress::tokenEndpointKey(), play.tokenUrl().toString());
}

QByteArray serviceAccountJson(const FakeGooglePlay &play)
{
    // The key is one per program, so accounts made for two fakes differ only in token_uri.
    const QJsonObject account {{"type", "service_account"}, {"project_id", "brevano-test"},
        {"private_key_id", "0123456789abcdef"}, {"private_key", QString::fromLatin1(rsaPrivateKeyPem())},
        {"client_email", "publisher@brevano-test.iam.gserviceaccount.com"}, {"token_uri", play.tokenUrl().toString()}};
    return QJsonDocument(account).toJson();
}

QString addAppToStores(
    FakeAppStoreConnect &asc, FakeGooglePlay &play, const QString &identifier, const QStringList &locales)
{
    const QString app = asc.addApp(identifier);
    const QString version = asc.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    const QString info = asc.addAppInfo(app, "PREPARE_FOR_SUBMISSION");
    // Each localisation hangs on the id of the version or app info made above; an empty list
    // leaves both without any.
    for (const QString &code : locales) {
        asc.addVersionLocalization(version, code);
        asc.addAppInfoLocalization(info, code);
    }
    play.addApp(identifier);
    return app;
}

void writeStripedScreen(const QString &path, QSize size, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // Rows 0, 53, 106 and so on turn white: three rows in an image 120 high.
    for (int y = 0; y < size.height(); y += 53)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::white);
    ASSERT_TRUE(image.save(path, "PNG"));
}

} // namespace testsupport
