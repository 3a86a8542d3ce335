/*
 * Turns a failed GitHub run into something the user can act on. failureReport lists the run's
 * jobs, picks the one to blame and boils its log down with errorLines, which falls back to the end
 * of the log when no error line is found. guidance is a separate step that searches text for known
 * phrases and gives advice for the first group that fits, so the order of its checks is part of
 * its behaviour. When no job ever got a machine, the report says so without reading a log, and
 * Guidance::noMachine holds the advice for that case.
 */
#include "app/release/ReleaseRunner.h"

#include "app/github/GitHubClient.h"
#include "app/release/ReleaseNeed.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <array>

namespace ReleaseRunner {

namespace {

// The number of recent lines remembered must not be smaller than the number shown, or the fallback
// in errorLines would read slots that have been overwritten.
constexpr int tailLength = 30;
constexpr int tailShown = 20;
constexpr int resultLimit = 40;
constexpr int followUps = 3;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimmed(QStringView text)
{
    // Only spaces and tabs are cut. The result is a view into the caller's text, so it must not
    // outlive the log it came from.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// GitHub puts an internet date-time and a space in front of every log line.
QStringView withoutTimestamp(QStringView line)
{
    // A full stamp takes 28 characters and the space makes 29, so a line no longer than that has
    // nothing after it to keep. The later test for a T in the first word leaves a line like "200
    // files copied to the build folder" whole.
    if (line.size() <= 29 || !line.startsWith(u"20"))
        return line;
    const qsizetype space = line.indexOf(u' ');
    if (space < 0 || !line.first(space).contains(u'T'))
        return line;
    // Only the one space after the stamp goes. Further indentation stays, because errorLines uses
    // it to tell which lines belong to an error.
    return line.mid(space + 1);
}

bool isErrorLine(QStringView line)
{
    // Matching is case-sensitive, which is why both spellings of error are listed. A new marker
    // needs a colon, an asterisk or a hash in it, or the quick scan below would pass over its
    // lines before the marker is tried.
    static constexpr std::array<const char16_t *, 7> markers {u"##[error]", u"error:", u"Error:", u"fatal:",
        u"** ARCHIVE FAILED **", u"** BUILD FAILED **", u"** EXPORT FAILED **"};
    // Every marker holds a ':', a '*' or a '#', so most lines are passed over after one scan.
    const bool candidate = std::any_of(line.begin(), line.end(), [](QChar c) { return c == u':' || c == u'*' || c == u'#'; });
    if (!candidate)
        return false;
    for (const char16_t *marker : markers) {
        if (line.contains(QStringView(marker)))
            return true;
    }
    return false;
}

// The text has to be lowercased by the caller and the phrases written in lower case; a phrase with
// a capital letter would not match.
bool containsAny(const QString &lowered, std::initializer_list<const char *> phrases)
{
    for (const char *phrase : phrases) {
        if (lowered.contains(QLatin1StringView(phrase)))
            return true;
    }
    return false;
}

Guidance make(const char *title, const char *explanation, QStringList steps, Guidance::Action action,
    std::optional<QString> actionTitle, std::optional<QUrl> link = std::nullopt, std::optional<QString> linkTitle = std::nullopt)
{
    return Guidance {QString::fromUtf8(title), QString::fromUtf8(explanation), std::move(steps), action,
        std::move(actionTitle), std::move(link), std::move(linkTitle)};
}

} // namespace

// Goes through the log once, collecting distinct error messages, each followed by up to three
// indented detail lines, and stops at forty lines in all. A log without error lines gives its last
// twenty lines that are not blank.
QStringList errorLines(QStringView log)
{
    std::array<QStringView, tailLength> tail;
    qsizetype tailCount = 0;
    QStringList result;
    QSet<QString> collected;
    int allowed = 0;

    qsizetype start = 0;
    const qsizetype size = log.size();
    // The bound includes the size itself, so an empty log or one ending in a line break still
    // gives a last empty line; the check at the foot of the loop then ends it.
    while (start <= size) {
        qsizetype end = log.indexOf(u'\n', start);
        if (end < 0)
            end = size;
        const QStringView line = withoutTimestamp(log.mid(start, end - start));
        start = end + 1;

        const QStringView text = trimmed(line);
        // The tail is a ring of views into the log, so nothing is copied until it is needed.
        // tailCount keeps growing past the ring's size and its remainder picks the slot to
        // overwrite.
        if (!text.isEmpty())
            tail[tailCount++ % tailLength] = text;

        if (isErrorLine(line)) {
            QString message = text.toString();
            // Removed before the duplicate check, so "##[error]fatal: x" and "fatal: x" count as
            // one message.
            message.remove(QStringLiteral("##[error]"));
            if (!collected.contains(message)) {
                collected.insert(message);
                result.append(message);
            }
            // A repeated error also renews the allowance, so the detail lines after it are still
            // collected although the message itself is not added again.
            allowed = followUps;
            // Nothing later can change the first forty lines.
            if (result.size() >= resultLimit)
                break;
        } else if (allowed > 0) {
            // The first blank or unindented line closes the group. After "error: x", the lines "
            // note a", "done" and "  note b" add only note a, because done has already ended the
            // group.
            if (!line.isEmpty() && isBlank(line.front()) && !text.isEmpty()) {
                result.append(QStringLiteral("    ") + text.toString());
                --allowed;
                if (result.size() >= resultLimit)
                    break;
            } else {
                allowed = 0;
            }
        }
        if (end == size)
            break;
    }

    if (result.isEmpty()) {
        // After 50 lines that are not blank, 20 are kept: the loop runs from 30 to 49 and reads
        // slots 0 to 19, oldest first. After 7 lines, all 7 are returned.
        const qsizetype kept = std::min<qsizetype>(std::min<qsizetype>(tailCount, tailLength), tailShown);
        QStringList out;
        for (qsizetype i = tailCount - kept; i < tailCount; ++i)
            out.append(tail[i % tailLength].toString());
        return out;
    }
    if (result.size() > resultLimit)
        result.resize(resultLimit);
    return result;
}

// Checks go from particular causes to loose wording, and the first that fits is returned. One
// failed build often leaves several of these phrases in its log, so moving a check changes which
// advice the user sees.
std::optional<Guidance> guidance(const QString &text)
{
    using Action = Guidance::Action;
    const QString lowered = text.toLower();
    const auto openSetup = [](const char *title) { return std::optional<QString>(QString::fromUtf8(title)); };
    const QUrl apiKeys = ReleaseNeeds::appStoreConnectPage(QStringLiteral("/access/integrations/api"));

    if (containsAny(lowered, {"the caller does not have permission"})) {
        return make("The Play Store key isn't allowed to release this app",
            "The build was made and uploaded, but the Play Store refused to save the release. The account behind your "
            "Play Store key has no permission to release this app yet.",
            {QStringLiteral("Open the Play Console and go to Users and permissions."),
                QStringLiteral("Invite the email address from your key file (the client_email line), or open it if it is "
                               "already listed."),
                QString::fromUtf8("Under App permissions, add this app. Then under Releases tick “Release apps to testing "
                                  "tracks”. For the Production track, also tick “Release to production, exclude devices, "
                                  "and use Play App Signing”."),
                QStringLiteral("Save. New permissions can take from a few minutes to a day to start working, so if it "
                               "repeats right away, wait and press Release again.")},
            Action::none, std::nullopt, ReleaseNeeds::playConsolePage(QStringLiteral("/console/users-and-permissions")),
            QStringLiteral("Open Users and permissions"));
    }
    // Stands ahead of the compile check, so a log that also holds Swift compile errors is still
    // put down to the framework's version.
    if (containsAny(lowered, {".swiftinterface", "was compiled with a newer", "compiled with an older version of swift"})) {
        return make("A framework was built with a newer Xcode",
            "The build machine's Xcode can't read a framework in your project, because it was built with a newer Swift. "
            "Build with the same Xcode you built the framework with.",
            {QStringLiteral("In the iOS section, set Build with Xcode to the version you use (27.0 or later for Xcode 27)."),
                QStringLiteral("Press Check setup, then Release again.")},
            Action::openSetup, openSetup("Open the setup"));
    }
    if (containsAny(lowered, {"could not resolve package dependencies", "cannot be accessed", "missing package product"})) {
        return make("A Swift package couldn't be resolved",
            "The build looked for a package that isn't in the checkout. If it lives in another repository, setup can "
            "clone it before the build. If you removed it, push the updated project file.",
            {}, Action::openSetup, openSetup("Re-read the project"));
    }
    // Kept above the general signing check: the cure here is a fresh workflow file, while the
    // later one asks for a new key.
    if (containsAny(lowered, {"conflicting provisioning settings", "conflicting code signing identity"})) {
        return make("The signing settings clash with a Swift package",
            "A signing identity was applied to the whole build, and the Swift packages the app depends on sign themselves "
            "for development. Xcode refuses the combination. The app's own workflow avoids this by leaving the archive "
            "unsigned and signing during export, so this normally means the workflow on GitHub is out of date.",
            {QStringLiteral("Press release again. The workflow on GitHub is rewritten from the app before the run starts."),
                QStringLiteral("If it repeats, open the setup and press Connect this repository to rewrite the workflow now.")},
            Action::openSetup, openSetup("Open the setup"));
    }
    // A log that reports the certificate cap may also say that no profile was found. Coming first,
    // this check stops such a log from being blamed on the key's role.
    if (containsAny(lowered, {"maximum number of certificates", "choose a certificate to revoke"})) {
        return make("Your Apple account is out of certificate slots",
            "Signing needs a distribution certificate, and Apple caps how many a team may hold. Yours is at the cap, so it "
            "refused to issue another. Either free a slot, or stop asking Apple for a new certificate and sign with the one "
            "you already have.",
            {QStringLiteral("Best option: in the setup, switch Signing to Certificate and profile, then import the "
                            "distribution certificate already on this Mac. Nothing new is created, so the cap doesn't apply."),
                QStringLiteral("Export it from Keychain Access: find Apple Distribution, right click, Export, save as .p12 "
                               "with a password."),
                QStringLiteral("Download the matching App Store provisioning profile from the Apple Developer portal, under "
                               "Certificates, Identifiers and Profiles."),
                QStringLiteral("Or free a slot instead: open the developer portal, Certificates, and revoke one you no longer "
                               "use. Never revoke one a shipping app still depends on.")},
            Action::chooseASCKey, openSetup("Open the setup"),
            ReleaseNeeds::appleDeveloperPage(QStringLiteral("/account/resources/certificates/list")),
            QStringLiteral("Open the developer portal"));
    }
    // Both parts are required. The first phrase alone doesn't say why it failed, and words like
    // forbidden or 403 alone could come from a quite different step.
    if (lowered.contains(QLatin1StringView("not every device went up"))
        && containsAny(lowered, {"does not allow this request", "forbidden", "permission to", "403", "authentication failed"})) {
        return make("Apple's permission files couldn't be made on GitHub",
            "Some Apple versions need fresh permission files, the ones from Apple that let a version be built. The build "
            "tried to make them by itself and wasn't allowed. Either the App Store key on GitHub doesn't have the Admin "
            "role, or GitHub can't save into your private store of permission files.",
            {QStringLiteral("Open App Store Connect, then Users and Access, then Integrations, and check the role of the key "
                            "your build uses. Making permission files needs Admin."),
                QStringLiteral("If it isn't Admin, make a new key with the Admin role and put it in your repository's GitHub "
                               "secrets in place of the old one."),
                QStringLiteral("Then press Release again.")},
            Action::none, std::nullopt, apiKeys, QStringLiteral("Open App Store Connect"));
    }
    // The widest of the signing checks, with phrases that can follow from several causes. A
    // narrower signing case has to be placed above it to have any effect.
    if (containsAny(lowered, {"cloud signing permission error", "no signing certificate", "requires a provisioning profile",
            "failed to register bundle identifier", "doesn't include signing certificate", "no profiles for",
            "unable to create provisioning profile", "no account for team", "code signing is required"})) {
        return make("Your App Store Connect key can't sign the build",
            "The build compiled. It failed when GitHub asked App Store Connect for a distribution certificate and a "
            "provisioning profile, and the key was refused. Only a key with the App Manager or Admin role may create "
            "signing assets. A key's role is fixed when it's generated, so this is fixed by generating a new key, not by "
            "editing the old one.",
            {QStringLiteral("Open App Store Connect, then Users and Access, then Integrations, then App Store Connect API."),
                QStringLiteral("Check the role of the key you're using. If it says Developer, that's the problem."),
                QStringLiteral("Press the plus button to generate a new key, name it, and choose the App Manager role."),
                QStringLiteral("Download the .p8 file. App Store Connect lets you download it once only."),
                QStringLiteral("Back here, open the setup and add the new key as your App Store Connect credential."),
                QStringLiteral("Press Connect this repository so the new key is pushed to GitHub, then release again."),
                QStringLiteral("Can't get an App Manager key? In the setup, switch Signing to Certificate and profile and "
                               "import your own distribution certificate instead. No role is needed for that.")},
            Action::chooseASCKey, openSetup("Open the setup"), apiKeys, QStringLiteral("Open App Store Connect"));
    }
    static const QRegularExpression compileError(QStringLiteral(R"(\.swift:\d+:\d+: error:)"));
    // The pattern is tried on the original text and fits lines such as "Main.swift:12:5: error:".
    // The phrases beside it are broad, "cannot find" above all, so this comes after the package
    // and signing checks.
    if (compileError.match(text).hasMatch()
        || containsAny(lowered, {"no such module", "cannot find", "has no member", "is not a member type"})) {
        return make("The code didn't compile",
            "This is a compile error in the app itself, not a release problem. GitHub builds what you pushed, with the "
            "Xcode version set in the build details, so code that compiles on your Mac can still fail here if that Xcode "
            "is older, or if a file never made it into the commit. The exact file and line are in the log below.",
            {}, Action::none, std::nullopt);
    }
    if (containsAny(lowered, {"does not contain a scheme", "scheme is not currently configured", "xcode-select"})) {
        return make("The scheme or Xcode version is wrong",
            "The workflow builds a named scheme with a named Xcode. Either the scheme isn't shared in the project, or the "
            "Xcode version isn't installed on the runner.",
            {}, Action::openSetup, openSetup("Check the build details"));
    }
    // These words turn up in many kinds of refusal, so they are tried last, when no narrower cause
    // has been recognised.
    if (containsAny(lowered, {"authentication credentials", "not authorized", "invalid api key", "unauthorized"})) {
        return make("App Store Connect rejected the key",
            "The API key, issuer ID or .p8 the runner received wasn't accepted. Re-pick the key in setup so a fresh copy "
            "is pushed to GitHub as a secret.",
            {}, Action::chooseASCKey, openSetup("Change the key"));
    }
    // Unknown text gets no advice, so the caller has to cope with an empty result.
    return std::nullopt;
}

const Guidance &Guidance::noMachine()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The translations are looked up just that once, in the language active at the time.
    static const Guidance guidance {
        QCoreApplication::translate("ReleaseRunner", "GitHub had no free Mac to build on"),
        QCoreApplication::translate("ReleaseRunner",
            "GitHub lends a computer for every build, and none came free in time, so nothing was built and nothing "
            "reached the store. This happens when GitHub is busy and is not a problem with your app."),
        {QCoreApplication::translate("ReleaseRunner", "Press Release again. It goes out with the same build number.")},
        Action::none, std::nullopt, std::nullopt, std::nullopt};
    return guidance;
}

// Gives no report when the jobs can't be listed or there are none. A log that can't be read is
// less serious: the report is still returned, with its error lines left empty.
QCoro::Task<std::optional<FailureReport>> failureReport(QString token, QString owner, QString name, qint64 runID)
{
    QList<WorkflowJobInfo> jobs;
    try {
        auto listing = GitHubClient::jobs(token, owner, name, runID);
        const QList<WorkflowJobInfo> answer = co_await std::move(listing);
        jobs = answer;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    // Also needed for the check on machines further down, since all_of is true for an empty list
    // and would report that no machine was free.
    if (jobs.isEmpty())
        co_return std::nullopt;

    // Picks the first job that ended in anything but success, which includes cancelled and skipped
    // ones; jobs without a conclusion are passed over. If none qualifies, the first job stands in.
    // The pointer leads into the list, so jobs must not change while it is in use, including
    // across the wait for the log.
    const WorkflowJobInfo *chosen = &jobs.first();
    for (const WorkflowJobInfo &job : jobs) {
        if (job.conclusion && *job.conclusion != u"success") {
            chosen = &job;
            break;
        }
    }
    // One job that did start is enough to make this an ordinary failure with a step and a log.
    const bool noMachine = std::all_of(jobs.begin(), jobs.end(), [](const WorkflowJobInfo &job) { return job.neverStarted; });
    FailureReport report;
    report.jobName = chosen->name;
    // Returned before the log is asked for, since jobs that did not start have no steps or output
    // to report.
    if (noMachine) {
        report.noMachine = true;
        co_return report;
    }
    if (!chosen->failedStepNames.isEmpty())
        report.stepName = chosen->failedStepNames.first();
    try {
        auto reading = GitHubClient::jobLog(token, owner, name, chosen->id);
        const QString log = co_await std::move(reading);
        report.errorLines = errorLines(log);
    } catch (const std::exception &) {
        // The step and job names still tell the user where it failed.
    }
    co_return report;
}

bool isRelease(const WorkflowRunInfo &run, ReleasePlatform platform)
{
    // A run without a workflow path can't be told apart and is let through, as passes does when it
    // looks for a dispatched run.
    if (run.workflowPath.isEmpty())
        return true;
    return run.workflowPath.endsWith(
        platform == ReleasePlatform::android ? QStringLiteral("release-android.yml") : QStringLiteral("release-ios.yml"));
}

} // namespace ReleaseRunner
