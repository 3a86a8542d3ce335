/*
 * Ties a test's client to its own fake server, and gives tests files to upload and a readable
 * record of progress. The fixture's constructor stores the fake's URL as a setting, and clients
 * from api() then share the fixture's clock and cancel token.
 */
#include "tests/appstore/ASCTestSupport.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace asctest {

namespace {

// Takes its arguments as parameters, which are copied into the coroutine frame; the captures of a
// coroutine lambda would go away with the lambda.
QCoro::Task<void> record(ProgressLog *log, ASCUploader::Progress progress)
{
    log->reports.append(progress);
    // The report is already in the list here, so a hook can count it.
    if (log->hook)
        log->hook(progress);
    co_return;
}

} // namespace

ASCUploader::ProgressHandler ProgressLog::handler()
{
    // Holds a plain pointer to the log, so the log must outlive the handler.
    return [log = this](ASCUploader::Progress progress) { return record(log, std::move(progress)); };
}

QStringList ProgressLog::messages() const
{
    QStringList out;
    for (const auto &report : reports) {
        if (!report.message.isEmpty())
            out.append(report.message);
    }
    return out;
}

ASCTest::ASCTest()
{
    // The members are built before this body runs, so the temporary folders are in place and the
    // fake has its URL.
    UserDefaults::standard().setValue(ASCAPI::baseURLKey(), fake.baseUrl().toString());
}

ASCUploader::Credentials ASCTest::credentials() const
{
    return {
        testsupport::FakeAppStoreConnect::keyID(), testsupport::FakeAppStoreConnect::issuerID(), fake.privateKeyPEM()};
}

std::unique_ptr<ASCAPI> ASCTest::api() const
{
    return std::make_unique<ASCAPI>(credentials(), clock, cancel);
}

QUrl ASCTest::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = QDir(files.path()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    return QUrl::fromLocalFile(path);
}

QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QJsonObject decodeTokenPart(const QByteArray &part)
{
    // Text that is not valid JSON gives an empty object, not an error.
    return QJsonDocument::fromJson(QByteArray::fromBase64(part, QByteArray::Base64UrlEncoding)).object();
}

} // namespace asctest
