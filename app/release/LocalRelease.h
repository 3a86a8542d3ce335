#pragma once

#include "app/core/BrevanoError.h"
#include "app/model/ReleasePlatform.h"
#include "app/release/LocalGit.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CancelToken;

// Releasing from a code folder on this computer: the folder is checked, the user's changes are
// committed (build output and key files left out), joined with GitHub's branches, pushed and
// tagged once per platform. From the merge on, a failure puts the folder back first.
namespace LocalRelease {

using Progress = std::function<void(const QString &line)>;

struct Identity {
    QString name;
    QString email;
    bool operator==(const Identity &) const = default;
};

struct ReleaseFile {
    QString path; // relative to the code folder
    QString contents; // UTF-8 text
    bool operator==(const ReleaseFile &) const = default;
};

struct PlatformVersion {
    ReleasePlatform platform = ReleasePlatform::ios;
    QString version;
    bool operator==(const PlatformVersion &) const = default;
};

// What a release is given.
struct Plan {
    QString folder; // the repository's top folder
    QString repoFullName; // owner/name
    QString mainBranch;
    std::optional<QString> token;
    std::optional<Identity> identity; // where the repository's configuration has none
    QList<ReleaseFile> files; // the release's own files, written before staging
    QList<PlatformVersion> versions;
    QHash<ReleasePlatform, QString> builds;
    QStringList tagPatterns; // empty: tags follow the form of the existing tags
    std::optional<QString> pushURL; // default: GitHub's HTTPS address of repoFullName + ".git"
    bool preferMine = false;
    QSet<QString> retagging; // tags the user chose to release again
    std::shared_ptr<CancelToken> cancel; // stops the running git command and the release
};

// The error in which every local release step tells the user what went wrong.
class Problem : public BrevanoError
{
public:
    enum class Fix {
        chooseFolder,
        connectGitHub,
        keepMine,
        none,
    };

    Problem(QString title, QString detail, Fix fix = Fix::none, std::optional<QString> output = std::nullopt);

    QString title;
    QString detail;
    Fix fix = Fix::none;
    std::optional<QString> output; // git's output behind it, where a step keeps it
};

// What a code folder offers to a release.
struct Snapshot {
    QString branch;
    QString remote;
    QStringList changes; // changed and untracked paths, build output and key files left out
    QStringList skipped; // the build output and untracked key files among them
    QStringList tagWorkflows; // workflow file names that start on a pushed tag
    QStringList tags; // newest first
    QString mainBranch;
};

struct TagWorkflow {
    QString file;
    QStringList patterns;
    bool operator==(const TagWorkflow &) const = default;
};

struct BuildSuffix {
    QString label;
    qint64 number = 0;
    bool operator==(const BuildSuffix &) const = default;
};

// The whole release; returns the tag made for each platform. Throws `Problem`, the file error of
// a release file that cannot be written, and `LocalGit`'s errors when git cannot be run.
// `gitOutput` receives git's own lines while a fetch or push runs.
QCoro::Task<QMap<ReleasePlatform, QString>> release(Plan plan, Progress progress, Progress gitOutput = {});

// Checks a code folder and describes it; changes nothing.
QCoro::Task<Snapshot> snapshot(QString folder, QString repoFullName);
// The refusal of a link, a shared file or an entry that is no file or folder among the refs of
// the git folder `gitDir` (whose refs live in `refsHome`, the common folder), looked at by lstat
// alone and off the window's thread, before any git command reads a ref; nothing when the refs
// are plain. `repoFullName` picks the remote the sentence names (else "origin").
QCoro::Task<std::optional<Problem>> refsProblem(
    LocalGit git, QString topFolder, QString gitDir, QString refsHome, QString repoFullName);

// Whether a repository-relative path is build output the release leaves out.
bool isBuildOutput(const QString &path, const QString &folder);
// Whether an untracked file looks like a signing key, keystore, store key or secrets file.
bool isKeyFile(const QString &path, const QString &folder);
QStringList tagWorkflowNames(const QString &folder);
QStringList fileNames(const QStringList &paths);

// Release tags and tag workflows.
bool runsOnTagPush(const QString &workflowText);
QStringList tagPatterns(const QString &workflowText);
QList<TagWorkflow> tagWorkflows(const QString &folder);
std::optional<QString> tagPrefix(ReleasePlatform platform, const QStringList &patterns);
std::optional<BuildSuffix> buildSuffix(const QString &tag);
QString tagLikeExisting(const QString &version, ReleasePlatform platform, const QStringList &existingTags);
// Throws `Problem` when the next build number would be past the highest a tag can count to.
QString releaseTag(const QString &version, const std::optional<QString> &build, ReleasePlatform platform,
    const QStringList &patterns, const QStringList &existingTags);
// `releaseTag` off the window's thread: a folder may hold hundreds of thousands of tags.
QCoro::Task<QString> releaseTagInBackground(
    QString version, std::optional<QString> build, ReleasePlatform platform, QStringList patterns, QStringList existingTags);
QString commitMessage(const QList<PlatformVersion> &versions);

// Typed versions and builds become tags, go into build scripts and project files, and reach a
// shell on the build machine: a problem for a text that could break or run out of them, nothing
// when it is safe. White space at both ends (line breaks and no-break spaces too) is not counted:
// callers send the text trimmed with QString::trimmed. A build whose numbers do not fit 64 bits is
// refused as well. `field` names the field in the problem ("Mac version", "App Store build
// number"); empty for the release's own numbers.
std::optional<Problem> unsafeVersion(const QString &version, const QString &field = {});
std::optional<Problem> unsafeBuild(const QString &build, const QString &field = {});

// GitHub remote URLs.
struct RepositoryName {
    QString owner;
    QString name;
    bool operator==(const RepositoryName &) const = default;
};
std::optional<RepositoryName> parseGitHubRemote(const QString &url);
std::optional<QString> matchingRemote(const QString &remoteListing, const QString &repoFullName);
// GitHub's HTTPS address of a repository: web base + full name + ".git".
QString gitHubHTTPSAddress(const QString &repoFullName);
// Whether a push to `address` reaches the release's repository: the address the release names,
// or the repository's HTTPS or ssh address on GitHub.
bool reachesRepository(const QString &address, const QString &remoteURL, const QString &repoFullName);
// Asks git where a push to `remoteURL` really goes with the branch now checked out; throws the
// problem that names where, when that is not the repository on GitHub. `what` names the branch
// or tag about to be pushed.
QCoro::Task<void> checkPushDestination(const LocalGit &git, QString remoteURL, QString repoFullName, QString what);

// Small text helpers of the folder checks.
const QSet<QString> &ownWorkflowFiles();
QStringList splitOnBlanks(const QString &text, int maxSplits = -1, bool dropEmpty = true);
std::optional<QString> secondField(const QString &line);
QString otherRepositoryDetail(const QString &remoteURL, const QString &repoFullName);
// A folder problem's detail where it is told outside a release, so that it names the step that
// is there: "press Release again" becomes `step` ("press Check setup", "choose the folder
// again"), at the start of a sentence with a capital.
QString withNextStep(QString detail, const QString &step);

// Git steps of a release.
QCoro::Task<QString> runGit(const LocalGit &git, QStringList arguments, std::optional<QString> input = std::nullopt);
QCoro::Task<QString> remoteGit(const LocalGit &git, QStringList arguments, QString branch);
// The problem `remoteGit` makes of a failed command's output.
Problem remoteProblem(const QStringList &arguments, const QString &output, const QString &branch);
// The title of a fetch refused after GitHub answered, for what it found among the folder's refs;
// nothing for any other output.
std::optional<QString> refsRefusalTitle(const QString &output);
QCoro::Task<QHash<QString, QString>> remoteTags(const LocalGit &git, QString remoteURL, QString branch);
QHash<QString, QString> parseRemoteTags(const QString &lsRemoteOutput);

QCoro::Task<QStringList> commitIdentity(const LocalGit &git, std::optional<Identity> fallback);
QCoro::Task<std::optional<QString>> storedGitHubLogin(const LocalGit &git);
// Stages the release's own files by the bytes the release writes, past the index's
// assume-unchanged and skip-worktree bits and past the filters and conversions of attributes.
QCoro::Task<void> stageOwnFiles(const LocalGit &git, QList<ReleaseFile> files);
// The release's own files that HEAD lacks, and those it holds with other bytes than the release writes.
struct OwnFilesInHead {
    QStringList missing;
    QStringList changed;
    bool whole() const { return missing.isEmpty() && changed.isEmpty(); }
};
QCoro::Task<OwnFilesInHead> ownFilesInHead(const LocalGit &git, QList<ReleaseFile> files);
QCoro::Task<bool> settleOwnConflicts(const LocalGit &git, QStringList identity, QList<ReleaseFile> files, QString folder);
QCoro::Task<void> joinRemoteBranch(const LocalGit &git, QStringList identity, QString branch, QString ref, QList<ReleaseFile> files);
QCoro::Task<void> joinMainBranch(const LocalGit &git, QStringList identity, QString branch, QString main, QString ref,
    bool keepMine, Progress progress);

// The last `count` user-perceived characters of a text (all of it when shorter).
QString lastCharacters(const QString &text, int count);
// Git's words as a message may show them: controls other than a line break (C0 and C1 ones),
// every character of Unicode's format class, every other default-ignorable code point and the
// line and paragraph separators, by Unicode's own data, as visible escapes such as \x1B, \u202E
// and \U000E0041; a tab as a blank, CR LF as a line break. Drawn as they are, they would let a
// hook's text ring, move the caret or read as something else.
QString visibleControls(QStringView text);
// A name from the folder (a file, a branch, a ref) for one line: as `visibleControls`, with line
// breaks and tabs made visible too.
QString visibleName(QStringView text);
// The most code units a quote of git's words takes in a message: one character may carry any
// number of marks, and laying out a long text takes the window seconds.
inline constexpr qsizetype quotedCodeUnits = 1200;
// The beginning of git's words for a message, with controls made visible (`visibleControls`): at
// most `count` user-perceived characters and `quotedCodeUnits` code units, cut back to the end of
// a word and followed by "…" when the text is longer (all of it when shorter).
QString firstCharacters(const QString &text, int count);

} // namespace LocalRelease
