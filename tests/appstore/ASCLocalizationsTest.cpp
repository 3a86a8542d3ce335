// Version localizations, app infos and their localizations, and the per-locale failure texts.
#include "app/core/NetworkError.h"
#include "app/core/UserFacing.h"
#include "tests/appstore/ASCTestSupport.h"

#include <QJsonDocument>

using namespace asctest;
using ASCUploader::UploadError;
using testsupport::FakeResponse;

// Each test starts with one app and one iOS version that is still open for editing. Members are
// initialised in the order they are declared, so app must stay above version, which uses it.
class ASCLocalizations : public ASCTest
{
protected:
    QString app = fake.addApp("com.example");
    QString version = fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
};

TEST_F(ASCLocalizations, FindsLocalizationIgnoringCaseAndCreatesMissingOnes)
{
    const QString existing = fake.addVersionLocalization(version, "en-US");
    auto client = api();
    // The stored en-US is found under EN-us. Without this a second localization would be requested
    // for a language that already has one.
    EXPECT_EQ(run(client->ensureLocalization(version, "EN-us")), existing);
    EXPECT_TRUE(fake.server().requests("POST", ".*").isEmpty());

    // German is missing, so the call goes on from the lookup to a creation and returns the new id,
    // whose locale is checked in the fake's own data.
    const QString created = run(client->ensureLocalization(version, "de-DE"));
    EXPECT_EQ(fake.attributes(created).value("locale").toString(), "de-DE");
    ASSERT_EQ(fake.server().requests("POST", "/v1/appStoreVersionLocalizations").size(), 1);
    const QJsonObject body
        = QJsonDocument::fromJson(fake.server().requests("POST", ".*").first().body).object().value("data").toObject();
    // The creation must name the version it belongs to, with both type and id, since the locale
    // alone does not say where the text goes.
    EXPECT_EQ(body.value("relationships").toObject().value("appStoreVersion").toObject().value("data").toObject(),
        (QJsonObject {{"type", "appStoreVersions"}, {"id", version}}));
    // No second lookup after the creation.
    EXPECT_EQ(fake.server().requests("GET", ".*").size(), 2);
}

// The lookup is lenient and the creation strict. An unreadable lookup counts as not found, while a
// creation that returns no id is an error, because later steps would have nothing to write to.
TEST_F(ASCLocalizations, LookupOfTheWrongShapeLeadsToACreation)
{
    fake.server().enqueue("GET", "/v1/appStoreVersions/.*", FakeResponse::json(200, R"({"data":"none"})"));
    EXPECT_EQ(run(api()->localizationID(version, "en-US")), std::nullopt);
    fake.server().enqueue("GET", "/v1/appStoreVersions/.*", FakeResponse::json(200, "[]"));
    // Nothing was found in the [] answer, so the POST follows. Its data object is there but has no
    // id, and that is what the error text names.
    fake.server().enqueue("POST", "/v1/appStoreVersionLocalizations", FakeResponse::json(201, R"({"data":{}})"));
    EXPECT_EQ(uploadErrorOf(api()->ensureLocalization(version, "en-US"))->errorDescription(),
        "ASC API response shape: create localization: missing data.id");
}

TEST_F(ASCLocalizations, EditableAppInfoChoice)
{
    // expected is the index into states of the row that must be chosen. When it is empty the call
    // has to fail with the text in error.
    struct Case
    {
        QStringList states;
        std::optional<int> expected;
        QString error;
    };
    // An editable row wins wherever it stands, so the first case picks index 1. If no row is in an
    // editable state the first one is taken, as with IN_REVIEW in second place, which gives 0.
    // Only an app without rows is an error.
    const QList<Case> cases {
        {{"READY_FOR_DISTRIBUTION", "PREPARE_FOR_SUBMISSION"}, 1, {}},
        {{"WAITING_FOR_REVIEW"}, 0, {}},
        {{"READY_FOR_DISTRIBUTION", "IN_REVIEW"}, 0, {}},
        {{}, std::nullopt, "ASC API response shape: appInfos: no editable row"},
    };
    for (const Case &c : cases) {
        // Each case makes at least one request, so the count gives every case a bundle ID of its
        // own and its rows do not mix with those of earlier cases.
        const QString other = fake.addApp("com.other." + QString::number(fake.apiRequestCount()));
        QStringList ids;
        for (const QString &state : c.states)
            ids.append(fake.addAppInfo(other, state));
        if (c.expected)
            EXPECT_EQ(run(api()->editableAppInfoID(other)), ids.at(*c.expected)) << c.states.join(",").toStdString();
        else
            EXPECT_EQ(uploadErrorOf(api()->editableAppInfoID(other))->errorDescription(), c.error);
    }
    // A body without data is told apart from an empty list: it has its own text, although neither
    // yields a row.
    fake.server().enqueue("GET", "/v1/apps/.*/appInfos", FakeResponse::json(200, "{}"));
    EXPECT_EQ(uploadErrorOf(api()->editableAppInfoID(app))->errorDescription(),
        "ASC API response shape: appInfos: missing data array");
    EXPECT_EQ(fake.server().requests().last().query.queryItemValue("limit"), "10");
}

TEST_F(ASCLocalizations, AppInfoLocalizationAndItsPatch)
{
    const QString info = fake.addAppInfo(app, "PREPARE_FOR_SUBMISSION");
    const QString english = fake.addAppInfoLocalization(info, "en-US");
    auto client = api();
    EXPECT_EQ(run(client->appInfoLocalizationID(info, "en-us")), english);
    // French does not exist yet, so this call makes one lookup and one creation. With the English
    // call before it that adds up to two GETs and one POST.
    const QString french = run(client->appInfoLocalizationID(info, "fr-FR"));
    EXPECT_EQ(fake.server().requests("POST", "/v1/appInfoLocalizations").size(), 1);
    EXPECT_EQ(fake.server().requests("GET", "/v1/appInfos/.*").size(), 2);

    // Only the subtitle is given, and the body must hold nothing else. Sending the other fields as
    // null or empty could overwrite texts that are already stored.
    run(client->patchAppInfoLocalization(french, std::nullopt, "Sous-titre", std::nullopt, std::nullopt));
    const auto patch = fake.server().requests("PATCH", ".*");
    ASSERT_EQ(patch.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(patch.first().body).object().value("data").toObject().value("attributes"),
        (QJsonObject {{"subtitle", "Sous-titre"}}));
    // With nothing to change no request is sent, so the count stays at the one PATCH from above.
    run(client->patchAppInfoLocalization(french, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(fake.server().requests("PATCH", ".*").size(), 1);
}

// --- Texts for a failed locale ---------------------------------------------------------------

class ASCUserMessage : public ASCTest
{
};

TEST_F(ASCUserMessage, RepairableRefusalsGetTheirOwnSentenceWithoutReporting)
{
    // The store is shared by the whole process, so entries left by an earlier test would spoil the
    // empty check at the end.
    UserFacing::DiagnosticStore::shared().clear();
    const QString german = LocaleCode::displayName(LocaleCode("de-DE"));
    // This refusal is recognised by the wording of its detail, the next one by its code alone, as
    // it has no detail.
    const auto notListed = UploadError::httpError(
        409, R"({"errors":[{"title":"Invalid","detail":"The language 'de-DE' is not listed for localization."}]})");
    EXPECT_EQ(ASCUploader::userMessage(notListed, "de-DE"),
        german
            + " (de-DE) isn't enabled on this app in App Store Connect. Add it under App Information → Localizable "
              "Information, then retry. Apple won't let third-party tools create app-level localizations.");

    const auto taken = UploadError::httpError(
        409, R"({"errors":[{"code":"ENTITY_ERROR.ATTRIBUTE.INVALID.DUPLICATE.DIFFERENT_ACCOUNT"}]})");
    EXPECT_TRUE(
        ASCUploader::userMessage(taken, "de-DE").startsWith("The app name or subtitle for " + german + " (de-DE)"));
    // Both refusals can be put right by the user, so neither is recorded as a diagnostic.
    EXPECT_TRUE(UserFacing::DiagnosticStore::shared().entries().isEmpty());
}

TEST_F(ASCUserMessage, OnlyTheFirst300CharactersAreSearched)
{
    // The JSON before the padding takes 22 characters, so with 320 more the marker starts beyond
    // character 340, outside the part that is searched.
    const QString padding(320, u'a');
    const auto late
        = UploadError::httpError(409, R"({"errors":[{"detail":")" + padding + R"( duplicate.different_account"}]})");
    // Since the marker is not seen, Apple's own detail is quoted instead. It appears in full: the
    // 300 characters limit the search and not the text shown.
    const QString text = ASCUploader::userMessage(late, "en-US");
    EXPECT_EQ(text, "Apple said: " + padding + " duplicate.different_account");
}

TEST_F(ASCUserMessage, FallsBackToTheFriendlyTextAndReports)
{
    UserFacing::DiagnosticStore::shared().clear();
    // For a status of 500 the detail x is not quoted. The user gets the general publishing text
    // and the technical side goes to the diagnostics.
    const QString server
        = ASCUploader::userMessage(UploadError::httpError(500, R"({"errors":[{"detail":"x"}]})"), "en-US");
    EXPECT_EQ(server, UserFacing::fallbackMessage(UserFacing::Activity::publishing));
    // A network error has a ready message for its kind, which is used as it is, without the
    // attempt count or the technical text.
    const NetworkError offline(NetworkError::Kind::offline, 3, "host not found");
    EXPECT_EQ(ASCUploader::userMessage(offline, "en-US"), NetworkError::defaultMessage(NetworkError::Kind::offline));
    // One entry for each of the two calls, since neither matched a refusal the user can repair.
    EXPECT_EQ(UserFacing::DiagnosticStore::shared().entries().size(), 2);
}
