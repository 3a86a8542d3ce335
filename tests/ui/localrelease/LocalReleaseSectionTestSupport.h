/*
 * Builds the world a release section needs and hands it over through make(), or through services()
 * for tests that construct the section themselves. The callbacks in services() read the fixture's
 * fields when they are called, so a test can change an answer after the section exists, and some
 * count their calls for the test to check. Records made by the add helpers go into the same
 * context the section works on. SetUp replaces the shared secret store for the whole process, and
 * TearDown puts the earlier one back.
 */
#pragma once

#include "app/core/InMemorySecretStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/release/LocalGit.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/localrelease/LocalReleaseSection.h"
#include "tests/support/FakeGitHub.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace localreleasetest {

// A project with an iOS and an Android platform, its release, an own store, keyring, defaults
// and clock, and GitHub pointed at the loopback fake.
class SectionTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        github.install();
        // Must be read before the next line replaces it, or TearDown would put this test's own
        // store back.
        previousSecrets = SecretStore::shared();
        SecretStore::setShared(secrets);
        CredentialSync::installSecretLookup();
        container = ModelContainer::open(storeDir.filePath(QStringLiteral("store.sqlite")));
        context().setAutosaveDelay(std::nullopt);
        defaults = std::make_unique<UserDefaults>(storeDir.filePath(QStringLiteral("defaults.json")));
        project = Project::make(QStringLiteral("Lumen"), {TargetPlatform::ios, TargetPlatform::android},
            {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), {});
        context().insert(project);
        release = Release::make(QStringLiteral("1.2.0"));
        context().insert(release);
        release->setProject(project);
    }
    void TearDown() override
    {
        // The section was built on the container's context, so it goes before the container.
        section.reset();
        container.reset();
        SecretStore::setShared(previousSecrets);
    }

    // Usable between SetUp and TearDown, while the container exists.
    ModelContext &context() { return *container->mainContext(); }

    // The callbacks hold `this`, and defaults is passed as a plain pointer that the fixture goes
    // on owning, so a section built from these must not outlive the fixture.
    LocalReleaseSection::Services services()
    {
        LocalReleaseSection::Services made;
        made.clock = clock;
        made.defaults = defaults.get();
        made.googleEnabled = [this] { return googleEnabled; };
        // QCoro tasks start running at once and these bodies await nothing, so the count has gone
        // up and the field has been read by the time the call returns.
        made.fetchNotice = [this]() -> QCoro::Task<std::optional<GitHubStatus::Notice>> {
            ++noticeFetches;
            // A copy: `co_return` of a member would move it away.
            std::optional<GitHubStatus::Notice> answer = notice;
            co_return answer;
        };
        made.storedGitHubToken = [this]() -> QCoro::Task<std::optional<QString>> {
            ++gitLoginReads;
            std::optional<QString> answer = gitLogin;
            co_return answer;
        };
        // Follows gitLogin without raising gitLoginReads, so asking whether logins are kept does
        // not count as reading one.
        made.keepsGitHubLogins = [this]() -> QCoro::Task<bool> { co_return gitLogin.has_value(); };
        made.consentKey = [] { return QStringLiteral("github.useComputerLogin"); };
        // The access passed in is ignored: the answer is highestBuild whatever account is asked
        // about.
        made.highestBuild = [this](ReleaseRunner::ASCAccess) -> QCoro::Task<std::optional<qint64>> {
            ++storeAsked;
            std::optional<qint64> answer = highestBuild;
            co_return answer;
        };
        return made;
    }

    // Replaces the section from an earlier call, so a reference returned before is dangling
    // afterwards. Requests for setup or for connecting are recorded in setUpAsked and connectAsked
    // instead of opening anything.
    LocalReleaseSection &make()
    {
        section = std::make_unique<LocalReleaseSection>(context(), project, release, credentials,
            [this](ReleasePlatform platform) { setUpAsked.append(platform); }, [this] { ++connectAsked; }, services());
        return *section;
    }

    std::shared_ptr<LocalReleaseSource> addSource(ReleasePlatform platform, const QString &folder,
        const QString &repo = QStringLiteral("octo/lumen"), int secondsAgo = 0)
    {
        auto made = LocalReleaseSource::make(project->id(), platform, LocalGit::bookmark(folder), folder, repo);
        // Sets the age explicitly because the section picks between sources of one platform by it.
        // A larger secondsAgo is older: 100 comes before 10.
        made->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo));
        context().insert(made);
        return made;
    }

    std::shared_ptr<ReleaseTarget> addTarget(ReleasePlatform platform, bool setUp)
    {
        ReleaseTarget::Setup setup;
        setup.displayName = platform == ReleasePlatform::android ? QStringLiteral("Lumen Android")
                                                                 : QStringLiteral("Lumen iOS");
        setup.platform = platform;
        setup.projectID = project->id();
        setup.repoFullName = QStringLiteral("octo/lumen");
        setup.repoOwner = QStringLiteral("octo");
        setup.repoName = QStringLiteral("lumen");
        auto made = ReleaseTarget::make(setup);
        // The setup time is what makes a target ready; without it the record exists but
        // readyTarget() passes over it.
        if (setUp)
            made->setLastSetupAt(QDateTime::currentDateTimeUtc());
        context().insert(made);
        return made;
    }

    // The token is written under the set's id, so the set is made first. An account added before
    // make() is in the list that the section is built with.
    std::shared_ptr<CredentialSet> addGitHubAccount(const QString &token)
    {
        auto made = CredentialSet::make(QStringLiteral("octo"), CredentialType::github);
        made->setGithubLogin(QStringLiteral("octo"));
        made->setGithubAuthModeRaw(QStringLiteral("pat"));
        context().insert(made);
        CredentialSync::writeSecret(token.toUtf8(), made->id());
        credentials.append(made);
        return made;
    }

    // Members are destroyed in reverse order, so the folder declared first is deleted last, after
    // the container and the defaults whose files lie in it.
    QTemporaryDir storeDir;
    testsupport::FakeGitHub github;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previousSecrets;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    std::shared_ptr<Project> project;
    std::shared_ptr<Release> release;
    QList<std::shared_ptr<CredentialSet>> credentials;
    std::unique_ptr<LocalReleaseSection> section;

    // Read through a callback, so changing it also affects a section that already exists.
    bool googleEnabled = true;
    std::optional<GitHubStatus::Notice> notice;
    int noticeFetches = 0;
    std::optional<QString> gitLogin;
    int gitLoginReads = 0; // how often git's stored login was read
    std::optional<qint64> highestBuild;
    int storeAsked = 0;
    QList<ReleasePlatform> setUpAsked;
    int connectAsked = 0;
};

} // namespace localreleasetest
