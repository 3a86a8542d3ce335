/*
 * Checks the persistent model classes through their getters and setters, pinning how stored raw
 * text becomes a typed answer and what comes back when that text is unknown or absent. A test
 * typically builds an object with make, changes a stored field and reads the derived value again,
 * so later steps depend on state left by earlier ones. The credential test and the platform test
 * also install a replacement lookup through a static call and clear it at the end, so that tests
 * running afterwards do not inherit it. The icon path test works on real folders and links in a
 * temporary directory.
 */
#include "app/model/CredentialSecretLookup.h"
#include "app/model/CredentialSet.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/model/RemoteFlags.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

// Each call makes a fresh object with just the display name and default branch filled in, so the
// other values a test reads straight after creation are the defaults of the class.
std::shared_ptr<ReleaseTarget> target()
{
    ReleaseTarget::Setup setup;
    setup.displayName = "iOS";
    setup.defaultBranch = "main";
    return ReleaseTarget::make(setup);
}

TEST(ReleaseTarget, CreationDefaults)
{
    auto t = target();
    EXPECT_EQ(t->platformRaw(), "ios");
    EXPECT_EQ(t->xcodeVersion(), "26.0");
    EXPECT_EQ(t->exportMethod(), "app-store-connect");
    EXPECT_EQ(t->javaVersion(), "17");
    EXPECT_EQ(t->playTrack(), "internal");
    EXPECT_FALSE(t->usesXcodeGen());
    EXPECT_FALSE(t->appStorePhasedRelease());
    EXPECT_FALSE(t->isSetUp());
    EXPECT_FALSE(t->hasLocalFolder());
    t->setLocalFolderBookmark(QByteArray());
    EXPECT_TRUE(t->hasLocalFolder()); // an empty bookmark counts as present
}

TEST(ReleaseTarget, DerivedChoicesDegradeToTheirFallbacks)
{
    auto t = target();
    struct PlatformCase
    {
        const char *raw;
        bool android;
    };
    // The raw platform is matched with exact case: "Android" is not taken as Android and behaves
    // like "ios" here.
    for (const auto &c :
        {PlatformCase {"android", true}, PlatformCase {"Android", false}, PlatformCase {"ios", false}}) {
        t->setPlatformRaw(c.raw);
        EXPECT_EQ(t->isAndroid(), c.android) << c.raw;
    }

    EXPECT_EQ(t->releaseTrigger(), std::nullopt);
    t->setReleaseTriggerRaw(QString("tag"));
    EXPECT_EQ(t->releaseTrigger(), ReleaseTrigger::tag);
    t->setReleaseTriggerRaw(QString("mainPush"));
    EXPECT_EQ(t->releaseTrigger(), ReleaseTrigger::mainPush);
    // The trigger was mainPush just before this loop, so nullopt shows that an unknown spelling
    // replaces the old value and is read as no choice, not ignored by the setter.
    for (const char *bad : {"main_push", "MainPush", "Tag"}) {
        t->setReleaseTriggerRaw(QString(bad));
        EXPECT_EQ(t->releaseTrigger(), std::nullopt) << bad;
    }
    t->setReleaseSubmissionRaw(QString("testFlight"));
    EXPECT_EQ(t->releaseSubmission(), ReleaseSubmission::testFlight);
    t->setReleaseSubmissionRaw(QString("testflight"));
    EXPECT_EQ(t->releaseSubmission(), std::nullopt);

    // Unlike the trigger and the submission, this choice has a real fallback: an unset or unknown
    // value reads as manual, not as nullopt. "soon" is tried after "automatic" so that a setter
    // keeping the previous value would fail.
    EXPECT_EQ(t->appStoreRelease(), AppStoreReleaseMode::manual);
    t->setAppStoreReleaseRaw(QString("scheduled")); // even without a date
    EXPECT_EQ(t->appStoreRelease(), AppStoreReleaseMode::scheduled);
    t->setAppStoreReleaseRaw(QString("automatic"));
    EXPECT_EQ(t->appStoreRelease(), AppStoreReleaseMode::automatic);
    t->setAppStoreReleaseRaw(QString("soon"));
    EXPECT_EQ(t->appStoreRelease(), AppStoreReleaseMode::manual);
}

TEST(ReleaseTarget, EffectiveBranchAndLastRun)
{
    auto t = target();
    EXPECT_EQ(t->effectiveBranch(), "main");
    // Trimming has to cover spaces, tabs and the no-break space U+00A0, while the inside of the
    // name stays untouched. If nothing is left after trimming, the default branch is used.
    t->setReleaseBranch(QString(" \t release/2.0\u00A0 "));
    EXPECT_EQ(t->effectiveBranch(), "release/2.0");
    t->setReleaseBranch(QString("   "));
    EXPECT_EQ(t->effectiveBranch(), "main");
    // QString::trimmed would strip these line breaks, so using it for the branch name would break
    // this expectation.
    t->setReleaseBranch(QString("\nbranch\n")); // line breaks are not blanks
    EXPECT_EQ(t->effectiveBranch(), "\nbranch\n");

    // Success needs the conclusion as well: a completed run with no conclusion yet does not count
    // as succeeded.
    t->setLastRunStatus(QString("completed"));
    EXPECT_FALSE(t->lastRunSucceeded());
    t->setLastRunConclusion(QString("failure"));
    EXPECT_FALSE(t->lastRunSucceeded());
    t->setLastRunConclusion(QString("success"));
    EXPECT_TRUE(t->lastRunSucceeded());
}

TEST(ReleaseTarget, LocalPackagesRoundTripAndUnreadableListsReadEmpty)
{
    auto t = target();
    // The trailing slash must not yield an empty folder name: the last non-empty part of
    // "../../Shared/Kit/" is "Kit". A path of slashes alone has no such part and is returned
    // whole.
    const LocalPackageLink link {"../../Shared/Kit/", "octo/kit", "main", true};
    EXPECT_EQ(link.folderName(), "Kit");
    EXPECT_EQ((LocalPackageLink {"///", "", "", false}.folderName()), "///");
    t->setLocalPackages({link});
    ASSERT_EQ(t->localPackages().size(), 1);
    EXPECT_EQ(t->localPackages().first(), link);
    // Storing an empty list clears the JSON to nullopt instead of writing an empty array, and
    // reading it back still gives an empty list.
    t->setLocalPackages({});
    EXPECT_EQ(t->localPackagesJSON(), std::nullopt);
    EXPECT_TRUE(t->localPackages().isEmpty());

    t->setLocalPackagesJSON(QString(R"([{"relativePath":"a","repoFullName":"o/a","branch":"main"}])"));
    EXPECT_TRUE(t->localPackages().isEmpty()) << "one element without isPrivate spoils the list";
    t->setLocalPackagesJSON(QString("not json"));
    EXPECT_TRUE(t->localPackages().isEmpty());
}

TEST(LocalReleaseSource, RepositoryPartsAndRunStates)
{
    auto source = LocalReleaseSource::make(QUuid::createUuid(), ReleasePlatform::ios, "b", "/code", "octo/hiker");
    EXPECT_FALSE(source->isAndroid());
    struct RepoCase
    {
        const char *full, *owner, *name;
    };
    // Empty parts between slashes are skipped, so "/octo//hiker/" still gives "octo" and "hiker".
    // With a single part, as in "solo", that part serves as both owner and name.
    for (const auto &c : {RepoCase {"octo/hiker", "octo", "hiker"}, RepoCase {"solo", "solo", "solo"},
             RepoCase {"", "", ""}, RepoCase {"/octo//hiker/", "octo", "hiker"}}) {
        source->setRepoFullName(c.full);
        EXPECT_EQ(source->repoOwner(), c.owner) << c.full;
        EXPECT_EQ(source->repoName(), c.name) << c.full;
    }
    source->setRepoFullName("octo/hiker");
    EXPECT_EQ(source->actionsURL(), QUrl("https://github.com/octo/hiker/actions"));
    // The name becomes part of the URL path, so parent steps, a space or a query mark give no URL
    // at all instead of an altered one.
    for (const char *bad : {"", "octo/../../evil", "octo/hi ker", "octo/hiker?x=1"}) {
        source->setRepoFullName(bad);
        EXPECT_EQ(source->actionsURL(), std::nullopt) << bad;
    }

    // Expected answers for one combination of tag, status and conclusion. The four results are
    // separate questions, and all of them may be false at once.
    struct RunCase
    {
        bool tag;
        std::optional<QString> status, conclusion;
        bool inProgress, succeeded, cancelled, failed;
    };
    // A queued run counts as in progress only when a tag exists, and "pushed" does not count even
    // with one. Among completed runs, "timed_out" is a failure like "failure", "cancelled" is kept
    // apart from failures, and a missing conclusion matches none of the four.
    const RunCase cases[] = {
        {false, QString("queued"), {}, false, false, false, false},
        {true, QString("queued"), {}, true, false, false, false},
        {true, QString("pushed"), {}, false, false, false, false},
        {true, QString("completed"), QString("success"), false, true, false, false},
        {true, QString("completed"), QString("cancelled"), false, false, true, false},
        {true, QString("completed"), QString("failure"), false, false, false, true},
        {true, QString("completed"), QString("timed_out"), false, false, false, true},
        {true, QString("completed"), std::nullopt, false, false, false, false},
    };
    // One source is reused for all rows, so every pass sets all three fields, writing nullopt
    // where needed to clear what the previous row left.
    for (const auto &c : cases) {
        source->setLastTag(c.tag ? std::optional<QString>("v1") : std::nullopt);
        source->setLastRunStatus(c.status);
        source->setLastRunConclusion(c.conclusion);
        const std::string label = c.status.value_or("-").toStdString() + "/" + c.conclusion.value_or("-").toStdString();
        EXPECT_EQ(source->isRunInProgress(), c.inProgress) << label;
        EXPECT_EQ(source->didSucceed(), c.succeeded) << label;
        EXPECT_EQ(source->wasCancelled(), c.cancelled) << label;
        EXPECT_EQ(source->didFail(), c.failed) << label;
    }
}

// A keyring seen through the model's hook: which ids have secrets, which only in the old place,
// and which the keyring cannot tell about.
struct FakeSecrets : CredentialSecretLookup
{
    std::set<QUuid> present;
    std::set<QUuid> legacyOnly;
    std::set<QUuid> untold;
    // The order of the checks matters: an id in untold answers cannotTell even if it is also in
    // present. For an id in legacyOnly, erase returns 1, the id moves to present and the answer is
    // yes; a second call then finds it in present. Asking can therefore change the sets.
    Kept secretKept(const QUuid &id) override
    {
        if (untold.count(id))
            return Kept::cannotTell;
        if (present.count(id))
            return Kept::yes;
        if (legacyOnly.erase(id)) {
            present.insert(id);
            return Kept::yes;
        }
        return Kept::no;
    }
};

TEST(CredentialSet, CompletenessAndVerification)
{
    using C = CredentialSet::Completeness;
    // The test keeps its own shared pointer so that it can change the sets after installing and
    // see the next completeness call answer differently.
    auto secrets = std::make_shared<FakeSecrets>();
    CredentialSecretLookup::install(secrets);

    auto git = CredentialSet::make("Mac git", CredentialType::github);
    git->setGithubAuthModeRaw(QString("gitKeychain"));
    // Marking the id as untold makes any question to the keyring visible: it would give cannotTell
    // instead of complete.
    secrets->untold.insert(git->id());
    EXPECT_EQ(git->completeness(), C::complete) << "keeps no secret, so the keyring is not asked";

    auto pat = CredentialSet::make("PAT", CredentialType::github);
    pat->setGithubAuthModeRaw(QString("pat"));
    EXPECT_EQ(pat->completeness(), C::incomplete);
    secrets->present.insert(pat->id());
    EXPECT_EQ(pat->completeness(), C::complete) << "no login needed";
    // With no authentication mode set, a GitHub credential needs a stored secret, just as in "pat"
    // mode.
    auto modeless = CredentialSet::make("Any", CredentialType::github);
    EXPECT_EQ(modeless->completeness(), C::incomplete);
    secrets->present.insert(modeless->id());
    EXPECT_EQ(modeless->completeness(), C::complete);

    auto play = CredentialSet::make("Play", CredentialType::googlePlay);
    play->setAscIssuerID(QString(""));
    secrets->present.insert(play->id());
    EXPECT_EQ(play->completeness(), C::complete);
    // The id is now in both present and untold, and the fake lets untold win.
    secrets->untold.insert(play->id());
    EXPECT_EQ(play->completeness(), C::cannotTell) << "a kept secret the keyring cannot show is not missing";

    auto asc = CredentialSet::make("ASC", CredentialType::appStoreConnect);
    secrets->present.insert(asc->id());
    asc->setAscKeyID(QString("KEY"));
    asc->setAscIssuerID(QString(""));
    EXPECT_EQ(asc->completeness(), C::incomplete);
    // This fixes the order of evaluation: missing fields decide first, so an unreadable keyring
    // does not turn incomplete into cannotTell.
    secrets->untold.insert(asc->id());
    EXPECT_EQ(asc->completeness(), C::incomplete) << "its own fields already tell";
    secrets->untold.erase(asc->id());
    asc->setAscIssuerID(QString("ISSUER"));
    EXPECT_EQ(asc->completeness(), C::complete);
    // The key ID is not trimmed before the check, in contrast to the release branch of a target.
    asc->setAscKeyID(QString(" "));
    EXPECT_EQ(asc->completeness(), C::complete) << "a single space is not empty";

    auto legacy = CredentialSet::make("Old", CredentialType::googlePlay);
    secrets->legacyOnly.insert(legacy->id());
    EXPECT_EQ(legacy->completeness(), C::complete);
    EXPECT_TRUE(secrets->present.count(legacy->id())) << "moved into the normal keychain by the same call";

    EXPECT_FALSE(asc->isVerified());
    // Verified means that a date is present. It is not compared with the clock, so a date five
    // years ahead still counts, and clearing it takes the state back.
    asc->setLastVerifiedAt(QDateTime::currentDateTimeUtc().addYears(5));
    EXPECT_TRUE(asc->isVerified());
    asc->setLastVerifiedAt(std::nullopt);
    EXPECT_FALSE(asc->isVerified());
    // The checks above are EXPECT and not ASSERT, so a failed one does not end the test early and
    // this reset is still reached.
    CredentialSecretLookup::install(nullptr);
}

TEST(CredentialType, RawValuesAreExact)
{
    EXPECT_EQ(fromRaw<CredentialType>(u"googlePlay"), CredentialType::googlePlay);
    // No case folding and no trimming: a different capital or a trailing space already gives
    // nullopt.
    for (const char16_t *bad : {u"GooglePlay", u"github ", u"", u"appstoreconnect"})
        EXPECT_EQ(fromRaw<CredentialType>(bad), std::nullopt);
    // List equality includes order, so reordering the cases breaks this as surely as adding one.
    EXPECT_EQ(allCases<CredentialType>(),
        (QList<CredentialType> {CredentialType::appStoreConnect, CredentialType::googlePlay, CredentialType::github}));
}

TEST(Project, PlatformFamilies)
{
    struct Case
    {
        QList<TargetPlatform> platforms;
        bool apple, google;
    };
    // The families are independent: an empty list belongs to neither, and iOS with chromeOS
    // belongs to both, since chromeOS counts as Google.
    const Case cases[] = {
        {{}, false, false},
        {{TargetPlatform::android}, false, true},
        {{TargetPlatform::ios, TargetPlatform::chromeOS}, true, true},
        {{TargetPlatform::visionos}, true, false},
    };
    for (const auto &c : cases) {
        auto project = Project::make("P", c.platforms, {}, LocaleCode("en"), "");
        EXPECT_EQ(project->hasApplePlatforms(), c.apple);
        EXPECT_EQ(project->hasGooglePlatforms(), c.google);
    }
    auto project = Project::make(
        "P", {TargetPlatform::android, TargetPlatform::ios, TargetPlatform::chromeOS}, {}, LocaleCode("en"), "");
    // With no flag lookup installed, Google platforms are filtered out, which can leave a project
    // with nothing available, as in the next check.
    EXPECT_EQ(project->availablePlatforms(), QList<TargetPlatform> {TargetPlatform::ios});
    const auto googleOnly = Project::make(
        "P", {TargetPlatform::android, TargetPlatform::androidTablet, TargetPlatform::chromeOS}, {}, LocaleCode("en"), "");
    EXPECT_TRUE(googleOnly->availablePlatforms().isEmpty());
    // This lookup answers true for every flag name. The full list must then come back in its
    // stored order, because the lists are compared element by element.
    RemoteFlags::install([](const QString &) -> std::optional<bool> { return true; });
    EXPECT_EQ(project->availablePlatforms(), project->platforms());
    RemoteFlags::install({});
}

TEST(Project, NewProjectDefaults)
{
    auto project = Project::make("P", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "brief");
    // Exact equality needs one time stamp shared by both fields; two separate clock readings could
    // differ.
    EXPECT_EQ(project->createdAt(), project->updatedAt());
    EXPECT_TRUE(project->releases().isEmpty());
    EXPECT_EQ(project->listing(), Listing::empty());
    // The presence checks are joined with ||, so a single field set at creation fails the whole
    // expectation, and the failure does not say which one it was.
    EXPECT_FALSE(project->iconRelativePath() || project->bundleID() || project->packageName() || project->ascAppID()
        || project->ascCredentialID() || project->playCredentialID() || project->templateID()
        || project->templateIDByScreen() || project->screenNames() || project->templateOverrides()
        || project->templateOverridesByDeviceScreen() || project->headlineByScreenLocale()
        || project->subtitleByScreenLocale() || project->marketingTextByScreenLocale()
        || project->creativeLineByPlacementLocale() || project->platformOrientations());
}

TEST(Project, IconPathStaysInsideTheProjectFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    QDir().mkpath(folder + "/art");
    // Opening for writing creates the file, and the temporary QFile closes it again when it is
    // destroyed at the end of the statement.
    QFile(folder + "/art/icon.png").open(QIODevice::WriteOnly);
    QDir().mkpath(dir.filePath("outside"));
    // The first link points to an existing folder outside the project, the second to a file that
    // was never created. The path check must notice the second one too, although its target does
    // not exist.
    QFile::link(dir.filePath("outside"), folder + "/escape");
    QFile::link(dir.filePath("outside/x.png"), folder + "/link.png");

    auto project = Project::make("P", {TargetPlatform::ios}, {}, LocaleCode("en"), "");
    EXPECT_EQ(project->iconFilePath(folder), std::nullopt);
    struct Case
    {
        const char *stored;
        bool allowed;
    };
    // "new/icon.png" is allowed although neither the folder nor the file exists, so existence is
    // not required. "art/../../x" enters art, returns to the project folder and then climbs above
    // it. "escape/icon.png" and "link.png" look contained as text and are refused only because of
    // where their links lead.
    for (const auto &c : {Case {"art/icon.png", true}, Case {"new/icon.png", true}, Case {"/etc/passwd", false},
             Case {"../outside/x.png", false}, Case {"escape/icon.png", false}, Case {"link.png", false},
             Case {"art/../../x", false}}) {
        project->setIconRelativePath(QString(c.stored));
        const auto path = project->iconFilePath(folder);
        EXPECT_EQ(path.has_value(), c.allowed) << c.stored;
        if (path) {
            // The result must begin with the folder exactly as passed in. Returning a fully
            // resolved path would fail wherever the temporary directory itself lies behind a link.
            EXPECT_TRUE(path->startsWith(folder + "/"));
        }
    }
}

} // namespace
