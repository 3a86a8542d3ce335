#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/import/StoreImporter.h"
#include "app/play/PlayContext.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "tests/support/FakeGooglePlay.h"
#include "tests/support/FakeServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace importtest {

// A PNG picture of the given size, and the same picture as JPEG.
QByteArray pngBytes(int width = 4, int height = 8, QColor color = Qt::red);
QByteArray jpegBytes(int width = 4, int height = 8);

// Every test gets its own user folders, the two store fakes, and one more loopback server that
// plays the stores' media hosts and the public App Store lookup (the update check's lookup
// setting points at its "/lookup").
class ImportTest : public testsupport::TempProfileTest
{
protected:
    ImportTest();
    ~ImportTest() override;

    ASCUploader::Credentials ascCredentials() const;
    QByteArray serviceAccount() const;
    PlayContext playContext() const;
    StoreImporter::Context context() const { return {cancel, playContext()}; }

    // A media address on the media host, answered with `bytes` (status 200) when given.
    QString mediaURL(const QString &path, const std::optional<QByteArray> &bytes = std::nullopt);
    // The lookup endpoint answers this JSON body.
    void answerLookup(const QByteArray &json);

    // The App Store app "com.example.app" with a live version "2.0" and an en-US localization;
    // returns the localization id.
    QString seedAppStoreApp();
    // The Google Play app "com.example.app" with an en-US listing.
    void seedPlayApp(const QJsonObject &listing);
    // Answers the Play image list of a language and type with these URLs.
    void answerPlayImages(const QString &language, const QString &type, const QStringList &urls);

    StoreImporter::Progress progress();
    StoreImporter::Output run(const StoreImporter::Input &input);

    // Files below the profile's library folder, relative to it, sorted.
    QStringList libraryFiles() const;
    QByteArray projectFile(const StoreImporter::Output &out, const QString &relative) const;

    testsupport::FakeAppStoreConnect asc;
    testsupport::FakeGooglePlay play;
    testsupport::FakeServer media;
    std::shared_ptr<CancelToken> cancel = CancelToken::make();
    QStringList lines;
    std::function<void(const QString &)> onLine;

private:
    // The downloads' temporary folder is the test's own (tests run in parallel).
    QByteArray m_oldTemp;
};

} // namespace importtest
