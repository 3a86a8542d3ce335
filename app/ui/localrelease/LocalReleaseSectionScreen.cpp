// What the section's screen shows, worked out here so it can be checked without widgets: the
// code folder rows, the Play rows, each store's block (heading badge, run status, waiting notes,
// failure report, build-number note, Release or Cancel), the release card's texts and the setup
// check rows.

#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/localrelease/LocalReleaseSection.h"

#include "app/github/GitHubAppConfig.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"

#include <algorithm>

// --- Code folders and Play rows --------------------------------------------------------------------

ReleaseSubmission LocalReleaseSection::submission(ReleasePlatform platform) const
{
    // The user's choice in this section goes first, then the target's stored value, then manual.
    // The Android rule below applies to whichever wins, so a testFlight value comes out as manual
    // there. Screen and release both ask here, which keeps the shown choice and the sent one the
    // same.
    std::optional<ReleaseSubmission> value;
    if (const auto chosen = m_submissions.constFind(platform); chosen != m_submissions.constEnd())
        value = *chosen;
    else if (const auto target = readyTarget(platform))
        value = target->releaseSubmission();
    const ReleaseSubmission result = value.value_or(ReleaseSubmission::manual);
    // Google Play has no TestFlight: a draft is the nearest.
    if (platform == ReleasePlatform::android && result == ReleaseSubmission::testFlight)
        return ReleaseSubmission::manual;
    return result;
}

// QT_TRANSLATE_NOOP only marks the label for translation, so it must still be translated where it
// is shown. The second value is the track's fixed name and is never translated. The list is built
// once and handed out by reference.
const QList<LocalReleaseSection::PlayTrack> &LocalReleaseSection::playTracks()
{
    static const QList<PlayTrack> tracks {
        {QT_TRANSLATE_NOOP("LocalReleaseSection", "Internal testing"), QStringLiteral("internal")},
        {QT_TRANSLATE_NOOP("LocalReleaseSection", "Closed testing"), QStringLiteral("alpha")},
        {QT_TRANSLATE_NOOP("LocalReleaseSection", "Open testing"), QStringLiteral("beta")},
        {QT_TRANSLATE_NOOP("LocalReleaseSection", "Production"), QStringLiteral("production")},
    };
    return tracks;
}

// The user's choice goes before the target's track, and "internal" is the fallback when no Android
// target is ready.
QString LocalReleaseSection::shownPlayTrack() const
{
    if (m_playTrack)
        return *m_playTrack;
    if (const auto target = readyTarget(ReleasePlatform::android))
        return target->playTrack();
    return QStringLiteral("internal");
}

// Reads the choice through submission(), so every value except automatic is described as a draft.
QString LocalReleaseSection::playUploadCaption() const
{
    return submission(ReleasePlatform::android) == ReleaseSubmission::automatic
        ? tr("Goes live on the track as soon as Google accepts it.")
        : tr("Uploaded as a draft. You press release in the Play Console.");
}

// Joins tag and status into one key that changes when either does: tag "v1.4" with status "queued"
// gives "v1.4:queued". A missing part becomes "-", so a source without both gives "-:-".
QString LocalReleaseSection::watchKey(const LocalReleaseSource &source)
{
    return source.lastTag().value_or(QStringLiteral("-")) + QLatin1Char(':')
        + source.lastRunStatus().value_or(QStringLiteral("-"));
}

QString LocalReleaseSection::folderLine(ReleasePlatform platform) const
{
    const auto found = source(platform);
    if (!found)
        return tr("No code folder chosen yet.");
    return found->repoFullName() + QStringLiteral(" \u00B7 ") + abbreviateHomePath(found->folderPath());
}

QString LocalReleaseSection::chooseFolderMessage(ReleasePlatform platform) const
{
    // Without a project the name is left empty.
    return tr("Choose the folder with the %1 code for %2")
        .arg(storeName(platform), m_project ? m_project->name() : QString());
}

// Opens no dialog itself: it clears what the last choice left behind, then asks for one through
// the signal. The current folder path goes along if the platform has one.
void LocalReleaseSection::beginChoosingFolder(ReleasePlatform platform)
{
    m_chooseProblem.reset();
    m_pendingPublish.reset();
    Q_EMIT changed();
    const auto found = source(platform);
    Q_EMIT folderChoiceRequested(
        platform, chooseFolderMessage(platform), found ? std::optional<QString>(found->folderPath()) : std::nullopt);
}

void LocalReleaseSection::stopReleasing(ReleasePlatform platform)
{
    const auto found = source(platform);
    // A busy platform keeps its source, because a release in progress still writes run fields to
    // it.
    if (!found || isBusy(platform))
        return;
    // The local shared pointer keeps the object alive while the context removes it. The release
    // target isn't touched here.
    m_context.remove(found.get());
    saveContext();
    Q_EMIT changed();
}

// --- Store block -------------------------------------------------------------------------------

QList<SetupCheck> LocalReleaseSection::checks(ReleasePlatform platform) const
{
    QList<SetupCheck> result;
    for (const SetupCheck &check : m_checks) {
        if (check.platform == platform)
            result.append(check);
    }
    return result;
}

// Found check rows go before the spinner, so a badge stays visible while a new check runs over old
// results. The spinner shows only when there are no rows yet, and with no rows and no check
// running the badge is empty.
LocalReleaseSection::Badge LocalReleaseSection::storeBadge(ReleasePlatform platform) const
{
    if (!source(platform))
        return {Badge::Kind::text, tr("Choose its code folder above"), Tint::tertiary};
    const QList<SetupCheck> own = checks(platform);
    if (!own.isEmpty()) {
        // Only the state problem counts. Five rows with two problems give "2 to fix", and rows
        // that are ok or handled leave the badge at "Ready".
        const auto count = std::count_if(own.cbegin(), own.cend(),
            [](const SetupCheck &check) { return check.state == SetupCheck::State::problem; });
        if (count == 0)
            return {Badge::Kind::pill, tr("Ready"), Tint::green};
        return {Badge::Kind::pill, tr("%1 to fix").arg(count), Tint::orange};
    }
    if (m_checking)
        return {Badge::Kind::spinner, {}, Tint::tertiary};
    return {};
}

// The conclusion matters only once the status is "completed". Any conclusion other than success or
// cancelled reads as "Failed", and an empty one as "Finished". A status that isn't listed, or none
// at all, reads as "Waiting for GitHub".
QString LocalReleaseSection::statusWord(const LocalReleaseSource &source)
{
    const QString status = source.lastRunStatus().value_or(QString());
    const QString conclusion = source.lastRunConclusion().value_or(QString());
    if (status == QStringLiteral("completed")) {
        if (conclusion == QStringLiteral("success"))
            return tr("Uploaded");
        if (conclusion == QStringLiteral("cancelled"))
            return tr("Cancelled");
        if (!conclusion.isEmpty())
            return tr("Failed");
        return tr("Finished");
    }
    if (status == QStringLiteral("in_progress"))
        return tr("Building");
    if (status == QStringLiteral("pushed"))
        return tr("Tag pushed");
    return tr("Waiting for GitHub");
}

// A run that has not failed, been cancelled or succeeded is blue, which covers waiting and
// building.
LocalReleaseSection::Tint LocalReleaseSection::statusTint(const LocalReleaseSource &source)
{
    if (source.didFail())
        return Tint::red;
    if (source.wasCancelled())
        return Tint::orange;
    if (source.didSucceed())
        return Tint::green;
    return Tint::blue;
}

LocalReleaseSection::RunLink LocalReleaseSection::runLink(const LocalReleaseSource &source)
{
    RunLink link;
    link.title = source.lastRunURL() ? tr("Open the run") : tr("Open Actions");
    if (source.lastRunURL()) {
        // Strict parsing plus the scheme and host tests reject a stored address that couldn't be
        // opened. The link then falls back to the Actions page below.
        const QUrl url(*source.lastRunURL(), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
            link.url = url;
    }
    // For the repository "owner/app" the path "owner/app/actions" is resolved against GitHub's web
    // base. With no run address and no repository name the link stays empty.
    if (!link.url && !source.repoFullName().isEmpty()) {
        const QUrl actions = GitHubAppConfig::webBase().resolved(QUrl(source.repoFullName() + QStringLiteral("/actions")));
        if (actions.isValid())
            link.url = actions;
    }
    return link;
}

// Takes the current time as a parameter, so the lines can be worked out for any moment without a
// real clock.
QStringList LocalReleaseSection::waitingNotes(const LocalReleaseSource &source, const QDateTime &now) const
{
    QStringList lines;
    // Whole minutes, rounded down: 119 seconds give 1 and no line, 150 seconds give 2 and "2 min
    // so far". Without a push time the value is 0.
    const qint64 minutes = source.lastTagPushedAt() ? source.lastTagPushedAt()->secsTo(now) / 60 : 0;
    // Retries are counted per run ID, so a source whose run isn't known yet has none.
    const int retries = source.lastRunID() ? m_noMachineRetries.value(*source.lastRunID(), 0) : 0;
    if (retries >= 1)
        lines.append(tr("GitHub had no free Mac last time, so the app asked it again. Nothing was built, so the build "
                        "number stays the same."));
    if (minutes >= 2) {
        // A known run ID means GitHub has the run and only its start is open. Without one, no
        // build has been found for the tag yet.
        lines.append(source.lastRunID()
                ? tr("Waiting for GitHub to start it, %1 min so far. It starts on its own.").arg(minutes)
                : tr("GitHub hasn't shown a build for this label yet, %1 min so far.").arg(minutes));
    }
    for (const QString &note : m_runNotes.value(source.id()))
        lines.append(tr("GitHub says: %1").arg(note));
    return lines;
}

// Limited to the time before the build starts: once the status is "in_progress" the notes no
// longer apply.
bool LocalReleaseSection::showsWaitingNotes(const LocalReleaseSource &source)
{
    return source.isRunInProgress() && source.lastRunStatus() != QStringLiteral("in_progress");
}

LocalReleaseSection::ReportView LocalReleaseSection::failureReportView(const ReleaseRunner::FailureReport &report)
{
    ReportView view;
    if (report.stepName)
        view.stoppedAt = tr("Stopped at: %1").arg(*report.stepName);
    // A run that got no machine has its own guidance. Otherwise the guidance is looked up from all
    // error lines joined together.
    if (report.noMachine)
        view.guidance = ReleaseRunner::Guidance::noMachine();
    else
        view.guidance = ReleaseRunner::guidance(report.errorLines.join(QLatin1Char('\n')));
    // Raw lines appear only when no guidance was found, and at most the first three of them; mid()
    // copes with a shorter list.
    if (!view.guidance)
        view.errorLines = report.errorLines.mid(0, 3).join(QLatin1Char('\n'));
    return view;
}

std::optional<ReleaseRunner::FailureReport> LocalReleaseSection::shownReport(const LocalReleaseSource &source) const
{
    // Reports are kept by source ID and can outlast the failure they describe, so one is shown
    // only while the source counts as failed.
    if (!source.didFail())
        return std::nullopt;
    const auto found = m_reports.constFind(source.id());
    if (found == m_reports.constEnd())
        return std::nullopt;
    return found->report;
}

// With current 41 and next 42, a platform in m_unsent is told that 41 goes again; the others are
// told that 42 goes out because the store may have 41. This mirrors the choice release() makes
// with its own check.
QString LocalReleaseSection::buildNumberNote(ReleasePlatform platform, qint64 current, qint64 next) const
{
    if (m_unsent.contains(platform))
        return tr("Nothing reached the store, so pressing Release sends build %1 again.").arg(current);
    return tr("Pressing Release again sends it as build %1, because the store may already have build %2.")
        .arg(next)
        .arg(current);
}

// Empty while a run is in progress, since the number to repeat is settled only after it ends.
std::optional<QString> LocalReleaseSection::shownBuildNumberNote(ReleasePlatform platform) const
{
    const auto found = source(platform);
    if (!found || found->isRunInProgress())
        return std::nullopt;
    const auto numbers = retryBuildNumbers(platform);
    if (!numbers)
        return std::nullopt;
    return buildNumberNote(platform, numbers->first, numbers->second);
}

std::optional<QString> LocalReleaseSection::progressLine(ReleasePlatform platform) const
{
    if (!m_running || !m_releasing.contains(platform))
        return std::nullopt;
    // New log lines are put in front, so the first one is the latest. Before any line arrives a
    // general text is shown.
    return m_log.isEmpty() ? tr("Sending to GitHub…") : m_log.first();
}

// Not offered while a release is running, even one for another store, because release() is then
// still setting run fields.
bool LocalReleaseSection::offersCancel(ReleasePlatform platform) const
{
    const auto found = source(platform);
    return found && found->isRunInProgress() && !m_running;
}

QString LocalReleaseSection::releaseButtonTitle(ReleasePlatform platform) const
{
    return isBusy(platform) ? tr("Releasing…") : tr("Release to %1").arg(storeName(platform));
}

// Together with showsProblemInCard this gives a problem one kind of place: under the stores in
// m_releasing, or in the card when that set is empty.
bool LocalReleaseSection::showsProblemUnder(ReleasePlatform platform) const
{
    return m_failure && m_releasing.contains(platform);
}

bool LocalReleaseSection::showsProblemInCard() const
{
    return m_failure && m_releasing.isEmpty();
}

void LocalReleaseSection::releaseKeepingMine()
{
    // Works only for a problem whose offered fix is keepMine, and not during a run. Other problems
    // are never repeated with the user's side preferred.
    if (m_running || !m_failure || m_failure->fix != LocalRelease::Problem::Fix::keepMine)
        return;
    // release() needs one platform as its argument, but it leaves a filled m_releasing alone. The
    // ios fallback applies only when the set is empty.
    const ReleasePlatform platform = m_releasing.isEmpty() ? ReleasePlatform::ios : *m_releasing.cbegin();
    // Set before the coroutine starts, as in confirmRelease, so a second press is turned away at
    // once.
    m_running = true;
    Q_EMIT changed();
    QCoro::connect(release(platform, true), this, [] {});
}

void LocalReleaseSection::connectGitHub()
{
    if (m_onConnectGitHub)
        m_onConnectGitHub();
}

// --- Release card ------------------------------------------------------------------------------

QString LocalReleaseSection::releaseExplanation() const
{
    QStringList tags = m_nextTags.values();
    // Sorted so that the example doesn't depend on the container's order and stays the same
    // between calls. Without tags the example is left out of the sentence.
    std::sort(tags.begin(), tags.end());
    const QString example = tags.isEmpty() ? QString() : tr(", like %1").arg(tags.first());
    return tr("Release sends this version of your app's code to GitHub and gives it a label made from the version and "
              "build number set in What's New")
        + example
        + tr(". That label starts your build steps on GitHub, which build the app and upload it straight to the store. "
             "Under each store you pick how far it goes: testers only, or sent for review. On the App Store you also "
             "tick which devices get the new version. The app is made on GitHub's computers, so when GitHub is busy or "
             "down a release can wait or stop even though nothing is wrong with your app.");
}

// A check needs at least one code folder and must not overlap with another check or a release,
// which ends with a refresh of its own.
bool LocalReleaseSection::canCheckSetup() const
{
    return !m_checking && !m_running && !sources().isEmpty();
}

void LocalReleaseSection::checkSetup()
{
    // The condition is tested here too, so a call made while the button should be disabled does
    // nothing.
    if (!canCheckSetup())
        return;
    QCoro::connect(refresh(), this, [] {});
}

// The first matching case wins: no folders, then a check in progress, then the number of problems,
// then the general text.
QString LocalReleaseSection::setupSummary() const
{
    if (sources().isEmpty())
        return tr("Choose the code folder for each store above.");
    // Until the first check has finished, an empty problem list says nothing about the setup, so
    // it must not lead to the text for a finished one.
    if (m_checking || !m_checkedOnce)
        return tr("Checking the setup…");
    const qsizetype count = problems().size();
    if (count == 1)
        return tr("Fix the one item above, then press Check setup.");
    if (count > 1)
        return tr("Fix the %1 items above, then press Check setup.").arg(count);
    return tr("Each store has its own Release button and its own progress. If one store's build stops, the other keeps "
              "going.");
}

bool LocalReleaseSection::setupSummaryWarns() const
{
    return !problems().isEmpty();
}

// --- Setup check rows --------------------------------------------------------------------------

LocalReleaseSection::CheckSymbol LocalReleaseSection::checkSymbol(const SetupCheck &check)
{
    // Advisory goes before the state: such a row gets the orange circle even if its state is ok.
    // Only a problem that isn't advisory reaches the triangle at the end.
    if (check.advisory)
        return {QStringLiteral("exclamationmark.circle.fill"), Tint::orange};
    switch (check.state) {
    case SetupCheck::State::ok:
        return {QStringLiteral("checkmark.circle.fill"), Tint::green};
    case SetupCheck::State::handled:
        return {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), Tint::blue};
    case SetupCheck::State::problem:
        break;
    }
    return {QStringLiteral("exclamationmark.triangle.fill"), Tint::orange};
}

// Gives the label for what performCheckAction does with the same row, so a new action needs a case
// in both.
std::optional<QString> LocalReleaseSection::checkButtonTitle(const SetupCheck &check) const
{
    if (check.action) {
        switch (*check.action) {
        case SetupCheck::Action::chooseFolder:
            return tr("Choose folder");
        case SetupCheck::Action::connectGitHub:
            return tr("Connect GitHub");
        case SetupCheck::Action::setUpWithGitHub:
            return tr("Add release workflow");
        case SetupCheck::Action::confirmPlayPermission:
            return tr("Mark as completed");
        case SetupCheck::Action::unlockKeyring:
            return KeyringDoubt::actionTitle(check.keyring.value_or(SecretStore::Status::locked));
        }
    }
    // The target is required because collectNeeds does nothing without one, and the button would
    // have no effect.
    if (!check.needs.isEmpty() && readyTarget(check.platform))
        return tr("Add it");
    return std::nullopt;
}

QString LocalReleaseSection::checkLinkTitle(const SetupCheck &check)
{
    return check.linkTitle.value_or(tr("Open"));
}

// Turns the row's needs into the same Blocked value that a blocked build start passes to
// setCollecting, so both ways lead to the same entry of missing values.
void LocalReleaseSection::collectNeeds(const std::shared_ptr<ReleaseTarget> &target, const SetupCheck &check)
{
    if (!target)
        return;
    setCollecting(ReleaseRunner::Blocked {target->id(), target->displayName(),
        target->isAndroid() ? ReleasePlatform::android : ReleasePlatform::ios, check.needs});
}

// --- Build settings ----------------------------------------------------------------------------

QStringList LocalReleaseSection::xcodeVersions() const
{
    QStringList versions {QStringLiteral("26.0"), QStringLiteral("27.0"), QStringLiteral("27.1")};
    // Adds the target's own version, so a value outside the fixed list can still be shown as
    // selected.
    if (const auto target = readyTarget(ReleasePlatform::ios); target && !target->xcodeVersion().isEmpty())
        versions.append(target->xcodeVersion());
    // The target's version is often one of the fixed ones. Sorting is by text, which puts the
    // three fixed values in number order.
    versions.removeDuplicates();
    std::sort(versions.begin(), versions.end());
    return versions;
}

void LocalReleaseSection::chooseXcodeVersion(const QString &version)
{
    const auto target = readyTarget(ReleasePlatform::ios);
    // Choosing the version already set saves nothing and starts no refresh. While the platform is
    // busy the version stays as it is.
    if (!target || isBusy(ReleasePlatform::ios) || target->xcodeVersion() == version)
        return;
    target->setXcodeVersion(version);
    saveContext();
    Q_EMIT changed();
    // The next detection sends the version to the repository.
    QCoro::connect(refresh(), this, [] {});
}
