#include "tests/ui/git/GitTestSupport.h"

#include "app/appstore/ASCAPI.h"
#include "app/core/UserDefaults.h"
#include "app/model/Project.h"
#include "app/ui/kit/BrandMenuField.h"
#include "app/ui/targets/AddReleaseTargetView.h"
#include "app/ui/targets/AddReleaseTargetViewWidget.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "tests/ui/core/WaitUntil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>

using gittest::GitScreenTest;
using testsupport::runTask;
using Draft = AddReleaseTargetView::Draft;
using SubProject = RepoProjectScanner::SubProject;

namespace {

QJsonObject blob(const QString &path)
{
    return QJsonObject {{"path", path}, {"type", "blob"}};
}
QJsonObject tree(const QString &path)
{
    return QJsonObject {{"path", path}, {"type", "tree"}};
}

class AddTargetTest : public GitScreenTest
{
protected:
    void SetUp() override
    {
        GitScreenTest::SetUp();
        github.setUser(QStringLiteral("octocat"), 1);
        github.addRepo(QStringLiteral("octo"), QStringLiteral("other"));
        github.addRepo(QStringLiteral("octo"), QStringLiteral("shop"));
        github.setTree(QStringLiteral("octo"), QStringLiteral("shop"), QStringLiteral("main"),
            QJsonArray {tree("ios/Shop.xcodeproj"), blob("android/settings.gradle"), blob("android/app/build.gradle")});
        github.setFile(QStringLiteral("octo"), QStringLiteral("shop"), QStringLiteral("android/app/build.gradle"),
            "android { defaultConfig { applicationId 'com.shop.android' } }");
        github.setFile(QStringLiteral("octo"), QStringLiteral("shop"),
            QStringLiteral("ios/Shop.xcodeproj/project.pbxproj"), "PRODUCT_BUNDLE_IDENTIFIER = com.shop.ios;");
    }

    std::shared_ptr<CredentialSet> connected(int minutesAgo = 0)
    {
        auto made = account(QStringLiteral("Work"), QStringLiteral("octocat"), minutesAgo);
        CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), made->id());
        return made;
    }

    std::shared_ptr<Project> makeProject(QList<TargetPlatform> platforms, const QString &name = QStringLiteral("Shop"))
    {
        auto made = Project::make(name, std::move(platforms), {LocaleCode(QStringLiteral("en-US"))},
            LocaleCode(QStringLiteral("en-US")), QString());
        context().insert(made);
        return made;
    }

    AddReleaseTargetView &open(std::shared_ptr<Project> project)
    {
        AddReleaseTargetView::Services services {};
        services.selectedAccountKey = [] { return QStringLiteral("github.selectedAccountID"); };
        form = std::make_unique<AddReleaseTargetView>(context(), std::move(project), [this](QUuid id) { created << id; },
            services);
        form->appear();
        settle();
        return *form;
    }

    void settle() { ASSERT_TRUE(uitest::waitUntil([&] { return form->isIdle(); })); }

    std::optional<GitHubRepo> repoNamed(const QString &fullName)
    {
        for (const GitHubRepo &repo : form->repos())
            if (repo.fullName == fullName)
                return repo;
        return std::nullopt;
    }

    std::unique_ptr<AddReleaseTargetView> form;
    QList<QUuid> created;
};

} // namespace

TEST(AddReleaseTargetDraft, EncodesAndRefusesWrongShapes)
{
    Draft draft {"ios", QStringLiteral("A"), std::nullopt, "apps/ios", " id ", std::nullopt, " Name "};
    EXPECT_EQ(Draft::decode(draft.encode()), std::optional(draft));
    EXPECT_FALSE(QString::fromUtf8(draft.encode()).contains(QStringLiteral("repoFullName")));
    for (const char *json : {R"({"platform":"ios","subPath":"","identifier":""})",
             R"({"platform":"ios","subPath":"","identifier":"","displayName":1})",
             R"({"platform":"ios","subPath":"","identifier":"","displayName":"x","accountID":5})", "[]", "nope"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(Draft::decode(json));
    }
    EXPECT_EQ(AddReleaseTargetView::draftKey(nullptr, ReleasePlatform::android),
        QStringLiteral("releaseTargetDraft.global.android"));
}

TEST_F(AddTargetTest, WithoutAnAccountOnlyConnectIsOffered)
{
    open(nullptr);
    EXPECT_TRUE(form->githubAccounts().isEmpty());
    EXPECT_FALSE(form->selectedAccount());
    EXPECT_FALSE(form->canContinue());
    EXPECT_TRUE(form->repos().isEmpty());

    // The sheet's new account is chosen now and by the next form.
    auto fresh = connected();
    form->accountConnected(fresh);
    settle();
    EXPECT_EQ(form->selectedAccount(), fresh);
    EXPECT_EQ(form->repos().size(), 2);
    EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("github.selectedAccountID")),
        std::optional(fresh->id().toString(QUuid::WithoutBraces).toUpper()));
    auto newer = account(QStringLiteral("Newer"), QStringLiteral("newer"));
    open(nullptr);
    EXPECT_EQ(form->selectedAccount(), fresh);
}

TEST_F(AddTargetTest, TheMenuFieldsShowTheChoiceAndPickThroughTheModel)
{
    auto play = CredentialSet::make(QStringLiteral("Play & Co"), CredentialType::googlePlay);
    context().insert(play);
    auto work = connected();
    AddReleaseTargetView::Services services {};
    services.selectedAccountKey = [] { return QStringLiteral("github.selectedAccountID"); };
    auto *model = new AddReleaseTargetView(context(), nullptr, {}, services);
    AddReleaseTargetViewWidget widget(model, {});
    widget.show();
    model->appear();
    ASSERT_TRUE(uitest::waitUntil([&] { return model->isIdle(); }));
    auto field = [&](const char *name) {
        auto *found = widget.findChild<BrandMenuField *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    };
    // The menu's rows, as shown (an ampersand is doubled so it is not taken for a shortcut).
    auto action = [](BrandMenuField *menuField, const QString &row) -> QAction * {
        for (QAction *candidate : menuField->menu()->actions())
            if (candidate->text() == QString(row).replace(QLatin1Char('&'), QStringLiteral("&&")))
                return candidate;
        ADD_FAILURE() << row.toStdString();
        return nullptr;
    };

    // Android, so the scan offers its one module.
    model->setPlatform(ReleasePlatform::android);
    ASSERT_TRUE(uitest::waitUntil([&] { return model->isIdle(); }));
    BrandMenuField *accountField = field("account");
    ASSERT_TRUE(accountField);
    EXPECT_EQ(accountField->accessibleName(), QStringLiteral("Account"));
    EXPECT_EQ(accountField->row()->accessibleName(), QStringLiteral("Account"));
    action(accountField, QStringLiteral("None"))->trigger();
    ASSERT_TRUE(uitest::waitUntil([&] { return model->isIdle(); }));
    EXPECT_FALSE(model->accountID());
    EXPECT_TRUE(accountField->isPlaceholder());
    action(accountField, AddReleaseTargetView::accountLabel(*work))->trigger();
    ASSERT_TRUE(uitest::waitUntil([&] { return model->isIdle(); }));
    EXPECT_EQ(model->accountID(), std::optional(work->id()));
    EXPECT_EQ(accountField->value(), AddReleaseTargetView::accountLabel(*work));
    EXPECT_FALSE(accountField->isPlaceholder());

    // Nothing chosen shows the prompt; a pick reaches the model and becomes the value.
    BrandMenuField *repoField = field("repository");
    ASSERT_TRUE(repoField);
    EXPECT_EQ(repoField->menu()->actions().size(), 3);
    EXPECT_EQ(repoField->value(), QStringLiteral("Choose a repository"));
    EXPECT_TRUE(repoField->isPlaceholder());
    QAction *shop = action(repoField, QStringLiteral("octo/shop"));
    shop->trigger();
    ASSERT_TRUE(uitest::waitUntil([&] { return model->isIdle(); }));
    ASSERT_TRUE(model->selectedRepo());
    EXPECT_EQ(model->selectedRepo()->fullName, QStringLiteral("octo/shop"));
    EXPECT_EQ(repoField->value(), QStringLiteral("octo/shop"));
    EXPECT_FALSE(repoField->isPlaceholder());
    // The rows did not change, so the menu kept its actions through the syncs.
    EXPECT_EQ(action(repoField, QStringLiteral("octo/shop")), shop);
    EXPECT_TRUE(shop->isChecked());

    BrandMenuField *projectField = field("subProject");
    ASSERT_TRUE(projectField);
    ASSERT_TRUE(model->scanResult());
    ASSERT_EQ(model->scanResult()->subProjects.size(), 1);
    const QString module = model->subProjectLabel(model->scanResult()->subProjects[0]);
    action(projectField, module)->trigger();
    ASSERT_TRUE(model->selectedSubProject());
    EXPECT_EQ(*model->selectedSubProject(), model->scanResult()->subProjects[0]);
    EXPECT_EQ(projectField->value(), module);

    BrandMenuField *credentialField = field("credential");
    ASSERT_TRUE(credentialField);
    // The picker appeared with the repository and took the first credential.
    ASSERT_TRUE(uitest::waitUntil([&] { return model->storeCredentialID().has_value(); }));
    EXPECT_EQ(model->storeCredentialID(), std::optional(play->id()));
    action(credentialField, QStringLiteral("None"))->trigger();
    // The calls queued by the change have run, and "None" stays.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->storeCredentialID());
    EXPECT_EQ(credentialField->value(), QStringLiteral("None"));
    EXPECT_TRUE(credentialField->isPlaceholder());
    action(credentialField, play->name())->trigger();
    EXPECT_EQ(model->storeCredentialID(), std::optional(play->id()));
    EXPECT_EQ(credentialField->value(), play->name());
}

TEST_F(AddTargetTest, AnAndroidProjectOpensOnAndroidAndFindsItsModule)
{
    auto play = CredentialSet::make(QStringLiteral("Play"), CredentialType::googlePlay);
    context().insert(play);
    auto project = makeProject({TargetPlatform::android});
    project->setPackageName(QStringLiteral("com.typed"));
    project->setPlayCredentialID(play->id());
    connected();
    open(project);
    EXPECT_EQ(form->platform(), ReleasePlatform::android);
    EXPECT_EQ(form->storeCredentialID(), std::optional(play->id()));
    // The repository matching the project is chosen and scanned; its one module is picked and
    // its identifier replaces the project's.
    ASSERT_TRUE(form->selectedRepo());
    EXPECT_EQ(form->selectedRepo()->fullName, QStringLiteral("octo/shop"));
    ASSERT_TRUE(form->selectedSubProject());
    EXPECT_EQ(form->selectedSubProject()->moduleGradlePath, std::optional(QStringLiteral(":app")));
    EXPECT_EQ(form->identifier(), QStringLiteral("com.shop.android"));
    EXPECT_EQ(form->displayName(), QStringLiteral("app"));
    EXPECT_EQ(form->subProjectLabel(*form->selectedSubProject()), QStringLiteral("app \u2014 shop/android/app"));
    EXPECT_EQ(form->scanNote(),
        std::optional(QStringLiteral("Found 1 Gradle app module in octo/shop on GitHub. Pick the app you want to ship.")));
    EXPECT_TRUE(form->canContinue());
}

TEST_F(AddTargetTest, ScanNotesSayWhatWasFound)
{
    github.addRepo(QStringLiteral("octo"), QStringLiteral("big"));
    github.setTree(QStringLiteral("octo"), QStringLiteral("big"), QStringLiteral("main"),
        QJsonArray {tree("b/B.xcodeproj"), tree("a/A.xcodeproj")}, true);
    github.addRepo(QStringLiteral("octo"), QStringLiteral("two"));
    github.setTree(QStringLiteral("octo"), QStringLiteral("two"), QStringLiteral("main"),
        QJsonArray {tree("b/B.xcodeproj"), tree("Root.xcworkspace")});
    github.addRepo(QStringLiteral("octo"), QStringLiteral("empty"));
    github.setTree(QStringLiteral("octo"), QStringLiteral("empty"), QStringLiteral("main"), QJsonArray {});
    connected();
    open(nullptr);
    struct Row
    {
        const char *repo;
        QString note;
        int found;
    };
    for (const Row &row : {
             Row {"octo/big", "octo/big is large \u2014 the GitHub scan was truncated. Type the path inside the repo if your project is missing.", 2},
             Row {"octo/two", "Found 2 Xcode projects in octo/two on GitHub. Pick the app you want to ship.", 2},
             Row {"octo/empty", "No Xcode project found in octo/empty on GitHub. Leave blank for the repo root, or type the path inside the repo.", 0},
             Row {"octo/missing", "No Xcode project found in octo/missing on GitHub. Leave blank for the repo root, or type the path inside the repo.", 0},
         }) {
        SCOPED_TRACE(row.repo);
        GitHubRepo repo = repoNamed(QString::fromLatin1(row.repo))
                              .value_or(GitHubRepo {row.repo, QString(row.repo).mid(5), "octo", "main", true, false});
        form->setSelectedRepo(repo);
        EXPECT_TRUE(form->scanning());
        EXPECT_EQ(form->scanningLine(), QStringLiteral("Scanning %1 on GitHub\u2026").arg(row.repo));
        settle();
        EXPECT_EQ(form->scanNote(), std::optional(row.note));
        ASSERT_EQ(form->scanResult()->subProjects.size(), row.found);
        EXPECT_FALSE(form->selectedSubProject());
    }
    form->setSelectedRepo(repoNamed(QStringLiteral("octo/two")));
    settle();
    EXPECT_EQ(form->scanResult()->subProjects[0].subPath, QString());
    EXPECT_EQ(form->subProjectLabel(form->scanResult()->subProjects[0]), QStringLiteral("Root \u2014 two (root)"));
}

TEST_F(AddTargetTest, SwitchingPlatformKeepsEachForm)
{
    connected();
    open(nullptr);
    form->setSelectedRepo(repoNamed(QStringLiteral("octo/shop")));
    settle();
    EXPECT_EQ(form->identifier(), QStringLiteral("com.shop.ios"));
    form->setIdentifier(QStringLiteral("com.typed.ios"));
    form->setDisplayName(QStringLiteral("Shop iOS"));

    form->setPlatform(ReleasePlatform::android);
    EXPECT_FALSE(form->selectedRepo());
    EXPECT_TRUE(form->identifier().isEmpty());
    settle();
    form->setPlatform(ReleasePlatform::ios);
    settle();
    // The repository comes back once the list is in, the project once the scan is; no detection.
    ASSERT_TRUE(form->selectedRepo());
    EXPECT_EQ(form->selectedRepo()->fullName, QStringLiteral("octo/shop"));
    ASSERT_TRUE(form->selectedSubProject());
    EXPECT_EQ(form->selectedSubProject()->subPath, QStringLiteral("ios"));
    EXPECT_EQ(form->identifier(), QStringLiteral("com.typed.ios"));
    EXPECT_EQ(form->displayName(), QStringLiteral("Shop iOS"));
}

TEST_F(AddTargetTest, ContinueMakesOneTargetPerCompletePlatform)
{
    auto account = connected();
    auto project = makeProject({TargetPlatform::ios, TargetPlatform::android}, QStringLiteral("Unrelated"));
    // An Android draft for a repository the account cannot see makes no target.
    Draft hidden {"android", std::nullopt, QStringLiteral("octo/hidden"), QString(), QString(), std::nullopt, "Hidden"};
    UserDefaults::standard().setValue(AddReleaseTargetView::draftKey(project.get(), ReleasePlatform::android),
        QString::fromLatin1(hidden.encode().toBase64()));
    open(project);
    EXPECT_FALSE(form->selectedRepo());
    form->setSelectedRepo(repoNamed(QStringLiteral("octo/other")));
    settle();
    form->setManualSubPath(QStringLiteral("apps/ios/"));
    form->setDisplayName(QStringLiteral("  "));
    EXPECT_FALSE(form->isFormComplete());
    form->setDisplayName(QStringLiteral(" Other iOS\t"));
    form->setIdentifier(QStringLiteral(" "));
    ASSERT_TRUE(form->canContinue());
    form->createTargets();
    ASSERT_EQ(created.size(), 1);
    auto targets = form->routeTargets();
    ASSERT_EQ(targets.size(), 1);
    const auto ios = targets.first();
    EXPECT_EQ(ios->displayName(), QStringLiteral("Other iOS"));
    EXPECT_EQ(ios->subPath(), std::optional(QStringLiteral("apps/ios/")));
    EXPECT_EQ(ios->scheme(), std::optional(QStringLiteral("ios")));
    EXPECT_EQ(ios->bundleID(), std::optional(QStringLiteral(" ")));
    EXPECT_EQ(ios->githubAccountID(), account->id());
    EXPECT_EQ(ios->projectID(), std::optional(project->id()));
    EXPECT_EQ(ios->xcodeVersion(), QStringLiteral("26.0"));
    EXPECT_EQ(ios->playTrack(), QStringLiteral("internal"));
    EXPECT_FALSE(form->savedDraft(ReleasePlatform::ios));
    EXPECT_TRUE(form->savedDraft(ReleasePlatform::android));

    // Both platforms at once, iOS listed first.
    form->setPlatform(ReleasePlatform::android);
    settle();
    form->setSelectedRepo(repoNamed(QStringLiteral("octo/other")));
    settle();
    form->setDisplayName(QStringLiteral("Other Android"));
    form->setPlatform(ReleasePlatform::ios);
    settle();
    form->setSelectedRepo(repoNamed(QStringLiteral("octo/shop")));
    settle();
    form->createTargets();
    targets = form->routeTargets();
    ASSERT_EQ(targets.size(), 2);
    EXPECT_FALSE(targets[0]->isAndroid());
    EXPECT_EQ(targets[0]->scheme(), std::optional(QStringLiteral("Shop")));
    EXPECT_EQ(targets[1]->moduleGradlePath(), std::optional(QStringLiteral(":app")));
    EXPECT_FALSE(targets[1]->subPath());
}

TEST_F(AddTargetTest, AFailedRepositoryListSaysWhyAndRetries)
{
    connected();
    github.setRateLimited(true);
    open(nullptr);
    ASSERT_TRUE(form->repoError());
    EXPECT_FALSE(form->repoError()->isEmpty());
    EXPECT_TRUE(form->repos().isEmpty());
    github.setRateLimited(false);
    form->loadRepositories();
    settle();
    EXPECT_FALSE(form->repoError());
    EXPECT_EQ(form->repos().size(), 2);

    // "None" hides the repository list and disables Continue.
    form->setAccountID(std::nullopt);
    settle();
    EXPECT_TRUE(form->repos().isEmpty());
    EXPECT_FALSE(form->canContinue());
}

TEST_F(AddTargetTest, AppStoreAppsFillTheBundleIdentifier)
{
    testsupport::FakeAppStoreConnect asc;
    UserDefaults::standard().setValue(ASCAPI::baseURLKey(), asc.baseUrl().toString());
    asc.addApp(QStringLiteral("com.shop.app"), QStringLiteral("Shop"));
    connected();
    open(nullptr);
    EXPECT_FALSE(form->canMatchApps());
    auto key = CredentialSet::make(QStringLiteral("ASC"), CredentialType::appStoreConnect);
    key->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
    key->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
    context().insert(key);
    // Only in the legacy keychain: it moves across on the way.
    secrets->seed(SecretStore::Keychain::legacy,
        {CredentialSync::secretService(), key->id().toString(QUuid::WithoutBraces).toUpper(), asc.privateKeyPEM().toUtf8()});
    form->credentialPickerAppeared();
    EXPECT_EQ(form->storeCredentialID(), std::optional(key->id()));
    ASSERT_TRUE(form->canMatchApps());
    runTask(form->loadAppStoreApps());
    ASSERT_EQ(form->ascApps().size(), 1);
    EXPECT_EQ(form->ascApps().first().bundleID, QStringLiteral("com.shop.app"));
    const auto request = asc.server().requests(QStringLiteral("GET"), QStringLiteral("/v1/apps.*")).first();
    EXPECT_TRUE(request.header("Authorization").startsWith("Bearer "));
    EXPECT_TRUE(secretOf(key->id()));
}
