/*
 * Checks what a release of one target depends on and reports it as a list of lines for the user.
 * The checks run from the GitHub account through repository, workflow, store needs and secrets to
 * the local code folder. A missing account, a failed sign-in, an unreachable repository or a
 * keyring that can't answer ends the list early, with the lines gathered so far kept. Other
 * findings add their line and let the check go on.
 */
#include "app/release/SetupCheck.h"

#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/model/CredentialSet.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/LocalGit.h"
#include "app/release/LocalRelease.h"
#include "app/release/ReleaseRunner.h"

#include <exception>

namespace {

SetupCheck line(const ReleaseTarget &target, QString title, QString detail, SetupCheck::State state)
{
    SetupCheck check;
    check.platform = ReleaseRunner::platformOf(target);
    check.title = std::move(title);
    check.detail = std::move(detail);
    check.state = state;
    return check;
}

// Rethrows the stored exception to learn its type, so the pointer must not be null. For anything
// but a GitHubError the result is empty, and the caller's own sentence takes over.
std::optional<QString> gitHubMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GitHubError &gitHub) {
        return gitHub.userMessage();
    } catch (...) {
        return std::nullopt;
    }
}

// What is kept could not be told: the check says the keyring's sentence and offers to unlock (or
// try again), and goes no further, since every later line depends on what is kept.
SetupCheck keyringLine(const ReleaseTarget &target, SecretStore::Status status)
{
    SetupCheck check = line(target, QStringLiteral("System keyring"), SecretStore::describe(status), SetupCheck::State::problem);
    check.action = SetupCheck::Action::unlockKeyring;
    check.keyring = status;
    return check;
}

} // namespace

// The shared pointers are taken by value, so the coroutine keeps target and credentials alive
// while it is suspended.
QCoro::Task<QList<SetupCheck>> SetupCheck::run(
    std::shared_ptr<ReleaseTarget> target, QList<std::shared_ptr<CredentialSet>> credentials)
{
    QList<SetupCheck> lines;
    std::shared_ptr<CredentialSet> account;
    for (const auto &credential : credentials) {
        if (credential->id() == target->githubAccountID()) {
            account = credential;
            break;
        }
    }
    // Without an account there is no token, and the GitHub steps below all need one.
    if (!account) {
        lines.append(line(*target, QStringLiteral("GitHub account"),
            QStringLiteral("The GitHub account for ") + target->repoFullName()
                + QStringLiteral(" is no longer connected. Set up again to connect it."),
            State::problem));
        co_return lines;
    }

    QString token;
    // Both sign-in steps share this slot: failing to get the token and failing to read the user
    // are told apart afterwards by exception type.
    std::exception_ptr error;
    QString login;
    try {
        auto tokenTask = GitHubClient::accessToken(account);
        const QString answer = co_await std::move(tokenTask);
        token = answer;
        auto userTask = GitHubClient::currentUser(token);
        const GitHubUser user = co_await std::move(userTask);
        login = user.login;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // A token the keyring cannot show is not a sign-in GitHub refused.
        try {
            // A keyring error gets the unlock line. Any other exception falls through the empty
            // handler to the sign-in line below, which would wrongly tell the user to reconnect
            // GitHub if the keyring were merely locked.
            std::rethrow_exception(error);
        } catch (const SecretStoreError &keyring) {
            co_return lines << keyringLine(*target, keyring.status());
        } catch (...) {
        }
        lines.append(line(*target, QStringLiteral("GitHub account"),
            gitHubMessage(error).value_or(
                QStringLiteral("GitHub didn't accept the sign in. Disconnect GitHub in Settings and connect again.")),
            State::problem));
        co_return lines;
    }
    lines.append(line(*target, QStringLiteral("GitHub account"), QStringLiteral("Signed in as @") + login + u'.', State::ok));

    // The secret names serve twice: reading them proves that the repository can be reached, and
    // the set is compared with the expected names further down.
    QSet<QString> names;
    try {
        auto namesTask = GitHubClient::secretNames(token, target->repoOwner(), target->repoName());
        const QSet<QString> answer = co_await std::move(namesTask);
        names = answer;
    } catch (...) {
        error = std::current_exception();
    }
    // The slot is still empty when this step starts, because a sign-in error has already returned,
    // so a value here comes from reading the secret names.
    if (error) {
        lines.append(line(*target, QStringLiteral("Repository"),
            gitHubMessage(error).value_or(
                target->repoFullName() + QStringLiteral(" couldn't be reached. Check the account has access to it.")),
            State::problem));
        co_return lines;
    }
    lines.append(line(*target, QStringLiteral("Repository"),
        target->repoFullName() + QStringLiteral(" is reachable with write access."), State::ok));

    // Only the path and file name of the spec are used here. The manual fallback lets it be built
    // when the target has no submission choice yet.
    const WorkflowSpec spec
        = ReleaseRunner::workflowSpec(*target, target->releaseSubmission().value_or(ReleaseSubmission::manual));
    bool onDefault = false;
    try {
        auto reading = GitHubClient::fileContent(token, target->repoOwner(), target->repoName(), spec.path, target->defaultBranch());
        const auto file = co_await std::move(reading);
        onDefault = file.has_value();
    } catch (const std::exception &) {
        // Counted as missing: the release puts it up either way.
    }
    if (onDefault) {
        lines.append(line(*target, QStringLiteral("Release workflow"),
            spec.fileName + QStringLiteral(" is on ") + target->defaultBranch() + u'.', State::ok));
    } else {
        lines.append(line(*target, QStringLiteral("Release workflow"),
            QStringLiteral("Not on ") + target->defaultBranch() + QStringLiteral(" yet. It goes up with this release."),
            State::handled));
    }

    const auto store = ReleaseRunner::storeCredential(*target, credentials);
    const ReleaseRunner::Needs found = ReleaseRunner::needs(*target, store);
    const QList<ReleaseNeed> &needs = found.missing;
    // Tested before the missing needs are listed: with a keyring that can't answer, a need could
    // look missing although it is kept.
    if (found.keyring) {
        co_return lines << keyringLine(*target, *found.keyring);
    }
    // One line per need, each holding just that need, so two missing needs give two problem lines.
    for (const ReleaseNeed need : needs) {
        SetupCheck needLine = line(*target, ReleaseNeeds::title(need), ReleaseNeeds::explanation(need), State::problem);
        needLine.needs = {need};
        lines.append(needLine);
    }
    if (needs.isEmpty()) {
        const QString storeName = store.isFound() ? store.value()->name() : QString();
        lines.append(line(*target, target->isAndroid() ? QStringLiteral("Play Store access") : QStringLiteral("App Store Connect key"),
            QStringLiteral("Using ") + storeName + u'.', State::ok));
        if (target->isAndroid()) {
            // Either a successful last run or a confirmation stored for this very key counts. If
            // key A was confirmed and the target now uses key B, the ids differ and the advisory
            // returns unless the last run succeeded.
            const bool confirmed = target->lastRunSucceeded()
                || (store.isFound() && target->playPermissionConfirmedFor() == store.value()->id());
            if (confirmed) {
                lines.append(line(*target, QStringLiteral("Play Store release permission"),
                    QStringLiteral("Confirmed for this key."), State::ok));
            } else {
                SetupCheck advisory = line(*target, QStringLiteral("Play Store release permission"),
                    QString::fromUtf8("The key's account needs “Release apps to testing tracks” in the Play Console. "
                                      "Without it the build uploads, then the Play Store refuses to save the release. "
                                      "The Production track also needs “Release to production, exclude devices, and use "
                                      "Play App Signing”."),
                    State::ok);
                // The state stays ok because the check can't tell whether the permission is there;
                // the flag, link and action ask the user to look and confirm instead.
                advisory.advisory = true;
                advisory.link = ReleaseNeeds::playConsolePage(QStringLiteral("/console/users-and-permissions"));
                advisory.linkTitle = QStringLiteral("Check permissions");
                advisory.action = Action::confirmPlayPermission;
                lines.append(advisory);
            }
        }
    }

    QStringList expected;
    QList<Secret> secrets;
    try {
        // Reading the expected secrets goes to the keyring again, so it can still fail here after
        // the needs were read. The list then ends without the secrets and code folder lines.
        secrets = expectedSecrets(*target, credentials);
    } catch (const SecretStoreError &keyring) {
        co_return lines << keyringLine(*target, keyring.status());
    }
    // Only the name is taken, so a secret with no value in the keyring is still expected on
    // GitHub.
    for (const auto &secret : secrets)
        expected << secret.first;
    // The iOS signing names are added by hand because the expected secrets leave them out.
    if (!target->isAndroid())
        expected << ReleaseRunner::iosSigningSecretNames();
    // Compares names alone, since GitHub doesn't give secret values back; an outdated value still
    // counts as in place. With five names expected and three of them on GitHub, the count is 2.
    qsizetype missing = 0;
    for (const QString &name : expected)
        missing += names.contains(name) ? 0 : 1;
    if (missing == 0) {
        // The number shown is that of the expected names, not of all secrets in the repository.
        lines.append(line(*target, QStringLiteral("Secrets on GitHub"),
            QStringLiteral("All %1 are in place.").arg(expected.size()), State::ok));
    } else if (needs.isEmpty()) {
        // Promised only when no need is open. Otherwise no secrets line is added, and the need
        // lines above tell the user what to solve first.
        lines.append(line(*target, QStringLiteral("Secrets on GitHub"),
            QStringLiteral("%1 missing. They're sent, encrypted, with this release.").arg(missing), State::handled));
    }

    if (target->hasLocalFolder()) {
        const auto folder = LocalGit::folderURL(*target->localFolderBookmark());
        if (!folder) {
            lines.append(line(*target, QStringLiteral("Code folder"),
                QStringLiteral("It can't be opened. It may have been moved. Choose it again below."), State::problem));
        } else {
            // Filled by the snapshot or by one of the two handlers, so it holds a line when it is
            // read below.
            std::optional<SetupCheck> folderLine;
            try {
                auto snapshotTask = LocalRelease::snapshot(folder->folder, target->repoFullName());
                const LocalRelease::Snapshot snapshot = co_await std::move(snapshotTask);
                // On branch main with three changed files the line reads "main, 3 changes to
                // commit."; uncommitted changes don't count as a problem.
                const QString detail = snapshot.changes.isEmpty()
                    ? snapshot.branch + QStringLiteral(", nothing to commit.")
                    : snapshot.branch + QStringLiteral(", %1 changes to commit.").arg(snapshot.changes.size());
                folderLine = line(*target, QStringLiteral("Code folder"), detail, State::ok);
            } catch (const LocalRelease::Problem &problem) {
                // This handler comes before the general one so that the problem's own title and
                // next step reach the user.
                folderLine = line(*target, problem.title,
                    LocalRelease::withNextStep(problem.detail, QStringLiteral("press Check setup")), State::problem);
            } catch (const std::exception &other) {
                folderLine = line(*target, QStringLiteral("Code folder"),
                    UserFacing::report(other, UserFacing::Activity::file, QStringLiteral("ReleaseSetupCheck"), __LINE__),
                    State::problem);
            }
            lines.append(*folderLine);
        }
    }
    co_return lines;
}
