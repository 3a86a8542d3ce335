/*
 * Checks how ASCSigningCheck::run turns a team's listed certificates, the locally kept
 * distribution record and the App Store profile lookup into a verdict, a certificate count and a
 * profile flag, and how canManageCertificates reads the answer to its probe. Tests seed the two
 * sides that the check compares: the fake team through addDistribution and addProfileFor, and the
 * secret store through a saved record or raw bytes. Most comparisons take the whole Result, so a
 * right verdict with a wrong count still fails. Refusals and lost connections are expected back as
 * verdicts, not as exceptions.
 */
#include "app/appstore/ASCSigningCheck.h"

#include "app/model/ProfileSpace.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "tests/appstore/ASCTestSupport.h"
#include "tests/support/Pkcs12Files.h"

#include <QJsonDocument>

using asctest::run;
using testsupport::FakeResponse;
using Verdict = ASCSigningCheck::Verdict;

namespace {

class ASCSigningCheckTest : public asctest::ASCSigningTest
{
protected:
    // The text kept as the file is no real PKCS#12 file. Records made here are matched by their
    // serial, so the file need not open.
    void storeDistribution(const QString &serial)
    {
        SigningCertificate {
            "MIIp12", "password", QString("Apple Distribution"), QDateTime::currentDateTimeUtc(), serial}
            .save(SigningSlots::distributionCertificate());
    }
    // Ties the profile to no certificate. That is enough for the check, whose flag says whether a
    // profile exists for the bundle ID and not whether it fits a certificate.
    void addProfileFor(const QString &identifier)
    {
        const QString bundle = fake.addBundleID(identifier);
        fake.addProfile("IOS_APP_STORE", bundle, {}, identifier + " App Store");
    }
};

const QString noCertificate = "Your team has no distribution certificate yet. Automatic signing will try to create one "
                              "on the first build, which needs a key with the App Manager role.";

// The subject is the bundle ID, or "this app" when the caller has none to give.
QString noProfile(const QString &subject)
{
    return "No App Store provisioning profile exists for " + subject
        + " yet. The app makes one when you connect, which needs a key with the App Manager role.";
}

TEST_F(ASCSigningCheckTest, VerdictFollowsCertificatesStoredRecordAndProfile)
{
    // Teams are built up step by step; each row adds to what the rows above seeded.
    struct Row
    {
        // Runs right before the row's check. The expected Result lists the verdict, the count of
        // distribution certificates and the profile flag, in that order.
        std::function<void()> seed;
        QString bundleID;
        ASCSigningCheck::Result expected;
    };
    // The order of the rows is part of the test: S1 brings the count from 0 to 1, S2 to 2 and S3
    // to 3, so moving a row changes what the later ones must expect.
    const Row rows[] = {
        {[] {}, "com.example.shop", {Verdict::warning(noCertificate), 0, false}},
        {[&] { addProfileFor("com.example.shop"); }, "com.example.shop", {Verdict::warning(noCertificate), 0, true}},
        // A certificate without a name is not counted.
        {[&] {
             fake.addCertificate("DISTRIBUTION", {{"serialNumber", "NONAME"}});
         },
            "com.example.shop", {Verdict::warning(noCertificate), 0, true}},
        {[&] { addDistribution("S1"); }, "com.example.shop", {Verdict::looksFine(), 1, true}},
        {[] {}, "com.example.other", {Verdict::warning(noProfile("com.example.other")), 1, false}},
        {[] {}, "", {Verdict::warning(noProfile("this app")), 1, false}},
        {[&] { addDistribution("S2"); }, "com.example.shop",
            {Verdict::warning("Your team already holds 2 distribution certificates, Apple's limit. When you connect, "
                              "pick one to replace and the app makes a new one for you. Or use a certificate you "
                              "already have."),
                2, true}},
        // The stored certificate is among three listed: fine, and the profile flag says what the
        // lookup found, not "present" regardless.
        {[&] {
             addDistribution("S3");
             // S2 is neither the first nor the last of the three, so the match has to go by serial
             // and not by position. Once it matches, a count of 3 raises no limit warning and a
             // missing profile no profile warning.
             storeDistribution("S2");
         },
            "com.example.other", {Verdict::looksFine(), 3, false}},
        {[] {}, "com.example.shop", {Verdict::looksFine(), 3, true}},
    };
    for (const Row &row : rows) {
        row.seed();
        // Clearing between the seed and the check makes the profile request counted below belong
        // to this row alone.
        fake.server().clearRequests();
        const ASCSigningCheck::Result result = run(ASCSigningCheck::run(credentials(), row.bundleID));
        EXPECT_EQ(result, row.expected) << row.bundleID.toStdString() << " / "
                                        << row.expected.verdict.text.toStdString() << " got "
                                        << result.verdict.text.toStdString() << " " << result.distributionCertificates
                                        << " " << result.hasAppStoreProfile;
        // An empty bundle ID makes no profile request.
        EXPECT_EQ(fake.server().requests("GET", "/v1/profiles").size(), row.bundleID.isEmpty() ? 0 : 1);
    }
    // The log was last cleared before the final row's run, so first() is that run's certificate
    // request. Both certificate types travel in a single comma-separated filter value.
    const auto certificates = fake.server().requests("GET", "/v1/certificates").first();
    EXPECT_EQ(certificates.query.queryItemValue("filter[certificateType]"), "DISTRIBUTION,IOS_DISTRIBUTION");
}

TEST_F(ASCSigningCheckTest, AStoredRecordWithoutPasswordIsNotTheTeamsCertificate)
{
    addDistribution("S1");
    // The serial equals the listed one, yet the empty password makes the record count for nothing.
    // One listed certificate is below the limit, so the verdict moves on to the missing profile; a
    // recognised record would have given looksFine even without a profile, as in the table above.
    SigningCertificate {"MIIp12", "", std::nullopt, QDateTime::currentDateTimeUtc(), QString("S1")}.save(
        SigningSlots::distributionCertificate());
    EXPECT_EQ(run(ASCSigningCheck::run(credentials(), "com.example.shop")).verdict,
        Verdict::warning(noProfile("com.example.shop")));
}

TEST_F(ASCSigningCheckTest, FailuresBecomeVerdicts)
{
    // A 401 and a 403 lead to the same verdict. Nothing could be listed in either case, so the
    // count stays 0 and the profile flag false.
    const Verdict forbidden = Verdict::needsManualSigning(
        "This App Store Connect key isn't allowed to manage signing certificates, so Xcode can't create one during "
        "a build. Import a certificate and profile instead and the key is only used to upload.");
    fake.server().enqueue("GET", "/v1/certificates", FakeResponse::text(401, "no"));
    EXPECT_EQ(
        run(ASCSigningCheck::run(credentials(), "com.example.shop")), (ASCSigningCheck::Result {forbidden, 0, false}));
    fake.server().enqueue("GET", "/v1/certificates", FakeResponse::text(403, "no"));
    EXPECT_EQ(run(ASCSigningCheck::run(credentials(), "com.example.shop")).verdict, forbidden);

    fake.server().enqueue("GET", "/v1/certificates", FakeResponse::text(500, "oops"));
    EXPECT_EQ(run(ASCSigningCheck::run(credentials(), "com.example.shop")),
        (ASCSigningCheck::Result {Verdict::unknown("App Store Connect returned HTTP 500."), 0, false}));

    // A dropped connection has no status, and its text can differ between platforms and Qt builds.
    // The test therefore asks for some text that does not speak of HTTP, not for exact words.
    fake.server().enqueue("GET", "/v1/certificates", FakeResponse::dropped());
    const auto offline = run(ASCSigningCheck::run(credentials(), "com.example.shop"));
    EXPECT_EQ(offline.verdict.kind, Verdict::Kind::unknown);
    EXPECT_FALSE(offline.verdict.text.isEmpty());
    EXPECT_FALSE(offline.verdict.text.contains("HTTP"));

    // A failed profile lookup counts as no profile.
    addDistribution("S1");
    // The profile does exist at the fake, so the false flag below can come from nothing but the
    // failed lookup.
    addProfileFor("com.example.shop");
    fake.server().enqueue("GET", "/v1/profiles", FakeResponse::text(500, "oops"));
    EXPECT_EQ(run(ASCSigningCheck::run(credentials(), "com.example.shop")),
        (ASCSigningCheck::Result {Verdict::warning(noProfile("com.example.shop")), 1, false}));
}

// A certificate chosen as a file is known by its content, in the older layout too; one whose file
// does not open, or a record that cannot be read, is named rather than taken for one Apple no
// longer lists (which, with two listed, would be the limit's warning).
TEST_F(ASCSigningCheckTest, AKeptCertificateThatDoesNotOpenIsNamed)
{
    // A real file with its own certificate is needed here: the first row matches only if the file
    // opens and the certificate inside equals the listed content.
    const testsupport::P12File p12 = testsupport::makeP12(testsupport::P12Layout::legacyRc2, "pw");
    const QString file = QString::fromLatin1(p12.bytes.toBase64());
    // The kept record has no serial to compare with X1, so certificateContent is the link between
    // the two. With S2 the team holds two, the number at which an unrecognised record would bring
    // the limit's warning.
    fake.addCertificate("DISTRIBUTION",
        {{"name", "Apple Distribution: Mine"}, {"serialNumber", "X1"},
            {"certificateContent", QString::fromLatin1(p12.certificate.toBase64())}});
    addDistribution("S2");
    addProfileFor("com.example.shop");
    // Leaves the serial unset, as for a certificate picked as a file, so the check has to open the
    // file to know whose it is.
    const auto keep = [](const QString &base64, const QString &password) {
        SigningCertificate {base64, password, QString("dist.p12"), QDateTime::currentDateTimeUtc(), std::nullopt}.save(
            SigningSlots::distributionCertificate());
    };
    const QString damaged = "The kept distribution certificate can't be read, so it needs replacing.";
    struct Row
    {
        const char *name;
        std::function<void()> seed;
        Verdict verdict;
    };
    // The rows fill the same slot one after the other while the team stays as it is, so the count
    // of 2 and the profile flag hold throughout and the verdict alone varies. In "no .p12" the
    // base64 is sound but the bytes are no PKCS#12 file, which must be told apart from a wrong
    // password.
    const Row rows[] = {
        {"opens", [&] { keep(file, "pw"); }, Verdict::looksFine()},
        {"a wrong password", [&] { keep(file, "mistyped"); },
            Verdict::warning("The password kept with the distribution certificate doesn't open it. Choose the .p12 "
                             "file again and enter the password you set while exporting it.")},
        {"no .p12", [&] { keep(QString::fromLatin1(QByteArray("not a file").toBase64()), "pw"); },
            Verdict::warning(damaged)},
        {"cut short", [&] {
             // save() writes a complete record, so JSON that breaks off inside a key has to be put
             // straight into the store. Service and account must equal what the reader looks up:
             // the scoped service name, and the slot's UUID in upper case without braces.
             secrets->seed(SecretStore::Keychain::dataProtection,
                 {ProfileSpace::currentScopedKey(CredentialSync::secretService()),
                     SigningSlots::distributionCertificate().toString(QUuid::WithoutBraces).toUpper(),
                     R"({"p12Base64":"MIIp12","p12Pass)", true});
         },
            Verdict::warning(damaged)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.seed();
        const ASCSigningCheck::Result result = run(ASCSigningCheck::run(credentials(), "com.example.shop"));
        EXPECT_EQ(result, (ASCSigningCheck::Result {row.verdict, 2, true})) << result.verdict.text.toStdString();
    }
}

TEST_F(ASCSigningCheckTest, CertificatePermissionProbe)
{
    // The fake refuses the non-request as invalid (409): the key may manage certificates.
    EXPECT_EQ(run(ASCSigningCheck::canManageCertificates(credentials())), true);
    // The request text cannot pass as a signing request, so a key with the right role is refused
    // for the content and not for its permission. That answers the question without issuing a
    // certificate, which would take one of the team's two places.
    const auto probe = fake.server().requests("POST", "/v1/certificates").first();
    const QJsonObject attributes
        = QJsonDocument::fromJson(probe.body).object().value("data").toObject().value("attributes").toObject();
    EXPECT_EQ(attributes.value("csrContent"), "not-a-request");
    EXPECT_EQ(attributes.value("certificateType"), "DISTRIBUTION");
    EXPECT_TRUE(fake.issuedCertificates().isEmpty());

    // Here 401 and 403 mean no, while an accepted request means yes just as the 409 above does. A
    // lost connection says nothing about the key, hence the empty optional and not false.
    const std::pair<FakeResponse, std::optional<bool>> cases[] = {
        {FakeResponse::text(403, "forbidden"), false},
        {FakeResponse::text(401, "no"), false},
        {FakeResponse::json(201, "{}"), true},
        {FakeResponse::dropped(), std::nullopt},
    };
    for (const auto &[answer, expected] : cases) {
        fake.server().enqueue("POST", "/v1/certificates", answer);
        EXPECT_EQ(run(ASCSigningCheck::canManageCertificates(credentials())), expected) << answer.status;
    }
}

} // namespace
