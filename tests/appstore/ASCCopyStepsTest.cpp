// The copy steps: listing copy, privacy policy, release notes and promotional text.
#include "tests/appstore/ASCTestSupport.h"

#include <QJsonDocument>

using namespace asctest;
using ASCUploader::UploadError;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

QJsonObject attributesOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value("data").toObject().value("attributes").toObject();
}

ASCUploader::ListingItem copy(const QString &locale)
{
    ASCUploader::ListingItem item;
    item.locale = LocaleCode(locale);
    item.name = "Name " + locale;
    item.subtitle = "Subtitle";
    item.description = "Description " + locale;
    item.keywords = "a,b";
    item.promotionalText = "Promo";
    item.marketingURL = "https://example.com";
    item.supportURL = "https://example.com/support";
    item.privacyURL = "https://example.com/privacy";
    return item;
}

QString apple(const QString &locale)
{
    return QStringLiteral("🍎 ") + LocaleCode::flag(LocaleCode(locale)) + u' ' + locale;
}

} // namespace

class ASCCopySteps : public ASCTest
{
protected:
    QString app = fake.addApp("com.example");
    QString info = fake.addAppInfo(app, "PREPARE_FOR_SUBMISSION");
};

TEST_F(ASCCopySteps, ListingWritesEveryVersionAndTheAppInfo)
{
    const QString ios = fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    const QString mac = fake.addVersion(app, "MAC_OS", "PREPARE_FOR_SUBMISSION");
    ASCUploader::ListingItem macCopy;
    macCopy.locale = LocaleCode("de-DE");
    macCopy.description = "Mac description";
    macCopy.keywords = "mac";
    auto german = copy("de-DE");
    german.description.clear(); // shared copy without description: only the Mac version gets one
    ProgressLog log;
    const auto result = run(ASCUploader::uploadListing(credentials(), "com.example", {{copy("en-US"), german}},
        {"IOS", "MAC_OS"}, {{"MAC_OS", {macCopy}}}, log.handler(), context()));
    EXPECT_EQ(result.updated, 2);
    EXPECT_TRUE(result.failures.isEmpty());

    const QString iosGerman = fake.children("appStoreVersionLocalizations", ios).last();
    const QString macGerman = fake.children("appStoreVersionLocalizations", mac).last();
    EXPECT_FALSE(fake.attributes(iosGerman).contains("description"));
    EXPECT_EQ(fake.attributes(iosGerman).value("keywords"), "a,b");
    EXPECT_EQ(fake.attributes(macGerman).value("description"), "Mac description");
    EXPECT_EQ(fake.attributes(macGerman).value("keywords"), "mac");
    EXPECT_FALSE(fake.attributes(macGerman).contains("promotionalText"));
    EXPECT_EQ(fake.attributes(macGerman).value("supportUrl"), "https://example.com/support");
    const QString infoGerman = fake.children("appInfoLocalizations", info).last();
    EXPECT_EQ(fake.attributes(infoGerman).value("name"), "Name de-DE");
    EXPECT_FALSE(fake.attributes(infoGerman).contains("privacyPolicyText"));

    EXPECT_EQ(log.messages().mid(0, 3),
        (QStringList {apple("en-US") + " iPhone and iPad: patching version localization",
            apple("en-US") + " Mac: patching version localization",
            apple("en-US") + " — patching app info localization"}));
    for (const auto &report : log.reports)
        EXPECT_EQ(report.platform, TargetPlatform::ios);
}

TEST_F(ASCCopySteps, PlatformWithoutAVersionIsSkippedAndTheOthersGoOn)
{
    fake.addVersion(app, "MAC_OS", "PREPARE_FOR_SUBMISSION");
    ProgressLog log;
    const auto result = run(ASCUploader::uploadListing(credentials(), "com.example", {{copy("en-US"), copy("fr-FR")}},
        {"IOS", "MAC_OS"}, {}, log.handler(), context()));
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(log.messages().first(),
        "🍎 iPhone and iPad: no version being prepared, so its description and keywords were left as they are");
    EXPECT_EQ(log.reports.first().locale, LocaleCode("en-US"));
    EXPECT_EQ(log.messages().at(1), apple("en-US") + " Mac: patching version localization");
}

TEST_F(ASCCopySteps, NoVersionAnywhereThrowsTheFirstLookupError)
{
    fake.addVersion(app, "TV_OS", "IN_REVIEW");
    ProgressLog log;
    const auto error = uploadErrorOf(ASCUploader::uploadListing(
        credentials(), "com.example", {{copy("en-US")}}, {"IOS", "TV_OS"}, {}, log.handler(), context()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), UploadError::Kind::noEditableVersion);
    EXPECT_EQ(log.messages().size(), 2);
    EXPECT_TRUE(log.messages().at(1).startsWith("🍎 Apple TV: no version being prepared"));
}

TEST_F(ASCCopySteps, AnotherLookupFailureIsReportedWithItsOwnTextAndFailsTheLocales)
{
    fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    fake.addVersion(app, "MAC_OS", "PREPARE_FOR_SUBMISSION");
    fake.server().on("GET", "/v1/apps/.*/appStoreVersions", [&](const RecordedRequest &request) {
        if (request.query.queryItemValue("filter[platform]") == "MAC_OS")
            return FakeResponse::text(503, "maintenance");
        return fake.respond(request);
    });
    ProgressLog log;
    const auto result = run(ASCUploader::uploadListing(
        credentials(), "com.example", {{copy("en-US")}}, {"IOS", "MAC_OS"}, {}, log.handler(), context()));
    EXPECT_FALSE(log.messages().first().contains("no version being prepared"));
    EXPECT_TRUE(log.messages().first().startsWith("🍎 Mac: "));
    EXPECT_EQ(result.updated, 0);
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(result.failures.first().message.startsWith("Mac: "));
    // The iPhone version and the app info were still written.
    EXPECT_EQ(fake.server().requests("PATCH", ".*").size(), 2);
}

TEST_F(ASCCopySteps, OneVersionFailureSkipsTheAppInfoAndNamesTheDevice)
{
    fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    const QString tv = fake.addVersion(app, "TV_OS", "PREPARE_FOR_SUBMISSION");
    fake.server().on("POST", "/v1/appStoreVersionLocalizations", [&](const RecordedRequest &request) {
        const auto data = QJsonDocument::fromJson(request.body).object().value("data").toObject();
        const QString version = data.value("relationships")
                                    .toObject()
                                    .value("appStoreVersion")
                                    .toObject()
                                    .value("data")
                                    .toObject()
                                    .value("id")
                                    .toString();
        if (version == tv && data.value("attributes").toObject().value("locale") == "de-DE")
            return FakeResponse::json(409, R"({"errors":[{"title":"Conflict","detail":"Refused for this version."}]})");
        return fake.respond(request);
    });
    ProgressLog log;
    const auto result = run(ASCUploader::uploadListing(credentials(), "com.example", {{copy("de-DE"), copy("en-US")}},
        {"IOS", "TV_OS"}, {}, log.handler(), context()));
    EXPECT_EQ(result.updated, 1);
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures.first(),
        (ASCUploader::LocaleFailure {LocaleCode("de-DE"), "Apple TV: Apple said: Refused for this version."}));
    EXPECT_TRUE(fake.children("appInfoLocalizations", info).size() == 1); // only en-US
    EXPECT_TRUE(log.messages().contains("❌ " + LocaleCode::flag(LocaleCode("de-DE"))
        + " de-DE listing: Apple TV: Apple said: Refused for this version."));

    // With a single platform the same failure carries no device prefix.
    const auto single = run(
        ASCUploader::uploadListing(credentials(), "com.example", {{copy("de-DE")}}, {"TV_OS"}, {}, {}, context()));
    ASSERT_EQ(single.failures.size(), 1);
    EXPECT_EQ(single.failures.first().message, "Apple said: Refused for this version.");
}

TEST_F(ASCCopySteps, EmptyPlanStillLooksEverythingUpAndEmptyTextsSendNothing)
{
    fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    const auto empty = run(ASCUploader::uploadListing(credentials(), "com.example", {}, {}, {}, {}, context()));
    EXPECT_EQ(empty.updated, 0);
    EXPECT_EQ(fake.server().requests().size(), 3);

    ASCUploader::ListingItem blank;
    blank.locale = LocaleCode("it");
    const auto result = run(ASCUploader::uploadListing(credentials(), "com.example", {{blank}}, {}, {}, {}, context()));
    EXPECT_EQ(result.updated, 1);
    EXPECT_TRUE(fake.server().requests("PATCH", ".*").isEmpty());
    EXPECT_EQ(fake.server().requests("POST", ".*").size(), 2);
}

TEST_F(ASCCopySteps, ListingLocaleNotEnabledAndCancel)
{
    fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    fake.setEnabledLocales(info, {"en-US"});
    ProgressLog log;
    log.hook = [&](const ASCUploader::Progress &p) {
        if (p.locale == LocaleCode("fr-FR") && p.mark)
            cancel->cancel();
    };
    EXPECT_THROW(run(ASCUploader::uploadListing(credentials(), "com.example",
                     {{copy("ja"), copy("fr-FR"), copy("en-US")}}, {}, {}, log.handler(), context())),
        Cancelled);
    ASSERT_FALSE(log.reports.isEmpty());
    const auto japanese = std::find_if(
        log.reports.begin(), log.reports.end(), [](const auto &r) { return r.locale == LocaleCode("ja") && r.mark; });
    ASSERT_NE(japanese, log.reports.end());
    EXPECT_TRUE(japanese->mark->isFailed());
    EXPECT_TRUE(japanese->mark->message().contains("(ja) isn't enabled on this app in App Store Connect."));
    for (const auto &report : log.reports)
        EXPECT_NE(report.locale, LocaleCode("en-US"));
}

TEST_F(ASCCopySteps, PrivacyPolicySendsOnlyItsFields)
{
    const QString english = fake.addAppInfoLocalization(info, "en-US");
    auto onlyURL = copy("en-US");
    ASCUploader::ListingItem blank;
    blank.locale = LocaleCode("fr-FR");
    ASCUploader::ListingItem tv;
    tv.locale = LocaleCode("es-ES");
    tv.tvPrivacyPolicy = "We collect nothing.";
    fake.setEnabledLocales(info, {"en-US", "fr-FR"});
    ProgressLog log;
    const auto result = run(
        ASCUploader::sendPrivacyPolicy(credentials(), "com.example", {onlyURL, blank, tv}, log.handler(), context()));
    EXPECT_EQ(result.updated, 2);
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures.first().locale, LocaleCode("es-ES"));
    const auto patches = fake.server().requests("PATCH", ".*");
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(patches.first().path, "/v1/appInfoLocalizations/" + english);
    EXPECT_EQ(attributesOf(patches.first()), (QJsonObject {{"privacyPolicyUrl", "https://example.com/privacy"}}));
    EXPECT_EQ(log.messages().at(1), apple("fr-FR") + ": sending privacy policy");
    EXPECT_TRUE(
        log.messages().last().startsWith("❌ " + LocaleCode::flag(LocaleCode("es-ES")) + " es-ES privacy policy: "));
}

TEST_F(ASCCopySteps, ReleaseNotesOnAFirstVersionLeaveWhatsNewOut)
{
    fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    ProgressLog log;
    const auto result = run(ASCUploader::uploadReleaseNotes(credentials(), "com.example",
        {{LocaleCode("en-US"), "Fixes", "Promo"}, {LocaleCode("de-DE"), "Fehler", ""}, {LocaleCode("fr-FR"), "", ""}},
        QString("IOS"), log.handler(), context()));
    EXPECT_EQ(result.updated, 1);
    const auto patches = fake.server().requests("PATCH", ".*");
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(attributesOf(patches.first()), (QJsonObject {{"promotionalText", "Promo"}}));
    EXPECT_EQ(log.messages(),
        (QStringList {apple("en-US") + " — patching release notes",
            apple("de-DE") + ": first version on this device, so no What's New",
            apple("fr-FR") + ": first version on this device, so no What's New"}));
}

TEST_F(ASCCopySteps, ReleaseNotesPastTheFirstVersion)
{
    fake.addVersion(app, "IOS", "READY_FOR_SALE", "2024-01-01T00:00:00Z");
    fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION", "2025-01-01T00:00:00Z");
    ProgressLog log;
    const auto result = run(ASCUploader::uploadReleaseNotes(credentials(), "com.example",
        {{LocaleCode("en-US"), "  ", ""}, {LocaleCode("fr-FR"), "", ""}}, QString("IOS"), log.handler(), context()));
    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(attributesOf(fake.server().requests("PATCH", ".*").first()), (QJsonObject {{"whatsNew", "  "}}));
    EXPECT_EQ(log.messages().size(), 1);

    // No platform: no first-version lookup.
    fake.server().clearRequests();
    run(ASCUploader::uploadReleaseNotes(credentials(), "com.example", {}, std::nullopt, {}, context()));
    EXPECT_EQ(fake.server().requests("GET", "/v1/apps/.*/appStoreVersions").size(), 1);
}

TEST_F(ASCCopySteps, RefusedWhatsNewFallsBackToThePromotionalText)
{
    const QString version = fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION", "2025-01-01T00:00:00Z");
    fake.addVersion(app, "IOS", "READY_FOR_SALE", "2024-01-01T00:00:00Z");
    const QByteArray refusal
        = R"({"errors":[{"title":"Invalid","detail":"The attribute 'whatsNew' can not be edited."}]})";
    fake.server().on("PATCH", "/v1/appStoreVersionLocalizations/.*", [&](const RecordedRequest &request) {
        if (attributesOf(request).contains("whatsNew"))
            return FakeResponse::json(409, refusal);
        return fake.respond(request);
    });
    const auto result = run(ASCUploader::uploadReleaseNotes(credentials(), "com.example",
        {{LocaleCode("en-US"), "New", "Promo"}, {LocaleCode("de-DE"), "Neu", ""}}, QString("IOS"), {}, context()));
    EXPECT_EQ(result.updated, 0);
    ASSERT_EQ(result.failures.size(), 2);
    EXPECT_EQ(result.failures[0].message, "Apple said: The attribute 'whatsNew' can not be edited.");
    const auto patches = fake.server().requests("PATCH", ".*");
    ASSERT_EQ(patches.size(), 3);
    EXPECT_EQ(attributesOf(patches[1]), (QJsonObject {{"promotionalText", "Promo"}}));
    const QString english = fake.children("appStoreVersionLocalizations", version).first();
    EXPECT_EQ(fake.attributes(english).value("promotionalText"), "Promo");
}

TEST_F(ASCCopySteps, ReleaseNotesStopOnLockedVersion)
{
    fake.addVersion(app, "IOS", "IN_REVIEW");
    ProgressLog log;
    const auto error = uploadErrorOf(ASCUploader::uploadReleaseNotes(
        credentials(), "com.example", {{LocaleCode("en-US"), "New", ""}}, QString("IOS"), log.handler(), context()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorDescription(), ASCUploader::reviewLockMessage(QString("IN_REVIEW")));
    EXPECT_TRUE(log.reports.isEmpty());
}
