// A received folder's own settings against the commands that carry the GitHub login: git really
// goes to a loopback GitHub that takes the login, and the folder names programs, files outside,
// a proxy and headers of its own.
#include "app/github/GitHubAppConfig.h"
#include "app/release/LocalGit.h"
#include "app/release/LocalRelease.h"
#include "tests/release/GitFixture.h"
#include "tests/release/GitHttpServer.h"
#include "tests/release/GitRefsSupport.h"
#include "tests/support/FakeServer.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using releasetest::GitFixture;
using releasetest::GitHttpServer;
using testsupport::runTask;

namespace {

// The token and the login change together: the login is the user name, a colon and the token, the
// form compared with what the loopback GitHub received. happened() also searches for a piece cut
// from the token.
const QString token = QStringLiteral("ghp_9Qz7secret");
const QString login = QStringLiteral("x-access-token:ghp_9Qz7secret");
// The leading plus lets a remote-tracking ref move even when it is no fast-forward. GitHub's
// refs/heads/main lands in refs/remotes/origin/main, the ref the tests read back.
const QString fetchSpec = QStringLiteral("+refs/heads/*:refs/remotes/origin/*");

// A work folder whose origin is GitHub on loopback, GitHub one commit ahead of it, and what a
// hostile folder would reach: a file outside the folder, a proxy, another repository to borrow
// objects from.
struct Hostile
{
    // Must stay ahead of github, which is built from it: members are made in the order they are
    // declared and destroyed in reverse, so the server goes before its repository.
    GitFixture fixture;
    GitHttpServer github {fixture};
    testsupport::FakeServer proxy;
    QString outside;
    QString lender;
    QString gitHubMain; // the commit GitHub moved on to

    Hostile()
    {
        outside = QDir(fixture.root()).filePath(QStringLiteral("outside.txt"));
        fixture.write(QStringLiteral("outside.txt"), "untouched\n", fixture.root());
        // Whatever the path, the proxy answers 502. A fetch or push led through it therefore
        // fails, and also leaves a request behind for happened() to find.
        proxy.on(QStringLiteral("GET"), QStringLiteral(".*"), testsupport::FakeResponse::text(502, "proxy"));
        proxy.on(QStringLiteral("POST"), QStringLiteral(".*"), testsupport::FakeResponse::text(502, "proxy"));
        lender = QDir(fixture.root()).filePath(QStringLiteral("lender.git"));
        // Cloned before the push below, so the lender lacks GitHub's newest commit. Made
        // afterwards, it would let the folder borrow the very commit a fetch is meant to bring.
        fixture.git({QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--bare"), fixture.bare(), lender},
            fixture.root());
        // Someone else pushes to GitHub, straight into its repository.
        gitHubMain = releasetest::pushTheirs(fixture);
    }

    QString address() const { return fixture.httpsAddress(); }

    // Everything as it was before a command: GitHub without the pushed branch, the folder behind
    // GitHub again, nothing recorded, asked or written.
    void reset(const QString &originMain)
    {
        // A release branch left from the row before would already hold the pushed commit, and the
        // next push would have nothing to do.
        fixture.git({QStringLiteral("update-ref"), QStringLiteral("-d"), QStringLiteral("refs/heads/release")},
            fixture.bare(), true);
        // Only the ref goes back, not the objects an earlier fetch brought. That is enough to give
        // the next fetch a ref to move.
        fixture.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), originMain});
        fixture.write(QStringLiteral("outside.txt"), "untouched\n", fixture.root());
        // Comes after the ref is moved back: when a row's hooks folder is still set, that update
        // can itself run the reference-transaction hook and leave a record that no fetch caused.
        QFile::remove(QDir(fixture.root()).filePath(QStringLiteral("recorded.log")));
        proxy.clearRequests();
        github.clearRequests();
    }

    // What the folder's settings made happen, in words; empty when nothing did.
    QStringList happened() const
    {
        // Each trace is looked for on its own and put into words, so a failed comparison with an
        // empty list prints what took place.
        QStringList seen;
        const QString recorded = fixture.recorded();
        // The programs planted by the tests are named with this prefix, such as folder-askpass, so
        // a record of a program with another name does not count here.
        if (recorded.contains(u"== folder-"))
            seen << QStringLiteral("a program of the folder ran: ") + recorded.left(200);
        // Looks through the whole record, whatever program wrote it, and for a piece of the token
        // only, so a record that holds just part of the login can still match.
        if (recorded.contains(u"9Qz7"))
            seen << QStringLiteral("a program saw the token");
        if (fixture.read(QStringLiteral("outside.txt"), fixture.root()) != "untouched\n")
            seen << QStringLiteral("the file outside was written");
        if (!proxy.requests().isEmpty())
            seen << QStringLiteral("the proxy was asked");
        for (const testsupport::RecordedRequest &request : github.requests()) {
            // Only the header's name counts, so the values 1 and 2 used by different rows are both
            // found. One entry is enough, however many requests carried it.
            if (request.hasHeader("X-Folder")) {
                seen << QStringLiteral("GitHub got the folder's header");
                break;
            }
        }
        return seen;
    }

    // The fetch as plain git makes it with the same login, for showing what the settings do.
    void plainFetch() const
    {
        // The empty credential.helper clears the helpers configured before it, the folder's own
        // included; the shell function after it then answers for GitHub's address with the same
        // login. The fetch may fail, for instance at the proxy: callers look at happened() and not
        // at its outcome.
        fixture.git(
            {QStringLiteral("-c"), QStringLiteral("credential.helper="), QStringLiteral("-c"),
                QStringLiteral("credential.%1.helper=!f() { echo username=x-access-token; echo password=%2; }; f")
                    .arg(GitHubAppConfig::webBase().toString(), token),
                QStringLiteral("fetch"), QStringLiteral("-q"), address(), fetchSpec},
            {}, true);
    }
};

struct Setting
{
    QString key;
    QString value;
};

} // namespace

TEST(LocalGitLogin, NoSettingOfTheFolderTakesPartWhileTheLoginExists)
{
    struct Row
    {
        const char *name;
        // A function and not a list, because the values hold paths and addresses known only once
        // the Hostile exists, and because some rows also write files or programs. The loop calls
        // it after reset().
        std::function<QList<Setting>(const Hostile &)> settings;
        bool loginGoes; // false: the folder changes how GitHub is reached, and the command has no login
        bool plainShows; // plain git in the folder makes it happen
    };
    // Adds the prefix that happened() searches for; a program recorded without it would run
    // unnoticed.
    const auto recording = [](const Hostile &h, const QString &name) {
        return h.fixture.recordingProgram(QStringLiteral("folder-") + name, 0, QStringLiteral("cat"));
    };
    const Row rows[] = {
        {"a program for borrowed object stores",
            [&](const Hostile &h) {
                // git runs core.alternateRefsCommand only when the repository borrows objects from
                // another store, so the setting alone would do nothing.
                h.fixture.write(
                    QStringLiteral(".git/objects/info/alternates"), (h.lender + QStringLiteral("/objects\n")).toUtf8());
                return QList<Setting> {
                    {QStringLiteral("core.alternateRefsCommand"), recording(h, QStringLiteral("alternate-refs"))}};
            },
            true, true},
        {"a cookie jar outside the folder",
            [](const Hostile &h) {
                // http.cookieFile alone is only read; http.saveCookies makes git write the jar
                // back, which replaces the text in the outside file.
                return QList<Setting> {{QStringLiteral("http.cookieFile"), h.outside},
                    {QStringLiteral("http.saveCookies"), QStringLiteral("true")}};
            },
            true, true},
        {"a proxy over plain http",
            [](const Hostile &h) {
                return QList<Setting> {{QStringLiteral("http.proxy"), h.proxy.baseUrl().toString()}};
            },
            true, true},
        {"a proxy for GitHub's address",
            [](const Hostile &h) {
                // For git a key with a matching address beats the general http.proxy, even when
                // the general one is given on the command line. Clearing http.proxy alone would
                // pass the row above and fail this one.
                return QList<Setting> {{QStringLiteral("http.%1.proxy").arg(GitHubAppConfig::webBase().toString()),
                    h.proxy.baseUrl().toString()}};
            },
            true, true},
        {"an extra header",
            [](const Hostile &) {
                return QList<Setting> {{QStringLiteral("http.extraHeader"), QStringLiteral("X-Folder: 1")}};
            },
            true, true},
        {"settings included from a file",
            [](const Hostile &h) {
                // The folder's own config then shows only include.path; the proxy and the header
                // stand in a file beside the work folder and take effect when git follows the
                // include.
                h.fixture.write(QStringLiteral("included.cfg"),
                    QStringLiteral("[http]\n\tproxy = %1\n\textraHeader = X-Folder: 2\n")
                        .arg(h.proxy.baseUrl().toString())
                        .toUtf8(),
                    h.fixture.root());
                return QList<Setting> {
                    {QStringLiteral("include.path"), QDir(h.fixture.root()).filePath(QStringLiteral("included.cfg"))}};
            },
            true, true},
        {"an askpass program",
            [&](const Hostile &h) {
                // Plain git shows nothing here because the helper in plainFetch() supplies both
                // name and password, so git has no reason to ask a program for them.
                return QList<Setting> {{QStringLiteral("core.askPass"), recording(h, QStringLiteral("askpass"))}};
            },
            true, false},
        {"a credential helper",
            [&](const Hostile &h) {
                // The exclamation mark makes git run the value as a shell command. plainFetch()
                // clears this helper with its empty credential.helper, hence the false for plain
                // git.
                return QList<Setting> {
                    {QStringLiteral("credential.helper"), u'!' + recording(h, QStringLiteral("helper"))}};
            },
            true, false},
        {"origin's programs on the far side",
            [&](const Hostile &h) {
                // These keys belong to the remote named origin, while the commands and
                // plainFetch() name GitHub by address, so plain git does not use them either.
                return QList<Setting> {
                    {QStringLiteral("remote.origin.uploadpack"), recording(h, QStringLiteral("upload-pack"))},
                    {QStringLiteral("remote.origin.receivepack"), recording(h, QStringLiteral("receive-pack"))}};
            },
            true, false},
        {"a hooks folder",
            [&](const Hostile &h) {
                const QString hooks = QDir(h.fixture.root()).filePath(QStringLiteral("folder-hooks"));
                QDir().mkpath(hooks);
                // git finds hooks by file name, so each recording program is copied under the
                // hook's name. pre-push belongs to the push; reference-transaction runs when refs
                // change, which is how a plain fetch shows this row.
                for (const QString &hook : {QStringLiteral("pre-push"), QStringLiteral("reference-transaction")})
                    QFile::copy(recording(h, hook), QDir(hooks).filePath(hook));
                return QList<Setting> {{QStringLiteral("core.hooksPath"), hooks}};
            },
            true, true},
        {"no protocol allowed",
            [](const Hostile &) {
                // Here the login has to go through although the folder forbids every protocol.
                // Plain git would just refuse, which leaves no trace for happened().
                return QList<Setting> {{QStringLiteral("protocol.allow"), QStringLiteral("never")}};
            },
            true, false},
        {"no certificate check",
            [](const Hostile &) {
                return QList<Setting> {{QStringLiteral("http.sslVerify"), QStringLiteral("false")}};
            },
            false, false},
        {"GitHub's address sent elsewhere",
            [](const Hostile &h) {
                // git replaces the beginning of a matching address, so one that starts with
                // GitHub's becomes a path below the fixture's root and no longer leads to GitHub.
                return QList<Setting> {{QStringLiteral("url.%1/ssh/.insteadOf").arg(h.fixture.root()),
                    GitHubAppConfig::webBase().toString()}};
            },
            false, false},
    };
    // One folder for every row: the work to push is committed before it turns hostile, and each
    // row's settings go again after it.
    Hostile h;
    h.fixture.write(QStringLiteral("mine.txt"), "mine\n");
    h.fixture.commitAll(QStringLiteral("Mine"));
    const QString mine = h.fixture.head();
    const QString originMain = h.fixture.head(QStringLiteral("refs/remotes/origin/main"));
    // If both were the same commit, the later check that origin/main reached GitHub's commit would
    // hold without any fetch.
    ASSERT_NE(originMain, h.gitHubMain);
    // Made once, before any row's settings exist, so each attempt has to deal with the folder as
    // it is at that moment.
    const LocalGit git(h.fixture.work(), token);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        h.reset(originMain);
        const QList<Setting> settings = row.settings(h);
        // --add puts the value beside those already there instead of replacing them. The
        // --unset-all at the end of the row takes away all values of the key.
        for (const Setting &setting : settings)
            h.fixture.git({QStringLiteral("config"), QStringLiteral("--add"), setting.key, setting.value});

        const LocalGit::Result fetched
            = runTask(git.attempt({QStringLiteral("fetch"), QStringLiteral("--no-tags"), h.address(), fetchSpec}));
        // Goes to a new branch because GitHub's main holds a commit that the local main lacks: a
        // push to main would be refused as no fast-forward, whatever the row's settings.
        const LocalGit::Result pushed = runTask(
            git.attempt({QStringLiteral("push"), h.address(), QStringLiteral("refs/heads/main:refs/heads/release")}));
        EXPECT_EQ(h.happened(), QStringList());
        const QStringList logins = h.github.logins();
        if (row.loginGoes) {
            EXPECT_EQ(fetched.status, 0) << fetched.text().toStdString();
            EXPECT_EQ(pushed.status, 0) << pushed.text().toStdString();
            // Needed beside the count below: with no logins at all, 0 equals 0 and that check
            // would pass.
            EXPECT_FALSE(logins.isEmpty());
            EXPECT_EQ(logins.count(login), logins.size());
            EXPECT_EQ(h.fixture.head(QStringLiteral("refs/remotes/origin/main")), h.gitHubMain);
            EXPECT_EQ(h.fixture.head(QStringLiteral("release"), h.fixture.bare()), mine);
        } else {
            // Only the absence of a login is required; whether the two commands succeed without
            // one is left open.
            EXPECT_EQ(logins, QStringList());
        }

        // The counter-check: a misspelt key or a setting without effect would pass everything
        // above. The reset clears the traces of the first two commands and gives the plain fetch a
        // ref to move again.
        if (row.plainShows) {
            h.reset(originMain);
            h.plainFetch();
            EXPECT_NE(h.happened(), QStringList());
        }
        for (const Setting &setting : settings)
            h.fixture.git({QStringLiteral("config"), QStringLiteral("--unset-all"), setting.key});
        // Done for every row, though only the first writes the file; where it is absent the
        // removal fails and the result is ignored. Left in place, it would let later rows borrow
        // from the lender.
        QFile::remove(QDir(h.fixture.work()).filePath(QStringLiteral(".git/objects/info/alternates")));
    }
}

TEST(LocalReleaseHostileFolder, AReleaseWithTheLoginRunsWritesAndReachesNothingTheFolderNames)
{
    Hostile h;
    // Without a borrowed store, git would have no occasion to run the core.alternateRefsCommand
    // set below.
    h.fixture.write(QStringLiteral(".git/objects/info/alternates"), (h.lender + QStringLiteral("/objects\n")).toUtf8());
    const QList<Setting> settings {
        {QStringLiteral("core.alternateRefsCommand"),
            h.fixture.recordingProgram(QStringLiteral("folder-alternate-refs"), 0, QStringLiteral("cat"))},
        {QStringLiteral("http.cookieFile"), h.outside},
        {QStringLiteral("http.saveCookies"), QStringLiteral("true")},
        {QStringLiteral("http.proxy"), h.proxy.baseUrl().toString()},
    };
    // No --add and no clean-up here: all settings hold at once for the single release, and this
    // Hostile is used by no other test.
    for (const Setting &setting : settings)
        h.fixture.git({QStringLiteral("config"), setting.key, setting.value});
    // Left uncommitted, so the release starts from a folder with work that is in no commit yet.
    h.fixture.write(QStringLiteral("a.txt"), "a\n");

    LocalRelease::Plan plan;
    plan.folder = h.fixture.work();
    plan.repoFullName = h.fixture.repoFullName();
    plan.mainBranch = QStringLiteral("main");
    plan.token = token;
    plan.versions = {{ReleasePlatform::ios, QStringLiteral("1.0.0")}};
    plan.files = {{QStringLiteral(".github/workflows/release-ios.yml"),
        QStringLiteral("name: Release iOS\non:\n  push:\n    tags: ['v*']\n")}};
    const QMap<ReleasePlatform, QString> tags = runTask(LocalRelease::release(plan, {}));
    EXPECT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");

    // The release took GitHub's new commit in and sent everything with the login.
    EXPECT_EQ(h.fixture.head(QStringLiteral("refs/tags/v1.0.0^{commit}"), h.fixture.bare()), h.fixture.head());
    EXPECT_EQ(h.fixture.head(QStringLiteral("main"), h.fixture.bare()), h.fixture.head());
    // Exit status 0 means GitHub's commit is in the history of HEAD. A release that had
    // overwritten GitHub's main would satisfy the two checks above but not this one.
    EXPECT_EQ(h.fixture.gitStatus({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), h.gitHubMain,
                  QStringLiteral("HEAD")}),
        0);
    const QStringList logins = h.github.logins();
    EXPECT_FALSE(logins.isEmpty());
    EXPECT_EQ(logins.count(login), logins.size());
    EXPECT_EQ(h.happened(), QStringList());
}

TEST(LocalGitLogin, AFetchWithTheLoginSetsWhatItFetchedInTheFolder)
{
    Hostile h;
    const LocalGit git(h.fixture.work(), token);
    // A branch that is gone on GitHub goes with --prune; the branch checked out is never moved.
    h.fixture.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/gone"), QStringLiteral("HEAD")});
    const QString main = h.fixture.head(QStringLiteral("main"));
    // The plus would allow a move that is no fast-forward, yet git still refuses to fetch into the
    // branch that is checked out. The test expects git's own wording and an unmoved main.
    const LocalGit::Result intoMain = runTask(
        git.attempt({QStringLiteral("fetch"), h.address(), QStringLiteral("+refs/heads/main:refs/heads/main")}));
    EXPECT_NE(intoMain.status, 0);
    EXPECT_TRUE(intoMain.error.contains(u"refusing to fetch into branch 'refs/heads/main'"))
        << intoMain.error.toStdString();
    EXPECT_EQ(h.fixture.head(QStringLiteral("main")), main);
    // Pruning reaches only refs on the right side of the fetch spec, here refs/remotes/origin/, so
    // local branches are not touched.
    EXPECT_EQ(
        runTask(git.attempt({QStringLiteral("fetch"), QStringLiteral("--prune"), h.address(), fetchSpec})).status, 0);
    EXPECT_EQ(h.fixture.head(QStringLiteral("refs/remotes/origin/main")), h.gitHubMain);
    // With --verify and -q, git exits with 1 and prints nothing when the ref does not exist.
    EXPECT_EQ(h.fixture.gitStatus({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                  QStringLiteral("refs/remotes/origin/gone")}),
        1);
    // A ref can be set without its objects; this walk fails if anything reachable from the
    // folder's refs is missing.
    EXPECT_EQ(h.fixture.gitStatus({QStringLiteral("fsck"), QStringLiteral("--connectivity-only")}), 0);

    // A shallow clone stays shallow and takes GitHub's next commit.
    const QString shallow = QDir(h.fixture.root()).filePath(QStringLiteral("shallow"));
    h.fixture.git({QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--depth"), QStringLiteral("1"),
                      QStringLiteral("file://") + h.fixture.bare(), shallow},
        h.fixture.root());
    const QByteArray cut = h.fixture.read(QStringLiteral(".git/shallow"), shallow);
    // The file lists the commits where history is cut off. Were it empty, the clone would not be
    // shallow and the later comparison would prove nothing.
    ASSERT_FALSE(cut.isEmpty());
    // Nothing in this test creates this folder: it has to be there already, as a clone whose main
    // is level with GitHub's, or the push below is refused.
    const QString other = QDir(h.fixture.root()).filePath(QStringLiteral("other"));
    h.fixture.write(QStringLiteral("more.txt"), "more\n", other);
    h.fixture.git({QStringLiteral("add"), QStringLiteral("-A")}, other);
    // Name and address are passed with the command, so the commit does not depend on an identity
    // being configured.
    h.fixture.git({QStringLiteral("-c"), QStringLiteral("user.name=Bo"), QStringLiteral("-c"),
                      QStringLiteral("user.email=bo@example.com"), QStringLiteral("commit"), QStringLiteral("-q"),
                      QStringLiteral("-m"), QStringLiteral("More")},
        other);
    h.fixture.git(
        {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")}, other);
    const LocalGit shallowGit(shallow, token);
    const LocalGit::Result fetched = runTask(shallowGit.attempt({QStringLiteral("fetch"), h.address(), fetchSpec}));
    EXPECT_EQ(fetched.status, 0) << fetched.text().toStdString();
    EXPECT_EQ(h.fixture.head(QStringLiteral("refs/remotes/origin/main"), shallow),
        h.fixture.head(QStringLiteral("main"), h.fixture.bare()));
    // The same bytes mean the cut is where it was: the fetch neither deepened the history nor
    // completed it.
    EXPECT_EQ(h.fixture.read(QStringLiteral(".git/shallow"), shallow), cut);
    // Newest first: More has just been fetched and Theirs is the one commit the clone began with.
    // A third line would mean that older history had come along.
    EXPECT_EQ(
        h.fixture.git({QStringLiteral("log"), QStringLiteral("--format=%s"), QStringLiteral("origin/main")}, shallow),
        u"More\nTheirs");
    EXPECT_EQ(h.happened(), QStringList());
}
