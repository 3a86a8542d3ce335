/*
 * Runs ASCSigningManager against a fake App Store Connect and an in-memory secret store, covering
 * certificates, bundle IDs and profiles. For a certificate, the manager lists what Apple holds,
 * compares it with the record in the local slot, and either reuses that record or sends a signing
 * request, packs the answer with its key into a PKCS#12 file and saves it. Tests check the
 * returned value, the progress lines, the slot and what the fake recorded. The fake and the slots
 * keep their state through a test, so later steps build on earlier ones.
 */
#include "app/appstore/ASCSigningManager.h"

#include "app/appstore/ASCSigningAPI.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SigningSlots.h"
#include "tests/appstore/ASCTestSupport.h"
#include "tests/support/Pkcs12Files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

using asctest::failureOf;
using asctest::run;
using testsupport::FakeResponse;
using Failure = ASCSigningManager::Failure;

namespace {

class ASCSigningManagerTest : public asctest::ASCSigningTest
{
protected:
    // The callback holds a pointer to the fixture, so a task that reports through it has to finish
    // while the fixture is alive.
    ASCSigningManager::ProgressReporter progress()
    {
        return [this](const QString &line) { lines.append(line); };
    }

    // QCoro tasks can be moved but not copied, hence the move. This helper is for the manager's
    // own Failure; tests that expect SecretStoreError or the client's ASCSigningAPI::Failure use
    // failureOf and rethrow what it returns.
    template <typename T> std::optional<Failure> managerFailureOf(QCoro::Task<T> task)
    {
        return asctest::errorOf<Failure>(std::move(task));
    }

    // Lines pile up over several calls, so a test that checks a later call by itself clears the
    // list first.
    QStringList lines;
};

struct Pkcs12Contents
{
    // DER bytes, which can be compared one for one with what the fake issued.
    QByteArray certificate;
    bool keyMatches = false;
};

// Opens the PKCS#12 file with OpenSSL: the certificate's DER and whether the key belongs to it.
std::optional<Pkcs12Contents> openPkcs12(const QByteArray &file, const QString &password)
{
    // d2i_PKCS12 moves the pointer it is given past the bytes it has read, so it gets a local one.
    const auto *bytes = reinterpret_cast<const unsigned char *>(file.constData());
    PKCS12 *p12 = d2i_PKCS12(nullptr, &bytes, long(file.size()));
    if (!p12)
        return std::nullopt;
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    // A wrong password makes PKCS12_parse return 0, which ends as an empty result. That lets
    // callers use this function to prove that a password is refused as well as accepted.
    const bool parsed = PKCS12_parse(p12, password.toUtf8().constData(), &key, &certificate, nullptr) == 1;
    // After a successful parse the key and the certificate are objects of their own that this
    // function must free, so the container can go first.
    PKCS12_free(p12);
    std::optional<Pkcs12Contents> contents;
    if (parsed && key && certificate) {
        // Given a null pointer, i2d_X509 allocates the buffer itself. QByteArray copies the bytes,
        // and the buffer is then released with OpenSSL's own free function.
        unsigned char *der = nullptr;
        const int length = i2d_X509(certificate, &der);
        contents = Pkcs12Contents {
            QByteArray(reinterpret_cast<const char *>(der), length), X509_check_private_key(certificate, key) == 1};
        OPENSSL_free(der);
    }
    // Both calls accept null, so they also serve the case where the parse failed and nothing was
    // filled in.
    EVP_PKEY_free(key);
    X509_free(certificate);
    return contents;
}

// The stored record's file holds exactly the certificate the fake issued, with its own key, and
// opens with the openssl tool under the generated password when the tool is installed.
void expectPackedCertificate(const SigningCertificate &record, const QByteArray &issuedDer)
{
    EXPECT_EQ(record.p12Password.size(), 24);
    const QByteArray file = QByteArray::fromBase64(record.p12Base64.toLatin1());
    const auto contents = openPkcs12(file, record.p12Password);
    // Stops before the empty optional would be dereferenced. A fatal assertion leaves just this
    // helper, so the calling test carries on after it.
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->certificate, issuedDer);
    EXPECT_TRUE(contents->keyMatches);
    // Without this, a file that opens under whatever password it is given would pass the checks
    // above.
    EXPECT_FALSE(openPkcs12(file, "wrong-password"));

    // On machines without the tool the checks made through the OpenSSL library have to do.
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty())
        return;
    QTemporaryDir folder;
    QFile out(folder.filePath("certificate.p12"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    // Closing flushes what QFile still buffers, so the other process reads a complete file.
    out.close();
    QProcess process;
    process.start(
        openssl, {"pkcs12", "-info", "-nokeys", "-in", out.fileName(), "-passin", "pass:" + record.p12Password});
    ASSERT_TRUE(process.waitForFinished(30000));
    // With -nokeys the tool prints the certificate and its attributes but no private key. The
    // friendlyName attribute is the label the file was packed with.
    const QByteArray output = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("-----BEGIN CERTIFICATE-----"));
    EXPECT_TRUE(output.contains("friendlyName"));
}

TEST_F(ASCSigningManagerTest, IssuesStoresAndThenReusesTheDistributionCertificate)
{
    const auto first = run(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", progress()));
    EXPECT_TRUE(first.created);
    EXPECT_EQ(lines,
        QStringList({"Checking your distribution certificate", "Asking Apple for a distribution certificate",
            "Storing the certificate securely"}));
    ASSERT_EQ(fake.issuedCertificates().size(), 1);
    const auto issued = fake.issuedCertificates().first();
    EXPECT_EQ(issued.certificateType, "DISTRIBUTION");
    EXPECT_TRUE(issued.requestPEM.startsWith("-----BEGIN CERTIFICATE REQUEST-----"));
    EXPECT_EQ(first.ascID, issued.id);
    EXPECT_EQ(first.stored.ascSerialNumber, issued.serialNumber);
    // No file was chosen here, so the name of the issued certificate fills the field.
    EXPECT_EQ(first.stored.fileName, "Apple Distribution: Fake Team (FAKETEAM01)");
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), first.stored);
    // The distribution and the Mac installer certificate live in separate slots; issuing one must
    // leave the other empty.
    EXPECT_EQ(SigningCertificate::readMacInstaller().valueOrThrow(), std::nullopt);
    expectPackedCertificate(first.stored, issued.der);

    // Listed again: reused, nothing requested.
    lines.clear();
    const auto second = run(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", progress()));
    EXPECT_FALSE(second.created);
    EXPECT_EQ(second.ascID, issued.id);
    EXPECT_EQ(second.stored, first.stored);
    EXPECT_EQ(
        lines, QStringList({"Checking your distribution certificate", "Reusing the certificate you already have"}));
    EXPECT_EQ(fake.issuedCertificates().size(), 1);

    // Its serial no longer listed (revoked elsewhere): a new one replaces the record; with one
    // other certificate listed the team ends up holding two.
    addDistribution("OTHER1");
    run(ASCSigningManager::revokeCertificate(issued.id, credentials()));
    EXPECT_EQ(fake.revokedCertificates(), QStringList {issued.id});
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), first.stored) << "revoking leaves the slot alone";
    const auto third = run(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", progress()));
    EXPECT_TRUE(third.created);
    ASSERT_EQ(fake.issuedCertificates().size(), 2);
    EXPECT_EQ(third.ascID, fake.issuedCertificates().last().id);
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), third.stored);
    EXPECT_NE(third.stored.ascSerialNumber, first.stored.ascSerialNumber);
    EXPECT_EQ(fake.resourceIDs("certificates").size(), 2);
}

TEST_F(ASCSigningManagerTest, ListingReadsWhatAppleGives)
{
    // Three spellings of a date are tried: milliseconds with an offset, a plain Z, and words that
    // are no date. The last gives an empty expiration while the certificate itself stays in the
    // list.
    addDistribution("S1", {{"expirationDate", "2026-05-01T10:20:30.500+00:00"}});
    // Lacking both name and serial, this one is listed under a general name with an empty serial.
    // ASCSigningCheck differs: it leaves a certificate without a name out of its count.
    fake.addCertificate("DISTRIBUTION", {{"expirationDate", "2026-06-01T00:00:00Z"}});
    addDistribution("S3", {{"expirationDate", "next spring"}});
    // The record has no password and could not be used for signing, yet its serial still marks S3
    // as ours. Marking and reusing follow different rules.
    SigningCertificate {"MIIp12", "", std::nullopt, QDateTime::currentDateTimeUtc(), QString("S3")}.save(
        SigningSlots::distributionCertificate());

    const auto listed = run(ASCSigningManager::listDistributionCertificates(credentials()));
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].name, "Apple Distribution: S1");
    EXPECT_EQ(listed[0].expirationDate, QDateTime(QDate(2026, 5, 1), QTime(10, 20, 30, 500), Qt::UTC));
    EXPECT_FALSE(listed[0].isOurs);
    EXPECT_EQ(listed[1].name, "Distribution certificate");
    EXPECT_EQ(listed[1].serialNumber, "");
    EXPECT_EQ(listed[1].expirationDate, QDateTime(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(listed[2].expirationDate, std::nullopt);
    EXPECT_TRUE(listed[2].isOurs);

    // Entries without an id or attributes are left out.
    const QJsonArray data {QJsonObject {{"type", "certificates"}, {"id", "bare"}},
        QJsonObject {{"type", "certificates"}, {"attributes", QJsonObject {{"name", "No id"}}}},
        QJsonObject {{"type", "certificates"}, {"id", "kept"}, {"attributes", QJsonObject {}}}};
    // An attributes object that is present but empty is enough to keep an entry, as "kept" shows.
    // "bare" drops out because the key is missing altogether, and the second entry because it has
    // no id.
    fake.server().enqueue(
        "GET", "/v1/certificates", FakeResponse::json(200, QJsonDocument(QJsonObject {{"data", data}}).toJson()));
    const auto scripted = run(ASCSigningManager::listDistributionCertificates(credentials()));
    ASSERT_EQ(scripted.size(), 1);
    EXPECT_EQ(scripted[0].id, "kept");
}

TEST_F(ASCSigningManagerTest, TwoOtherCertificatesAreTheLimit)
{
    const QString a = addDistribution("A1");
    const QString b = addDistribution("B2");
    // Our record names B2 but has no password, so it cannot be reused: still the limit.
    SigningCertificate {"MIIp12", "", std::nullopt, QDateTime::currentDateTimeUtc(), QString("B2")}.save(
        SigningSlots::distributionCertificate());
    const auto failure
        = managerFailureOf(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", progress()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Failure::Kind::certificateLimit);
    // The failure carries the certificates in the order they were listed, so a caller can offer
    // them for revoking. B2 is marked as ours by its serial although its record cannot be reused.
    ASSERT_EQ(failure->certificates().size(), 2);
    EXPECT_EQ(failure->certificates()[0].id, a);
    EXPECT_FALSE(failure->certificates()[0].isOurs);
    EXPECT_EQ(failure->certificates()[1].id, b);
    EXPECT_TRUE(failure->certificates()[1].isOurs);
    EXPECT_EQ(failure->errorDescription(),
        "Your team is at Apple's limit for distribution certificates. Revoke one you no longer use, then try again.");
    // The limit is read off the listing, so the manager gives up before it asks Apple for a
    // certificate.
    EXPECT_TRUE(fake.server().requests("POST", "/v1/certificates").isEmpty());
}

TEST_F(ASCSigningManagerTest, ACertificateThatCannotBeStoredIsRevoked)
{
    // The fake lists no certificate with the serial GONE, so both operations go on to issue a new
    // one. The record also serves to show, at the end, that the slots were left as they were.
    const SigningCertificate earlier {
        "MIIold", "old-password", std::nullopt, QDateTime::currentDateTimeUtc(), QString("GONE")};
    earlier.save(SigningSlots::distributionCertificate());
    earlier.save(SigningSlots::macInstallerCertificate());
    // Has to come after the two saves above, which need a working store. From here on reads still
    // succeed and writes fail, so each operation gets as far as storing its new certificate.
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::failed);

    // Wrapped in lambdas so that an operation begins when it is called, and so that the first can
    // be run once more further down.
    const std::function<std::exception_ptr()> operations[] = {
        [&] { return failureOf(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", {})); },
        [&] { return failureOf(ASCSigningManager::ensureMacInstallerCertificate(credentials(), "Lumen", {})); },
    };
    for (const auto &operation : operations) {
        const std::exception_ptr failure = operation();
        ASSERT_TRUE(failure);
        EXPECT_THROW(std::rethrow_exception(failure), SecretStoreError);
        // The certificate issued last must be the one revoked last. If its private key could not
        // be kept, it would stay listed at Apple, and a distribution certificate would take up one
        // of the team's two places, without being usable here.
        EXPECT_EQ(fake.revokedCertificates().last(), fake.issuedCertificates().last().id);
    }
    EXPECT_EQ(fake.revokedCertificates().size(), 2);
    EXPECT_TRUE(fake.resourceIDs("certificates").isEmpty());

    // The revocation's own failure does not hide the original one.
    fake.server().enqueue("DELETE", "/v1/certificates/.*", FakeResponse::text(500, "down"));
    EXPECT_THROW(std::rethrow_exception(operations[0]()), SecretStoreError);
    // Still two, because the queued 500 answered in the fake's place and the third certificate was
    // not revoked.
    EXPECT_EQ(fake.revokedCertificates().size(), 2);

    // Writing works again, and both slots still hold the earlier record: a failed save must not
    // wipe what was there before.
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), earlier);
    EXPECT_EQ(SigningCertificate::readMacInstaller().valueOrThrow(), earlier);
}

TEST_F(ASCSigningManagerTest, UnreadableOrRefusedAnswers)
{
    // Has an id and a serial but no certificateContent, so the manager has nothing to pack into a
    // file.
    const QJsonObject noContent {{"data",
        QJsonObject {{"type", "certificates"}, {"id", "c1"}, {"attributes", QJsonObject {{"serialNumber", "X"}}}}}};
    fake.server().enqueue("POST", "/v1/certificates", FakeResponse::json(201, QJsonDocument(noContent).toJson()));
    auto failure = managerFailureOf(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", {}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Failure::Kind::apple);
    EXPECT_EQ(failure->errorDescription(), "App Store Connect issued a certificate the app couldn't read.");

    // A queued answer serves one request, so the same body is queued again for the installer
    // certificate.
    fake.server().enqueue("POST", "/v1/certificates", FakeResponse::json(201, QJsonDocument(noContent).toJson()));
    failure = managerFailureOf(ASCSigningManager::ensureMacInstallerCertificate(credentials(), "Lumen", {}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorDescription(), "App Store Connect issued a Mac package certificate the app couldn't read.");

    const QByteArray refusal = R"({"errors":[{"detail":"The key lacks the role."}]})";
    // Here the listing is refused, before a certificate is asked for. The manager turns that into
    // its own notPermitted: message() keeps Apple's words alone, while errorDescription() puts the
    // advice about the role in front of them.
    fake.server().enqueue("GET", "/v1/certificates", FakeResponse::json(403, refusal));
    failure = managerFailureOf(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", {}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Failure::Kind::notPermitted);
    EXPECT_EQ(failure->message(), "The key lacks the role.");
    EXPECT_EQ(failure->errorDescription(),
        "This App Store Connect key isn't allowed to manage signing. Use a key with the App Manager role. Apple said: "
        "The key lacks the role.");
    // For the installer certificate a refused creation is translated too, and a 401 counts like a
    // 403. The distribution certificate's creation, tested next, behaves differently.
    fake.server().enqueue("POST", "/v1/certificates", FakeResponse::json(401, refusal));
    failure = managerFailureOf(ASCSigningManager::ensureMacInstallerCertificate(credentials(), "Lumen", {}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Failure::Kind::notPermitted);

    // The distribution certificate's creation passes the client's refusal on as it is.
    fake.server().enqueue("POST", "/v1/certificates", FakeResponse::json(403, refusal));
    const std::exception_ptr passed
        = failureOf(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", {}));
    EXPECT_THROW(std::rethrow_exception(passed), ASCSigningAPI::Failure);
    EXPECT_TRUE(fake.issuedCertificates().isEmpty());
}

TEST_F(ASCSigningManagerTest, MacInstallerCertificateHasItsOwnSlotAndNoLimit)
{
    // With two distribution certificates listed and no kept record, ensureDistributionCertificate
    // would stop at the limit. They must not hold up the installer certificate.
    addDistribution("A1");
    addDistribution("B2");
    // M1 and M2 are listed at Apple, but the local slot is empty, so neither can be reused and a
    // third is issued.
    fake.addCertificate("MAC_INSTALLER_DISTRIBUTION", {{"serialNumber", "M1"}});
    fake.addCertificate("MAC_INSTALLER_DISTRIBUTION", {{"serialNumber", "M2"}});

    const SigningCertificate created
        = run(ASCSigningManager::ensureMacInstallerCertificate(credentials(), "Lumen", progress()));
    EXPECT_EQ(lines,
        QStringList({"Checking the certificate that signs the Mac package",
            "Asking Apple for a certificate to sign the Mac package"}));
    ASSERT_EQ(fake.issuedCertificates().size(), 1);
    const auto issued = fake.issuedCertificates().first();
    EXPECT_EQ(issued.certificateType, "MAC_INSTALLER_DISTRIBUTION");
    EXPECT_EQ(created.ascSerialNumber, issued.serialNumber);
    EXPECT_EQ(created.fileName, "3rd Party Mac Developer Installer: Fake Team (FAKETEAM01)");
    EXPECT_EQ(SigningCertificate::readMacInstaller().valueOrThrow(), created);
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), std::nullopt);
    expectPackedCertificate(created, issued.der);

    // The second call finds the stored record listed and stops there. Unlike the distribution
    // certificate, the installer certificate reports no line of its own for reuse.
    lines.clear();
    EXPECT_EQ(run(ASCSigningManager::ensureMacInstallerCertificate(credentials(), "Lumen", progress())), created);
    EXPECT_EQ(lines, QStringList {"Checking the certificate that signs the Mac package"});
    EXPECT_EQ(fake.issuedCertificates().size(), 1);
}

TEST_F(ASCSigningManagerTest, BundleIDIsReusedOnlyOnAnExactMatch)
{
    const QString existing = fake.addBundleID("com.example.shop", "Shop");
    // Differs from com.example.lumen, asked for below, in one capital letter. The lookup must not
    // accept it, so that identifier gets registered as new.
    fake.addBundleID("com.example.Lumen", "Other case");
    EXPECT_EQ(run(ASCSigningManager::ensureBundleID(credentials(), "com.example.shop", "Shop")), existing);
    EXPECT_TRUE(fake.server().requests("POST", "/v1/bundleIds").isEmpty());
    EXPECT_EQ(fake.server().requests("GET", "/v1/bundleIds").first().query.queryItemValue("filter[identifier]"),
        "com.example.shop");

    struct Case
    {
        QString identifier;
        QString name;
        QString sentName;
    };
    // An empty name is replaced by the identifier: {"com.example.bare", ""} is sent with the name
    // "com.example.bare".
    const Case cases[] = {{"com.example.lumen", "Lumen", "Lumen"}, {"com.example.bare", "", "com.example.bare"}};
    for (const Case &c : cases) {
        const QString id = run(ASCSigningManager::ensureBundleID(credentials(), c.identifier, c.name));
        // The fake lists resources in the order they were added, so the last one is the bundle ID
        // just registered.
        EXPECT_EQ(fake.resourceIDs("bundleIds").last(), id);
        const QJsonObject attributes
            = QJsonDocument::fromJson(fake.server().requests("POST", "/v1/bundleIds").last().body)
                  .object()["data"]
                  .toObject()["attributes"]
                  .toObject();
        EXPECT_EQ(attributes, (QJsonObject {{"identifier", c.identifier}, {"name", c.sentName}, {"platform", "IOS"}}));
    }

    // An identifier with query characters stays one filter value.
    run(ASCSigningManager::ensureBundleID(credentials(), "com.example.a&limit=1", ""));
    // Left unencoded, the & would end the filter at "com.example.a" and make limit=1 a parameter
    // of its own. FullyDecoded is needed for the comparison, since the default form of
    // queryItemValue may leave %26 as it is.
    EXPECT_EQ(fake.server()
                  .requests("GET", "/v1/bundleIds")
                  .last()
                  .query.queryItemValue("filter[identifier]", QUrl::FullyDecoded),
        "com.example.a&limit=1");

    // An empty identifier is looked up and registered like any other; the refusal passes on.
    EXPECT_THROW(run(ASCSigningManager::ensureBundleID(credentials(), "", "")), ASCSigningAPI::Failure);
}

TEST_F(ASCSigningManagerTest, ProfileIsReusedWhenActiveAndTiedToTheCertificate)
{
    const QString bundle = fake.addBundleID("com.example.lumen");
    const QString certificate = addDistribution("S1");
    const QString other = addDistribution("S2");
    // Two near misses come before the usable profile: the first is active but tied to another
    // certificate, the second has the right certificate but is INVALID. The third lists both
    // certificates, which shows that containing the wanted one is enough.
    fake.addProfile("IOS_APP_STORE", bundle, {other}, "Other certificate");
    fake.addProfile("IOS_APP_STORE", bundle, {certificate}, "Expired", "INVALID");
    const QString reusable = fake.addProfile("IOS_APP_STORE", bundle, {other, certificate}, "Lumen App Store");

    const auto profile = run(ASCSigningManager::ensureAppStoreProfile(
        credentials(), bundle, certificate, "Lumen", AppleProfileKind::ios, progress()));
    EXPECT_EQ(profile.name, "Lumen App Store");
    EXPECT_EQ(profile.content, fake.attributes(reusable).value("profileContent").toString());
    EXPECT_EQ(lines, QStringList {"Reusing the existing App Store profile"});
    EXPECT_TRUE(fake.server().requests("POST", "/v1/profiles").isEmpty());
    // Asks for the tied certificates along with the profiles, since the match depends on them.
    EXPECT_EQ(fake.server().requests("GET", "/v1/profiles").first().query.queryItemValue("include"), "certificates");

    struct Case
    {
        AppleProfileKind kind;
        QString appName;
        QString type;
        QString name;
    };
    // The kind decides both the type sent and the words added to the app name; iOS adds none of
    // its own. An empty app name becomes "App", so the last case reads "App Apple TV App Store".
    const Case cases[] = {
        {AppleProfileKind::ios, "Lumen", "IOS_APP_STORE", "Lumen App Store"},
        {AppleProfileKind::mac, "Lumen", "MAC_APP_STORE", "Lumen Mac App Store"},
        {AppleProfileKind::tv, "Lumen", "TVOS_APP_STORE", "Lumen Apple TV App Store"},
        {AppleProfileKind::tv, "", "TVOS_APP_STORE", "App Apple TV App Store"},
    };
    for (const Case &c : cases) {
        lines.clear();
        // A certificate no profile includes yet, so the profiles above do not count.
        const QString fresh = addDistribution(c.name);
        const auto created = run(
            ASCSigningManager::ensureAppStoreProfile(credentials(), bundle, fresh, c.appName, c.kind, progress()));
        EXPECT_EQ(lines, QStringList {"Creating an App Store profile"});
        const QString id = fake.resourceIDs("profiles").last();
        EXPECT_EQ(created.name, c.name);
        EXPECT_EQ(created.content, fake.attributes(id).value("profileContent").toString());
        EXPECT_EQ(fake.attributes(id).value("profileType"), c.type);
        const QJsonObject sent = QJsonDocument::fromJson(fake.server().requests("POST", "/v1/profiles").last().body)
                                     .object()["data"]
                                     .toObject();
        // The new profile is tied to the requested certificate alone, although the team holds
        // several by now.
        EXPECT_EQ(sent["relationships"].toObject()["certificates"].toObject()["data"].toArray(),
            (QJsonArray {QJsonObject {{"type", "certificates"}, {"id", fresh}}}));
        EXPECT_EQ(sent["relationships"].toObject()["bundleId"].toObject()["data"].toObject()["id"], bundle);
    }

    // Without attributes there is neither a name nor a content to return, even though the status
    // says the profile was created.
    const QJsonObject unreadable {{"data", QJsonObject {{"type", "profiles"}, {"id", "p"}}}};
    fake.server().enqueue("POST", "/v1/profiles", FakeResponse::json(201, QJsonDocument(unreadable).toJson()));
    // The certificate in `other` is tied to iOS profiles but to no Mac one. Asking for the mac
    // kind therefore finds nothing to reuse and reaches the queued answer.
    const auto failure = managerFailureOf(
        ASCSigningManager::ensureAppStoreProfile(credentials(), bundle, other, "Lumen", AppleProfileKind::mac, {}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorDescription(), "Apple created a profile the app couldn't read.");
}

TEST_F(ASCSigningManagerTest, RevokeRefusalsAndIdsThatAreNoPathSegment)
{
    // An id the fake does not know is refused, and that refusal arrives as the client's own
    // Failure. The 403 further down is different: the manager turns it into its notPermitted.
    const std::exception_ptr unknown = failureOf(ASCSigningManager::revokeCertificate("nope", credentials()));
    try {
        std::rethrow_exception(unknown);
    } catch (const ASCSigningAPI::Failure &failure) {
        EXPECT_EQ(failure.kind(), ASCSigningAPI::Failure::Kind::rejected);
    } catch (...) {
        ADD_FAILURE() << "expected the client's rejection";
    }

    const QString certificate = addDistribution("S1");
    // The body is plain text without an errors list, so the message falls back to the status.
    fake.server().enqueue("DELETE", "/v1/certificates/.*", FakeResponse::text(403, "no"));
    const auto failure = managerFailureOf(ASCSigningManager::revokeCertificate(certificate, credentials()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Failure::Kind::notPermitted);
    EXPECT_EQ(failure->message(), "HTTP 403");

    // Clears the requests made so far, so that the emptiness check at the end speaks for the ids
    // below. Seeding a bundle ID goes straight into the fake and leaves no request.
    fake.server().clearRequests();
    const QString bundle = fake.addBundleID("com.example.keep");
    // Put into the path as they are, these ids would change which address the DELETE reaches:
    // "../bundleIds/" plus an id would name the bundle, ".." or nothing would drop the certificate
    // from the path, and "x?y" or "x#y" would be cut off after the x.
    for (const QString &id : {QStringLiteral("../bundleIds/") + bundle, QStringLiteral(".."), QString(),
             QStringLiteral("x?y"), QStringLiteral("x#y")}) {
        EXPECT_THROW(run(ASCSigningManager::revokeCertificate(id, credentials())), ASCSigningAPI::Failure)
            << id.toStdString();
    }
    EXPECT_TRUE(fake.server().requests().isEmpty());
    EXPECT_EQ(fake.resourceIDs("bundleIds"), QStringList {bundle});
}

} // namespace

// A certificate the user chose as a .p12 file is kept without Apple's serial: it is known by the
// certificate inside the file, so Apple issues nothing while it is listed, and only once Apple no
// longer lists it is a new one made, with the user told.
TEST_F(ASCSigningManagerTest, ACertificateChosenAsAFileIsKnownByItsContent)
{
    const auto issued = run(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", {}));
    ASSERT_EQ(fake.issuedCertificates().size(), 1);
    SigningCertificate chosen = issued.stored;
    // Dropping the serial turns an issued record into one like a chosen file's. The file and its
    // generated password stay valid, so the manager can still open it and look at the certificate
    // inside.
    chosen.ascSerialNumber.reset();
    chosen.fileName = "dist.p12";
    chosen.save(SigningSlots::distributionCertificate());

    // Listed as Apple gives it, and, where a listing lacks the content, by the serial inside.
    struct Case
    {
        const char *name;
        std::function<void()> script;
    };
    const QString id = fake.issuedCertificates().first().id;
    const QString serial = fake.issuedCertificates().first().serialNumber;
    // The first case scripts nothing, because the fake's own listing already includes the
    // certificate content.
    const Case cases[] = {
        {"with its content", [] {}},
        {"serial only", [&] {
             // The listing has no content, and it spells the serial differently, with two zeros in
             // front and in lower case. A serial "AB12" would be listed as "00ab12" and must still
             // be recognised as the same.
             const QJsonObject listed {{"type", "certificates"}, {"id", id},
                 {"attributes", QJsonObject {{"serialNumber", "00" + serial.toLower()}, {"name", "Mine"}}}};
             fake.server().enqueue("GET", "/v1/certificates",
                 FakeResponse::json(200, QJsonDocument(QJsonObject {{"data", QJsonArray {listed}}}).toJson()));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        c.script();
        const auto reused = run(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", progress()));
        EXPECT_FALSE(reused.created);
        EXPECT_FALSE(reused.replaced);
        EXPECT_EQ(reused.ascID, id);
        EXPECT_EQ(reused.stored, chosen);
        EXPECT_EQ(lines, QStringList({"Checking your distribution certificate", "Reusing the certificate you already have"}));
        EXPECT_EQ(fake.issuedCertificates().size(), 1) << "no certificate is issued while the kept one is listed";
        EXPECT_EQ(fake.resourceIDs("certificates").size(), 1);
        // Recognising the certificate writes nothing back: the slot keeps the chosen record, still
        // without a serial.
        EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), chosen);
    }
    const auto listed = run(ASCSigningManager::listDistributionCertificates(credentials()));
    ASSERT_EQ(listed.size(), 1);
    // The listing marks the certificate as ours although the record names no serial, so isOurs
    // takes account of the file's content as well.
    EXPECT_TRUE(listed.first().isOurs);

    // Revoked elsewhere, with another certificate of the team still listed: replaced, and told.
    run(ASCSigningManager::revokeCertificate(id, credentials()));
    // One other certificate leaves room below the limit of two, and it must not be mistaken for
    // the kept one.
    const QString stranger = addDistribution("OTHER1");
    lines.clear();
    const auto replaced = run(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", progress()));
    EXPECT_TRUE(replaced.created);
    // `created` says that a certificate was issued, `replaced` that a kept one gave way to it. A
    // caller needs the second to tell the user that the chosen file is no longer in use.
    EXPECT_TRUE(replaced.replaced);
    EXPECT_NE(replaced.ascID, stranger);
    EXPECT_TRUE(lines.contains("Apple no longer lists the certificate you kept, so a new one takes its place"));
    ASSERT_EQ(fake.issuedCertificates().size(), 2);
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), replaced.stored);
}

// A kept certificate that cannot be read, or whose file does not open with its password, cannot
// be recognised: nothing is asked of Apple in its place, and the failure says which it is.
TEST_F(ASCSigningManagerTest, AKeptCertificateThatCannotBeReadIsNotReplaced)
{
    // The slot's account name in the store, needed because two of the rows write raw bytes past
    // save().
    const QString account = SigningSlots::distributionCertificate().toString(QUuid::WithoutBraces).toUpper();
    // Starts from a certificate that is really issued and still listed, so the rows fail because
    // of the kept record and not because Apple dropped the certificate.
    const auto issued = run(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", {}));
    SigningCertificate wrongPassword = issued.stored;
    // Without the serial the record can be known by its file alone, which brings the wrong
    // password into play.
    wrongPassword.ascSerialNumber.reset();
    wrongPassword.p12Password = "not-the-password";
    // Copied from the record above, so its password is wrong too. The expected text still speaks
    // of a damaged certificate: a file that is no PKCS#12 file is reported as such before the
    // password matters.
    SigningCertificate notAFile = wrongPassword;
    notAFile.p12Base64 = QString::fromLatin1(QByteArray("not a pkcs12 file").toBase64());
    const QString damaged = "The kept distribution certificate can't be read, so it needs replacing.";
    struct Row
    {
        const char *name;
        std::function<void()> keep;
        QString said;
    };
    // "half a record" is valid JSON that lacks the password, and it counts as damaged just like
    // the text that breaks off. Both must stop the call; taken for an empty slot, they would lead
    // to a new certificate.
    const Row rows[] = {
        {"cut short", [&] { secrets->seed(SecretStore::Keychain::dataProtection,
                  {ProfileSpace::currentScopedKey(CredentialSync::secretService()), account, R"({"p12Base64":"MIIp12","p12Pass)", true}); },
            damaged},
        {"half a record", [&] { secrets->seed(SecretStore::Keychain::dataProtection,
                  {ProfileSpace::currentScopedKey(CredentialSync::secretService()), account, R"({"p12Base64":"MIIp12"})", true}); },
            damaged},
        {"a wrong password", [&] { wrongPassword.save(SigningSlots::distributionCertificate()); },
            "The password kept with the distribution certificate doesn't open it. Choose the .p12 file again and enter "
            "the password you set while exporting it."},
        {"no .p12", [&] { notAFile.save(SigningSlots::distributionCertificate()); }, damaged},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.keep();
        const std::exception_ptr failure
            = failureOf(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", {}));
        ASSERT_TRUE(failure);
        // Compares the text meant for the user and not a failure kind. An exception the handler
        // does not match leaves the test body, and gtest reports it as a failure.
        try {
            std::rethrow_exception(failure);
        } catch (const BrevanoError &error) {
            EXPECT_EQ(error.userMessage(), row.said);
        }
        // Stays at the one issued at the start. A single listed certificate would leave room for
        // another, so it is the unreadable record and not the limit that stops the manager.
        EXPECT_EQ(fake.issuedCertificates().size(), 1);
    }
}

// A .p12 the user chose, in every layout the usual tools write, is known at Apple by the
// certificate inside it: reused, and nothing is issued.
TEST_F(ASCSigningManagerTest, AChosenCertificateOfEveryLayoutIsKnownByItsContent)
{
    using testsupport::P12Layout;
    for (const P12Layout layout : {P12Layout::aes, P12Layout::tripleDes, P12Layout::legacyRc2}) {
        SCOPED_TRACE(testsupport::layoutName(layout));
        const testsupport::P12File p12 = testsupport::makeP12(layout, "exported");
        const SigningCertificate chosen {QString::fromLatin1(p12.bytes.toBase64()), "exported", QString("dist.p12"),
            QDateTime::currentDateTimeUtc(), std::nullopt};
        // Overwrites the record of the previous pass, whose certificate stays listed at the fake.
        // By the third pass three are listed, so the kept certificate has to be recognised before
        // the limit of two is applied.
        chosen.save(SigningSlots::distributionCertificate());
        // The serial is the same text in each pass, so it cannot tell the listed certificates
        // apart. The returned id is right only if the content decided.
        const QString listed = fake.addCertificate("DISTRIBUTION",
            {{"name", "Apple Distribution: Mine"}, {"serialNumber", "ELSEWHERE"},
                {"certificateContent", QString::fromLatin1(p12.certificate.toBase64())}});
        const auto reused = run(ASCSigningManager::ensureDistributionCertificate(credentials(), "Lumen", {}));
        EXPECT_FALSE(reused.created);
        EXPECT_EQ(reused.ascID, listed);
        EXPECT_EQ(reused.stored, chosen);
        EXPECT_TRUE(fake.issuedCertificates().isEmpty());
    }
}
