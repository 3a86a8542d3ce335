#include "app/ai/AIEndpoints.h"
#include "app/core/BrevanoError.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/RemoteConfig.h"
#include "app/core/UserDefaults.h"
#include "app/secrets/KeychainStore.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/publish/PublishExporter.h"
#include "tests/support/TempProfile.h"
#include "tests/core/RunTask.h"
#include "tests/support/FakeServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace PublishExporter;

namespace {

const LocaleCode en("en-US");
const LocaleCode de("de-DE");
const LocaleCode fr("fr-FR");

class PublishTranslationTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        project = Project::make("Planner", {TargetPlatform::ios}, {en, de, fr}, en, "");
        folder = folders.path("project");
        QDir().mkpath(folder);
    }

    // A scripted translator: "<code>:<text>", failing for the locales in `failFor`.
    Translation scripted()
    {
        Translation t;
        t.available = [] { return SecretPresence::found({}); };
        t.translate = [this](QStringList strings, LocaleCode, LocaleCode target,
                          QList<std::optional<int>> caps) -> QCoro::Task<QStringList> {
            requests.append(strings);
            requestCaps.append(caps);
            if (failFor.contains(target))
                throw BrevanoError("service down");
            QStringList out;
            for (const QString &s : strings)
                out << target.rawValue.left(2) + ":" + s;
            co_return out;
        };
        t.errorMessage = [](const std::exception &) { return QString("The translation service had a temporary problem. Try again."); };
        return t;
    }

    Summary run(Selection selection, std::optional<Translation> translation, QList<Progress> *lines)
    {
        selection.platforms = {};
        RunOptions options;
        options.projectFolder = folder;
        options.translation = std::move(translation);
        return coretest::runTask(exportProject(*project, selection, folders.path("out"), std::nullopt,
            [lines](const Progress &p) { lines->append(p); }, options));
    }

    std::shared_ptr<Project> project;
    QString folder;
    QList<QStringList> requests;
    QList<QList<std::optional<int>>> requestCaps;
    QSet<LocaleCode> failFor;
};

TEST_F(PublishTranslationTest, BatchesReusesAndReportsFailuresPerLocale)
{
    ProjectScreens::setHeadline(*project, folder, "Plan your week", 1, en);
    ProjectScreens::setHeadline(*project, folder, "Plan your week", 2, en);
    ProjectScreens::setHeadline(*project, folder, "Plan your week", 3, en);
    ProjectScreens::setHeadline(*project, folder, "Woche planen", 3, de);
    ProjectScreens::setHeadline(*project, folder, "x", 4, fr); // a screen only in another locale
    Listing listing;
    listing.name.insert(en, "Planner");
    listing.subtitle.insert(en, "Planner");
    listing.keywords.insert(en, "Planner");
    project->setListing(listing);
    failFor = {fr};

    Selection s;
    s.screenshots = s.listingCopy = true;
    s.locales = {en, de, fr};
    QList<Progress> lines;
    const Summary summary = run(s, scripted(), &lines);

    // de: screens 1 and 2 reuse screen 3's translation; name and subtitle go once, keywords apart.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0], (QStringList {"Planner", "Planner"}));
    EXPECT_EQ(requestCaps[0], (QList<std::optional<int>> {30, 100}));
    EXPECT_EQ(ProjectScreens::headline(*project, 1, de), "Woche planen");
    EXPECT_EQ(project->listing().subtitle.value(de), "de:Planner");
    EXPECT_EQ(project->listing().writtenFrom->value("name|de-DE"), "Planner");
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].message,
        LocaleCode::flag(de) + " de-DE — translated 2 strings, reused 3 already translated  ‘de:Planner’");
    EXPECT_FALSE(lines[0].locale);

    // fr failed: nothing applied, the failure recorded with its locale.
    EXPECT_EQ(lines[1].message,
        "❌ " + LocaleCode::flag(fr) + " fr-FR — The translation service had a temporary problem. Try again.");
    EXPECT_EQ(lines[1].locale, fr);
    EXPECT_EQ(ProjectScreens::headline(*project, 1, fr), "Plan your week"); // the default locale's
    ASSERT_EQ(summary.translationFailures.size(), 1);
    EXPECT_EQ(summary.translationFailures[0].locale, fr);
    EXPECT_TRUE(summary.hasProblems());

    // A second run finds de current and translates nothing for it.
    requests.clear();
    failFor.clear();
    lines.clear();
    run(s, scripted(), &lines);
    EXPECT_EQ(lines[0].message, LocaleCode::flag(de) + " de-DE — already translated, skipping");
}

TEST_F(PublishTranslationTest, KeepExistingAndNoAIModesTranslateNothing)
{
    Listing listing;
    listing.name.insert(en, "Planner");
    listing.name.insert(de, QString(31, 'x')); // over its cap
    listing.subtitle.insert(en, "Plan");
    project->setListing(listing);
    Selection s;
    s.listingCopy = true;
    s.locales = {en, de};
    s.neverTranslate = true;
    QList<Progress> lines;
    run(s, scripted(), &lines);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(lines[0].message, LocaleCode::flag(de)
            + " de-DE — using your existing text, 2 strings not translated yet (default language text used)");

    s.neverTranslate = false;
    lines.clear();
    Translation none;
    none.available = [] { return SecretPresence::none(); };
    run(s, none, &lines);
    EXPECT_EQ(lines[0].message,
        "⚠️ " + LocaleCode::flag(de) + " de-DE — INCLUDED AI UNAVAILABLE RIGHT NOW. Export will use the default locale's text.");
}

TEST_F(PublishTranslationTest, NoSourceTextAndUnlinkedFields)
{
    Selection s;
    s.listingCopy = true;
    s.locales = {en, de};
    QList<Progress> lines;
    run(s, scripted(), &lines);
    EXPECT_EQ(lines[0].message, LocaleCode::flag(de) + " de-DE — no source text in default locale (en-US) to translate");

    Listing listing;
    listing.name.insert(en, "Planner");
    listing.unlinkedLanguages = QSet<QString> {"name|de-DE"};
    project->setListing(listing);
    lines.clear();
    run(s, scripted(), &lines);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(lines[0].message, LocaleCode::flag(de) + " de-DE — already translated, skipping");
    EXPECT_EQ(screenNumbers({"3|en-US", "x|en-US", "|", "12|de"}), (QList<int> {3, 12}));
}

} // namespace

#include "app/ai/AIClient.h"
#include "app/ai/AnthropicClient.h"
#include "app/core/NetworkError.h"

namespace {

TEST(TranslationErrorMessageTest, RowsInOrder)
{
    using PublishExporter::translationErrorMessage;
    const QString temporary = "The translation service had a temporary problem. Try again.";
    const QString signIn = "Couldn’t sign in to the translation service.";
    const QString busy = "The translation service is busy. Try again in a moment.";
    EXPECT_EQ(translationErrorMessage(AIClientError::managedFailed("x")), temporary);
    EXPECT_EQ(translationErrorMessage(AIClientError::managedHTTP(403, std::nullopt)), signIn);
    EXPECT_EQ(translationErrorMessage(AIClientError::managedHTTP(429, std::nullopt)), busy);
    EXPECT_EQ(translationErrorMessage(AIClientError::managedHTTP(500, std::nullopt)), temporary);
    EXPECT_EQ(translationErrorMessage(AIClientError::managedUnavailable()), "AI isn’t available right now.");
    EXPECT_EQ(translationErrorMessage(AnthropicClient::APIError::http(401, "")), signIn);
    EXPECT_EQ(translationErrorMessage(AnthropicClient::APIError::http(503, "")), temporary);
    EXPECT_EQ(translationErrorMessage(AnthropicClient::APIError::http(404, "")), "Couldn’t translate this language. Try again.");
    EXPECT_EQ(translationErrorMessage(AnthropicClient::APIError::decode("x")), "Couldn’t read the translation result. Try again.");
    EXPECT_EQ(translationErrorMessage(AnthropicClient::APIError::noCredential()), "AI isn’t set up for this account.");
    EXPECT_EQ(translationErrorMessage(BrevanoError("Quota exceeded")), busy);
    EXPECT_EQ(translationErrorMessage(BrevanoError("Blocked by safety settings")),
        "This text couldn’t be translated automatically. Edit it and try again.");
    EXPECT_EQ(translationErrorMessage(BrevanoError("Something odd")), "Couldn’t translate this language. Try again.");
}

} // namespace

// The AI translator itself, with the user's token kept behind a keyring that cannot tell: the
// export finishes with issues that name the keyring (never as complete, never as "no credential"),
// nothing is sent, and once the keyring answers the retry of the failed locale translates it.
TEST_F(PublishTranslationTest, AKeyringThatCannotTellEndsTheExportWithIssuesNamingIt)
{
    testsupport::FakeServer server;
    const QJsonObject answer {{"content",
        QJsonArray {QJsonObject {{"type", "text"}, {"text", R"({"items":["Planer"]})"}}}}};
    server.on("POST", "/v1/messages", testsupport::FakeResponse::json(200, QJsonDocument(answer).toJson()));
    const auto previous = SecretStore::shared();
    const auto secrets = std::make_shared<InMemorySecretStore>();
    SecretStore::setShared(secrets);
    RemoteConfig::shared().setDefaults({});
    UserDefaults::standard().setValue(AIEndpoints::anthropicBaseKey(), server.baseUrl().toString());
    KeychainStore::set("sk-ant-api03-kept", KeychainStore::Account::anthropicOAuthAccessToken);
    Selection s;
    s.listingCopy = true;
    s.locales = {en, de};

    for (const auto why : {SecretStore::Status::locked, SecretStore::Status::notAnswering}) {
        SCOPED_TRACE(static_cast<int>(why));
        Listing listing;
        listing.name.insert(en, "Planner");
        project->setListing(listing);
        secrets->setLocked(why == SecretStore::Status::locked);
        secrets->setNotAnswering(why == SecretStore::Status::notAnswering);
        QList<Progress> lines;
        const Summary summary = run(s, std::nullopt, &lines);

        const QString said = SecretStore::describe(why);
        EXPECT_TRUE(summary.hasProblems()) << "with issues, never complete";
        ASSERT_EQ(summary.translationFailures.size(), 1);
        EXPECT_EQ(summary.translationFailures[0].locale, de);
        EXPECT_EQ(summary.translationFailures[0].message, said);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0].message, "❌ " + LocaleCode::flag(de) + " de-DE — " + said);
        EXPECT_EQ(lines[0].locale, de);
        QFile readme(QDir(summary.folder).filePath("README.txt"));
        ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        EXPECT_FALSE(text.contains("no credential")) << text.toStdString();
        EXPECT_TRUE(text.contains("translation to de-DE: " + said)) << text.toStdString();
        EXPECT_TRUE(server.requests().isEmpty());
        EXPECT_TRUE(project->listing().name.value(de).isEmpty());

        // The keyring answers: retrying the failed locale translates it.
        secrets->setLocked(false);
        secrets->setNotAnswering(false);
        Selection retry = s;
        retry.locales = {en, summary.translationFailures[0].locale};
        lines.clear();
        const Summary again = run(retry, std::nullopt, &lines);
        EXPECT_TRUE(again.translationFailures.isEmpty());
        EXPECT_EQ(project->listing().name.value(de), "Planer");
        EXPECT_EQ(server.requests().size(), 1);
        server.clearRequests();
    }
    SecretStore::setShared(previous);
}
