#include "app/core/CancelToken.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/RemoteConfig.h"
#include "app/secrets/KeychainStore.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/listing/ListingTabWidget.h"
#include "tests/support/TempProfile.h"
#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/listing/ListingTab.h"
#include "app/ui/listing/TVPrivacyPolicyField.h"
#include "tests/support/RunTask.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

const LocaleCode en(QStringLiteral("en-US"));
const LocaleCode de(QStringLiteral("de-DE"));
using F = Listing::Field;

std::shared_ptr<Project> project(QList<TargetPlatform> platforms)
{
    return Project::make(QStringLiteral("Focus"), platforms, {en, de}, en, QStringLiteral("A calm timer."));
}

ListingTab::Services generator(std::function<QCoro::Task<ListingGenerator::Generated>(QString, QString, QString)> generate)
{
    return {std::move(generate), [] { return SecretPresence::found({}); }};
}

} // namespace

TEST(ListingTab, StartValuesAndDevicesFollowThePlatforms)
{
    using P = TargetPlatform;
    struct Row
    {
        const char *name;
        QList<TargetPlatform> platforms;
        PlatformFamily family;
        bool picker;
        QList<AppleDevice> devices;
    };
    const Row rows[] = {
        {"both stores", {P::ios, P::android}, PlatformFamily::apple, true, {AppleDevice::iphone}},
        {"Google only", {P::android, P::chromeOS}, PlatformFamily::google, false, {}},
        {"no platforms", {}, PlatformFamily::google, false, {}},
        {"mac and tv", {P::tvos, P::macos}, PlatformFamily::apple, false, {AppleDevice::mac, AppleDevice::tv}},
        {"watch counts as iPhone", {P::watchos, P::visionos}, PlatformFamily::apple, false,
            {AppleDevice::iphone, AppleDevice::vision}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ListingTab tab(project(row.platforms));
        EXPECT_EQ(tab.family(), row.family);
        EXPECT_EQ(tab.showsStorePicker(), row.picker);
        EXPECT_EQ(tab.projectAppleDevices(), row.devices);
        EXPECT_EQ(tab.showsDeviceCard(), row.devices.size() >= 2);
    }
    // Only a Mac: the Mac's view is edited and only macos is handed to the publish bar.
    ListingTab mac(project({P::macos}));
    EXPECT_EQ(mac.shownAppleDevice(), AppleDevice::mac);
    EXPECT_EQ(mac.publishDevices(), QSet<TargetPlatform> {P::macos});
    // iPhone, iPad, Watch and Mac: the iPhone segment publishes ios, ipados and watchos.
    ListingTab many(project({P::ios, P::ipados, P::watchos, P::macos, P::android}));
    EXPECT_EQ(many.publishDevices(), (QSet<TargetPlatform> {P::ios, P::ipados, P::watchos}));
    many.setPickedAppleDevice(AppleDevice::mac);
    EXPECT_EQ(many.publishDevices(), QSet<TargetPlatform> {P::macos});
    many.setFamily(PlatformFamily::google);
    EXPECT_EQ(many.publishDevices(), QSet<TargetPlatform> {P::android});
    // A removed device falls back to the first; it comes back when the platform does.
    many.setFamily(PlatformFamily::apple);
    many.project()->setPlatforms({P::ios});
    EXPECT_EQ(many.shownAppleDevice(), AppleDevice::iphone);
    many.project()->setPlatforms({P::ios, P::macos});
    EXPECT_EQ(many.shownAppleDevice(), AppleDevice::mac);
    // A removed language falls back to the default one.
    many.setLocale(de);
    many.project()->setLocales({en});
    EXPECT_EQ(many.locale(), en);
}

TEST(ListingTab, DeviceCopiesAreEditedAndDroppedOnlyWhenAsked)
{
    ListingTab tab(project({TargetPlatform::ios, TargetPlatform::tvos}));
    Listing listing;
    listing.fullDescription = {{en, QStringLiteral("Shared description")}};
    listing.name = {{en, QStringLiteral("Focus")}};
    tab.project()->setListing(listing);
    tab.setPickedAppleDevice(AppleDevice::tv);
    EXPECT_TRUE(tab.deviceCaption().startsWith(QStringLiteral("Apple TV shows the same description")));
    EXPECT_FALSE(tab.setSameAsIPhone(false));
    EXPECT_TRUE(tab.deviceHasOwnCopy());
    // Edits on the Apple TV view: the description goes to its copy, the name to the shared listing.
    Listing view = tab.appStoreListing();
    view.fullDescription.insert(en, QStringLiteral("On the big screen"));
    view.name.insert(en, QStringLiteral("Focus TV"));
    tab.setAppStoreListing(view);
    EXPECT_EQ(tab.project()->listing().fullDescription.value(en), QStringLiteral("Shared description"));
    EXPECT_EQ(tab.project()->listing().name.value(en), QStringLiteral("Focus TV"));
    EXPECT_EQ(tab.appStoreListing().fullDescription.value(en), QStringLiteral("On the big screen"));
    tab.setPickedAppleDevice(AppleDevice::iphone);
    EXPECT_TRUE(tab.deviceCaption().startsWith(QStringLiteral("Apple TV has its own")));
    tab.setPickedAppleDevice(AppleDevice::tv);
    // Its own texts differ from the shared ones: turning "Same as iPhone and iPad" on asks first.
    const auto question = tab.setSameAsIPhone(true);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->buttons.first().role, Alert::Button::Role::destructive);
    EXPECT_TRUE(tab.deviceHasOwnCopy());
    tab.useSharedCopy();
    EXPECT_FALSE(tab.deviceHasOwnCopy());
    EXPECT_FALSE(tab.project()->listing().appleDeviceCopies.has_value());
    // An untouched copy goes without a question.
    tab.setSameAsIPhone(false);
    EXPECT_FALSE(tab.setSameAsIPhone(true));
    EXPECT_FALSE(tab.deviceHasOwnCopy());
}

TEST(ListingTab, GenerationReplacesOnlyTheTargetLanguagesNonEmptyTexts)
{
    std::optional<std::tuple<QString, QString, QString>> asked;
    ListingTab tab(project({TargetPlatform::ios}), generator([&asked](QString name, QString brief, QString locale)
                                                       -> QCoro::Task<ListingGenerator::Generated> {
        asked.emplace(name, brief, locale);
        co_return ListingGenerator::Generated {QStringLiteral("Fokus"), QStringLiteral("Ruhig arbeiten"), QString(),
            QStringLiteral("Beschreibung"), QString(), QStringLiteral("Neu")};
    }));
    Listing listing;
    listing.name = {{en, QStringLiteral("Focus")}};
    listing.keywords = {{de, QStringLiteral("alt")}};
    listing.supportURL = QStringLiteral("https://example.com");
    tab.project()->setListing(listing);
    tab.setLocale(de);
    EXPECT_TRUE(tab.hasCopyInLocale());
    tab.openAIBrief();
    EXPECT_TRUE(tab.showingAI());
    tab.requestGeneration();
    EXPECT_FALSE(tab.showingAI());
    EXPECT_TRUE(tab.confirmingRegenerate());
    EXPECT_EQ(tab.regenerateQuestion().title, QStringLiteral("Replace the ") + LocaleCode::displayName(de)
            + QStringLiteral(" listing fields?"));
    runTask(tab.generate());
    ASSERT_TRUE(asked);
    // No German name yet: the project's name is sent.
    EXPECT_EQ(std::get<0>(*asked), QStringLiteral("Focus"));
    EXPECT_EQ(std::get<2>(*asked), QStringLiteral("de-DE"));
    const Listing after = tab.project()->listing();
    EXPECT_EQ(after.name.value(de), QStringLiteral("Fokus"));
    EXPECT_EQ(after.keywords.value(de), QStringLiteral("alt")); // an empty result keeps the old text
    EXPECT_EQ(after.promotionalText->value(de), QStringLiteral("Neu"));
    EXPECT_EQ(after.name.value(en), QStringLiteral("Focus"));
    EXPECT_EQ(after.supportURL, QStringLiteral("https://example.com"));
    EXPECT_EQ(after.writtenFrom->value(Listing::separatedKey(F::name, de)), QStringLiteral("Focus"));
    EXPECT_FALSE(tab.generating());
    EXPECT_FALSE(tab.genError());
}

TEST(ListingTab, FailedGenerationShowsTheMessageCancelledShowsNothing)
{
    bool cancel = false;
    ListingTab tab(project({TargetPlatform::ios}), generator([&cancel](QString, QString, QString)
                                                       -> QCoro::Task<ListingGenerator::Generated> {
        if (cancel)
            throw Cancelled();
        throw ListingGenerator::GenError::missingBrief();
        co_return {};
    }));
    runTask(tab.generate());
    ASSERT_TRUE(tab.genError());
    EXPECT_FALSE(tab.genError()->isEmpty());
    cancel = true;
    runTask(tab.generate());
    EXPECT_FALSE(tab.genError());
    EXPECT_TRUE(tab.project()->listing() == Listing());
}

// Every change the tab makes to the project asks for its vault copy (which waits for a pause in
// the edits); view changes and writes that change nothing ask for none.
TEST(ListingTab, EveryListingEditSchedulesTheVaultCopy)
{
    QList<QUuid> scheduled;
    ListingTab::Services services
        = generator([](QString, QString, QString) -> QCoro::Task<ListingGenerator::Generated> {
              co_return ListingGenerator::Generated {QStringLiteral("Fokus"), {}, {}, {}, QStringLiteral("ruhe"), {}};
          });
    services.projectFolder = QStringLiteral("/nonexistent");
    services.scheduleVault = [&scheduled](const std::shared_ptr<Project> &project) { scheduled.append(project->id()); };
    ListingTab tab(project({TargetPlatform::ios, TargetPlatform::tvos, TargetPlatform::android}), services);
    const QUuid id = tab.project()->id();

    const auto withText = [](Listing listing, Listing::Field field, const LocaleCode &locale, const QString &text) {
        LocaleTexts texts = listing.sharedTexts(field);
        texts.insert(locale, text);
        listing.setSharedTexts(field, texts);
        return listing;
    };
    struct Edit
    {
        const char *name;
        std::function<void()> run;
        qsizetype schedules;
    };
    const Edit edits[] = {
        {"App Store name",
            [&] { tab.setAppStoreListing(withText(tab.appStoreListing(), F::name, en, QStringLiteral("Focus"))); }, 1},
        {"keywords in another language",
            [&] {
                tab.setAppStoreListing(withText(tab.appStoreListing(), F::keywords, de, QStringLiteral("ruhe, zeit")));
            },
            1},
        {"support URL",
            [&] {
                Listing listing = tab.appStoreListing();
                listing.supportURL = QStringLiteral("https://example.com/help");
                tab.setAppStoreListing(listing);
            },
            1},
        {"Play short description",
            [&] { tab.setPlayListing(withText(tab.playListing(), F::shortDescription, en, QStringLiteral("Short"))); },
            1},
        {"the same listing written back", [&] { tab.setPlayListing(tab.playListing()); }, 0},
        {"brief", [&] { tab.setBrief(QStringLiteral("A calmer timer.")); }, 1},
        {"the same brief", [&] { tab.setBrief(QStringLiteral("A calmer timer.")); }, 0},
        {"language, store and device shown",
            [&] {
                tab.setLocale(de);
                tab.setFamily(PlatformFamily::google);
                tab.setFamily(PlatformFamily::apple);
                tab.setPickedAppleDevice(AppleDevice::tv);
            },
            0},
        {"Apple TV gets its own texts", [&] { EXPECT_FALSE(tab.setSameAsIPhone(false)); }, 1},
        {"Apple TV description",
            [&] {
                tab.setAppStoreListing(withText(tab.appStoreListing(), F::fullDescription, de, QStringLiteral("Groß")));
            },
            1},
        {"Apple TV back to the shared texts", [&] { tab.useSharedCopy(); }, 1},
        {"AI generation", [&] { runTask(tab.generate()); }, 1},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        scheduled.clear();
        edit.run();
        EXPECT_EQ(scheduled, QList<QUuid>(edit.schedules, id));
    }
    EXPECT_EQ(tab.project()->listing().keywords.value(de), QStringLiteral("ruhe"));
}

TEST(TVPrivacyPolicyField, WritesIntoTheLanguageItStartedForAndKeepsTheMap)
{
    Listing listing;
    listing.name = {{en, QStringLiteral("Focus Pro")}};
    listing.privacyURL = QStringLiteral("https://example.com/privacy");
    ListingBinding binding {[&listing] { return listing; }, [&listing](const Listing &value) { listing = value; }};
    QStringList call;
    TVPrivacyPolicyField field(binding, QStringLiteral("Focus"), QStringLiteral("Timer"), de, en,
        [&call](QString name, QString does, QString url, QString current, QString language) -> QCoro::Task<QString> {
            call = {name, does, url, current, language};
            co_return QStringLiteral("Datenschutz");
        });
    EXPECT_FALSE(field.requestFill());
    runTask(field.fill());
    // No German name: the default language's name is used.
    EXPECT_EQ(call, (QStringList {QStringLiteral("Focus Pro"), QStringLiteral("Timer"),
                        QStringLiteral("https://example.com/privacy"), QString(), QStringLiteral("de-DE")}));
    EXPECT_EQ(listing.tvPrivacyPolicy->value(de), QStringLiteral("Datenschutz"));
    EXPECT_TRUE(field.requestFill().has_value());
    field.setText(QString());
    ASSERT_TRUE(listing.tvPrivacyPolicy.has_value());
    EXPECT_TRUE(listing.tvPrivacyPolicy->isEmpty());
    EXPECT_FALSE(field.writing());
}

// The brief sheet's AI, read through the kept token: a keyring that cannot tell is named with
// Unlock or Try Again (never "isn't available"), and the sheet comes back by itself once the
// keyring answers again.
TEST(ListingTab, TheBriefSheetNamesAKeyringThatCannotTellAndComesBackWhenItAnswers)
{
    testsupport::TempUserFolders folders;
    const auto previous = SecretStore::shared();
    const auto secrets = std::make_shared<InMemorySecretStore>();
    SecretStore::setShared(secrets);
    RemoteConfig::shared().setDefaults({});
    KeyringAnswers::shared().note(SecretStore::Status::success);
    QCoreApplication::processEvents();
    const QString noToken = QStringLiteral("Brevano writes with your own Claude token. Paste one in Settings → AI.");
    const struct
    {
        const char *name;
        bool kept;
        bool locked;
        bool notAnswering;
        QString text; // what the sheet says; empty when the AI is ready
        QString action; // the keyring's button, when shown
    } rows[] = {
        {"kept, answering", true, false, false, {}, {}},
        {"none kept, answering", false, false, false, noToken, {}},
        {"kept, locked", true, true, false, SecretStore::describe(SecretStore::Status::locked), "Unlock"},
        {"kept, not answering", true, false, true, SecretStore::describe(SecretStore::Status::notAnswering),
            "Try Again"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        KeychainStore::remove(KeychainStore::Account::anthropicOAuthAccessToken);
        KeychainStore::saveTombstones({});
        if (row.kept)
            KeychainStore::set("sk-ant-api03-kept", KeychainStore::Account::anthropicOAuthAccessToken);
        secrets->setLocked(row.locked);
        secrets->setNotAnswering(row.notAnswering);
        ListingTab::Services services;
        services.generate = [](QString, QString, QString) -> QCoro::Task<ListingGenerator::Generated> { co_return {}; };
        services.scheduleVault = [](const std::shared_ptr<Project> &) {};
        ListingTab tab(project({TargetPlatform::ios}), services);
        tab.openAIBrief();
        AIBriefInput sheet(&tab);
        sheet.editor()->setPlainText(QStringLiteral("A calm focus timer."));
        auto *said = sheet.findChild<QLabel *>(QStringLiteral("aiNotReady"));
        auto *action = sheet.findChild<QAbstractButton *>(QStringLiteral("aiKeyringAction"));
        ASSERT_TRUE(said && action);
        EXPECT_EQ(tab.aiReady(), row.text.isEmpty());
        EXPECT_EQ(tab.aiNotReadyText(), row.text);
        EXPECT_EQ(said->text(), row.text);
        EXPECT_EQ(!action->isHidden(), !row.action.isEmpty());
        auto *settings = sheet.findChild<QAbstractButton *>(QStringLiteral("openAISettings"));
        ASSERT_TRUE(settings);
        EXPECT_EQ(!settings->isHidden(), row.text == noToken) << "the settings' button only for the missing token";
        if (!row.action.isEmpty())
            EXPECT_EQ(action->text(), row.action);
        EXPECT_EQ(FillWithAIButton::enabled(sheet.fillButton()->state()), row.text.isEmpty());

        // The keyring answers again (a check of its own, or an unlock elsewhere): the truth.
        secrets->setLocked(false);
        secrets->setNotAnswering(false);
        KeyringAnswers::shared().note(SecretStore::Status::success);
        QCoreApplication::processEvents();
        EXPECT_EQ(tab.aiReady(), row.kept);
        EXPECT_FALSE(tab.aiKeyringDoubt());
        EXPECT_TRUE(action->isHidden());
        EXPECT_EQ(FillWithAIButton::enabled(sheet.fillButton()->state()), row.kept);
    }
    SecretStore::setShared(previous);
}

// With no AI to write with (no included AI served, no token kept), the sheet names the step and
// its button opens Settings → AI; a token pasted there counts once the window is back. Where the
// remote configuration serves the included AI, the sheet has nothing to say.
TEST(ListingTab, TheBriefSheetWithNoTokenLeadsToTheAISettings)
{
    testsupport::TempUserFolders folders;
    const auto previous = SecretStore::shared();
    SecretStore::setShared(std::make_shared<InMemorySecretStore>());
    KeyringAnswers::shared().note(SecretStore::Status::success);
    QCoreApplication::processEvents();
    KeychainStore::remove(KeychainStore::Account::anthropicOAuthAccessToken);
    KeychainStore::saveTombstones({});
    for (const bool included : {false, true}) {
        SCOPED_TRACE(included ? "included AI served" : "nothing");
        RemoteConfig::shared().setDefaults(
            included ? QJsonObject {{QStringLiteral("gemini_api_key"), QStringLiteral("included-key")}} : QJsonObject {});
        int opened = 0;
        ListingTab::Services services;
        services.generate = [](QString, QString, QString) -> QCoro::Task<ListingGenerator::Generated> { co_return {}; };
        services.scheduleVault = [](const std::shared_ptr<Project> &) {};
        services.openAISettings = [&opened] { ++opened; };
        ListingTab tab(project({TargetPlatform::ios}), services);
        tab.openAIBrief();
        AIBriefInput sheet(&tab);
        sheet.editor()->setPlainText(QStringLiteral("A calm focus timer."));
        auto *settings = sheet.findChild<QAbstractButton *>(QStringLiteral("openAISettings"));
        ASSERT_TRUE(settings);
        if (included) {
            EXPECT_TRUE(tab.aiReady());
            EXPECT_TRUE(tab.aiNotReadyText().isEmpty());
            EXPECT_TRUE(settings->isHidden());
            continue;
        }
        EXPECT_TRUE(tab.aiNeedsToken());
        EXPECT_TRUE(tab.aiNotReadyText().contains(QStringLiteral("Settings → AI")));
        EXPECT_FALSE(settings->isHidden());
        EXPECT_EQ(settings->text(), QStringLiteral("Open Settings → AI"));
        settings->click();
        EXPECT_EQ(opened, 1);

        // Pasted and saved there; back in the window, the sheet can write.
        KeychainStore::set("sk-ant-api03-pasted", KeychainStore::Account::anthropicOAuthAccessToken);
        tab.lookAgainAtAI();
        EXPECT_TRUE(tab.aiReady());
        EXPECT_TRUE(settings->isHidden());
        EXPECT_TRUE(FillWithAIButton::enabled(sheet.fillButton()->state()));
        KeychainStore::remove(KeychainStore::Account::anthropicOAuthAccessToken);
    }
    RemoteConfig::shared().setDefaults({});
    SecretStore::setShared(previous);
}

// A generation that failed because the keyring could not tell goes once the keyring answers; any
// other failure stays until the next generation.
TEST(ListingTab, AGenerationStoppedByTheKeyringIsNotShownOnceItAnswers)
{
    KeyringAnswers::shared().note(SecretStore::Status::success);
    QCoreApplication::processEvents();
    for (const bool keyring : {true, false}) {
        SCOPED_TRACE(keyring ? "keyring" : "other");
        ListingTab tab(project({TargetPlatform::ios}), generator([keyring](QString, QString, QString)
                                                           -> QCoro::Task<ListingGenerator::Generated> {
            if (keyring)
                throw SecretStoreError(SecretStore::Status::locked);
            throw ListingGenerator::GenError::missingBrief();
            co_return {};
        }));
        runTask(tab.generate());
        ASSERT_TRUE(tab.genError());
        if (keyring)
            EXPECT_EQ(*tab.genError(), SecretStore::describe(SecretStore::Status::locked));
        KeyringAnswers::shared().note(SecretStore::Status::locked);
        QCoreApplication::processEvents();
        EXPECT_TRUE(tab.genError()) << "still true while the keyring cannot tell";
        KeyringAnswers::shared().note(SecretStore::Status::success);
        QCoreApplication::processEvents();
        EXPECT_EQ(tab.genError().has_value(), !keyring);
    }
}
