// The release choices kept in the user defaults (devices, how far a build goes, Play track and
// rollout), the sentences shown from them, and what a release carries into the code folder: the
// device list and numbers of an App Store run and the release-choice file.

#include "app/ui/localrelease/LocalReleaseSection.h"

#include "app/ai/Characters.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/release/PlayReleaseNotes.h"
#include "app/release/ReleaseText.h"

#include <algorithm>

namespace {

// Keeps each release choice under its own user-defaults key and reads it back with a fallback, so
// a missing or unknown value still gives a usable choice. Setters write the default first and then
// call raiseChoiceVersion(). On the reading side, tickedDevices() filters the project's Apple
// devices, applePicks() adds numbers and notes to their stored picks, and destinationSummary(),
// deviceNumbers() and saveReleaseChoices() work from those picks. saveReleaseChoices() checks the
// numbers before it touches the folder, and hands back the choice file's path and text without
// writing it.
QString projectKeyPart(const Project &project)
{
    return project.id().toString(QUuid::WithoutBraces).toUpper();
}

// Anything but Android becomes ios. The word is part of a stored key, so changing it would orphan
// the choices already saved.
QString platformWord(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? QStringLiteral("android") : QStringLiteral("ios");
}

// A stored raw value, or `fallback` when none or an unknown one is stored.
template <typename Value>
Value storedValue(const UserDefaults &defaults, const QString &key, Value fallback)
{
    // Two misses lead to the fallback: no string under the key, or a string that fromRaw() doesn't
    // know. The stored string is left as it is.
    if (const std::optional<QString> stored = defaults.stringValue(key)) {
        if (const std::optional<Value> known = fromRaw<Value>(*stored))
            return *known;
    }
    return fallback;
}

} // namespace

// For Android the key reads "releaseChoice.", the upper-case project id, then ".android". Without
// a project the id part is empty, which gives "releaseChoice..android".
QString LocalReleaseSection::choiceKey(ReleasePlatform platform) const
{
    return QStringLiteral("releaseChoice.") + (m_project ? projectKeyPart(*m_project) : QString()) + QLatin1Char('.')
        + platformWord(platform);
}

// The suffixes on, choice and after give a device three separate entries, so unticking it keeps
// its other two choices for when it is ticked again.
QString LocalReleaseSection::deviceKey(AppleDevice device, const QString &suffix) const
{
    return QStringLiteral("releaseDevice.") + (m_project ? projectKeyPart(*m_project) : QString()) + QLatin1Char('.')
        + rawValue(device) + QLatin1Char('.') + suffix;
}

QString LocalReleaseSection::rolloutKey() const
{
    return QStringLiteral("releaseRollout.") + (m_project ? projectKeyPart(*m_project) : QString());
}

QList<AppleDevice> LocalReleaseSection::projectAppleDevices() const
{
    return m_project ? ReleaseSwitch::appleDevices(m_project->platforms()) : QList<AppleDevice>();
}

// Without a known stored value the answer is testers, so a build goes to review only when that was
// chosen.
ReleaseSwitch::Choice LocalReleaseSection::storeChoice(ReleasePlatform platform) const
{
    return storedValue(*m_services.defaults, choiceKey(platform), ReleaseSwitch::Choice::testers);
}

bool LocalReleaseSection::isDeviceOn(AppleDevice device) const
{
    // A stored false is an answer too: the test is whether a value exists, so a first device the
    // user unticked stays off instead of falling to the default below.
    if (const auto stored = m_services.defaults->boolValue(deviceKey(device, QStringLiteral("on"))))
        return *stored;
    // On first use only the project's first Apple device is ticked.
    const QList<AppleDevice> devices = projectAppleDevices();
    // first() must not be called on an empty list, so a project without Apple devices is ruled out
    // before it.
    return !devices.isEmpty() && devices.first() == device;
}

// Fills only what the user defaults hold. Version, build and release notes stay unset here, and
// applePicks() adds them from the release.
ReleaseSwitch::ApplePick LocalReleaseSection::storedPick(AppleDevice device) const
{
    ReleaseSwitch::ApplePick pick;
    pick.device = device;
    pick.choice = storedValue(*m_services.defaults, deviceKey(device, QStringLiteral("choice")), ReleaseSwitch::Choice::testers);
    pick.afterApproval = storedValue(
        *m_services.defaults, deviceKey(device, QStringLiteral("after")), ReleaseSwitch::AfterApproval::manual);
    return pick;
}

void LocalReleaseSection::setDeviceValue(const QJsonValue &value, AppleDevice device, const QString &suffix)
{
    // Written before the choice version is raised, so whatever reads again because of the raise
    // finds the new value.
    m_services.defaults->setValue(deviceKey(device, suffix), value);
    raiseChoiceVersion();
}

void LocalReleaseSection::setDeviceOn(AppleDevice device, bool on)
{
    setDeviceValue(on, device, QStringLiteral("on"));
}

void LocalReleaseSection::setDeviceChoice(AppleDevice device, ReleaseSwitch::Choice choice)
{
    setDeviceValue(rawValue(choice), device, QStringLiteral("choice"));
}

void LocalReleaseSection::setDeviceAfterApproval(AppleDevice device, ReleaseSwitch::AfterApproval after)
{
    setDeviceValue(rawValue(after), device, QStringLiteral("after"));
}

void LocalReleaseSection::setPlayChoice(ReleaseSwitch::Choice choice)
{
    m_services.defaults->setValue(choiceKey(ReleasePlatform::android), rawValue(choice));
    raiseChoiceVersion();
}

void LocalReleaseSection::setPlayRollout(ReleaseSwitch::PlayRollout rollout)
{
    m_services.defaults->setValue(rolloutKey(), rawValue(rollout));
    raiseChoiceVersion();
}

// Three sources in order: the user's stored rollout, then the one the last refresh read from the
// workflow, then everyone. Before a refresh has filled m_destinations, an unstored rollout is
// therefore everyone.
ReleaseSwitch::PlayRollout LocalReleaseSection::playRollout() const
{
    if (const auto stored = m_services.defaults->stringValue(rolloutKey())) {
        if (const auto known = fromRaw<ReleaseSwitch::PlayRollout>(*stored))
            return *known;
    }
    const auto destination = m_destinations.constFind(ReleasePlatform::android);
    if (destination == m_destinations.constEnd() || !destination->rollout)
        return ReleaseSwitch::PlayRollout::everyone;
    return ReleaseSwitch::nearest(destination->rollout);
}

QList<ReleaseSwitch::ApplePick> LocalReleaseSection::applePicks() const
{
    QList<ReleaseSwitch::ApplePick> picks;
    for (const AppleDevice device : tickedDevices()) {
        ReleaseSwitch::ApplePick pick = storedPick(device);
        if (m_release) {
            const auto plan = m_release->appleDevicePlan(device);
            // Version and build are set together, and only for a device with a version of its own.
            // Otherwise both stay unset, and deviceNumbers() leaves the device out.
            if (plan && plan->version) {
                // Trimmed as the shared numbers are: a pasted line break would break the build line.
                pick.version = plan->version->trimmed();
                pick.build = m_release->deviceBuildNumber(device).trimmed();
            }
        }
        pick.releaseNotes = appleReleaseNotes(device);
        picks.append(pick);
    }
    return picks;
}

QMap<QString, QString> LocalReleaseSection::appleReleaseNotes(AppleDevice device) const
{
    QMap<QString, QString> notes;
    if (!m_project || !m_release)
        return notes;
    const auto plan = m_release->appleDevicePlan(device);
    // A device's own What's New replaces the shared texts as a whole, not locale by locale.
    const LocaleTexts texts = plan && plan->whatsNew ? *plan->whatsNew : m_release->whatsNewText(PlatformFamily::apple);
    // A locale without an entry takes the default locale's text, but one with a blank entry is
    // left out. With locales en and de, default en and only en filled in, both get the English
    // text; if de holds just spaces, only en is returned.
    for (const LocaleCode &locale : m_project->locales()) {
        // Bounded as the editor counts, so a text pasted far past its counter can't swell the
        // release-choice file.
        const QString text = Characters::prefix(
            (texts.contains(locale) ? texts.value(locale) : texts.value(m_project->defaultLocale())).trimmed(),
            ReleaseText::whatsNewCharacters);
        if (!text.isEmpty())
            notes.insert(locale.rawValue, text);
    }
    return notes;
}

// Builds one line from two questions: is there a build number, and does the device have its own
// What's New, share it with the iPhone, or neither. Its own What's New is tested first, so it wins
// over sharing.
QString LocalReleaseSection::deviceVersionLine(AppleDevice device) const
{
    if (!m_release)
        return {};
    const auto plan = m_release->appleDevicePlan(device);
    const QString version
        = (plan && plan->version ? *plan->version : m_release->storeVersion(PlatformFamily::apple)).trimmed();
    const QString build = m_release->deviceBuildNumber(device).trimmed();
    const bool ownWhatsNew = plan && plan->whatsNew;
    // The iPhone can't follow itself. For the others it is enough that the project has an iPhone,
    // ticked or not.
    const bool followsIPhone = device != AppleDevice::iphone && projectAppleDevices().contains(AppleDevice::iphone);
    // Without this case the sentence would read "Version 2.1, build , with its own What's New".
    if (build.isEmpty()) {
        if (ownWhatsNew)
            return tr("Version %1, with its own What's New. Change them in What's New.").arg(version);
        if (followsIPhone)
            return tr("Version %1 and the same What's New as iPhone and iPad. Give it its own in What's New.").arg(version);
        return tr("Version %1. Change them in What's New.").arg(version);
    }
    if (ownWhatsNew)
        return tr("Version %1, build %2, with its own What's New. Change them in What's New.").arg(version, build);
    if (followsIPhone)
        return tr("Version %1, build %2 and the same What's New as iPhone and iPad. Give it its own in What's New.")
            .arg(version, build);
    return tr("Version %1, build %2. Change them in What's New.").arg(version, build);
}

// Gives the text to show and whether the release goes live. With the release switch both come from
// the saved choices, otherwise from what the last refresh read in the workflow. No value means
// there is nothing to tell yet.
std::optional<std::pair<QString, bool>> LocalReleaseSection::destinationSummary(ReleasePlatform platform) const
{
    if (usesReleaseSwitch(platform)) {
        if (platform == ReleasePlatform::android) {
            const ReleaseSwitch::Choice choice = storeChoice(ReleasePlatform::android);
            return std::pair {ReleaseSwitch::playSummary(choice, ReleaseSwitch::share(playRollout())),
                choice == ReleaseSwitch::Choice::review};
        }
        const QList<ReleaseSwitch::ApplePick> picks = applePicks();
        // No ticked device means no destination to describe; showsTickNotice() covers that case.
        if (picks.isEmpty())
            return std::nullopt;
        QStringList lines;
        bool live = false;
        for (const ReleaseSwitch::ApplePick &pick : picks) {
            lines.append(title(pick.device) + QStringLiteral(": ") + pick.explanation());
            // One device that goes live is enough. With one pick for testers and one that goes
            // live on approval, the text has two lines and the flag is true.
            live = live || pick.goesLiveOnApproval();
        }
        return std::pair {lines.join(QLatin1Char('\n')), live};
    }
    const auto destination = m_destinations.constFind(platform);
    if (destination == m_destinations.constEnd())
        return std::nullopt;
    // A workflow whose outcome couldn't be told counts as going live, so the uncertain case is
    // presented as the more serious one.
    return std::pair {destination->summary, destination->goesLive.value_or(true)};
}

// Ticks matter only when iOS has a folder and is released through the switch or a ready target, so
// the notice stays away otherwise.
bool LocalReleaseSection::showsTickNotice() const
{
    return platformsWithFolder().contains(ReleasePlatform::ios)
        && (usesReleaseSwitch(ReleasePlatform::ios) || readyTarget(ReleasePlatform::ios)) && tickedDevices().isEmpty();
}

bool LocalReleaseSection::isBusy(ReleasePlatform platform) const
{
    // Entries in m_releasing count only while m_running is set. Outside that, the source's own
    // record of a run decides.
    if (m_running && m_releasing.contains(platform))
        return true;
    const auto found = source(platform);
    return found && found->isRunInProgress();
}

QList<AppleDevice> LocalReleaseSection::tickedDevices() const
{
    QList<AppleDevice> devices;
    // The order is the project's, not the order of ticking, and a device stored as on that the
    // project no longer has is left out.
    for (const AppleDevice device : projectAppleDevices()) {
        if (isDeviceOn(device))
            devices.append(device);
    }
    return devices;
}

// Holds only devices with their own version, so the map is empty when all of them use the shared
// numbers.
QMap<AppleDevice, std::pair<QString, QString>> LocalReleaseSection::deviceNumbers() const
{
    QMap<AppleDevice, std::pair<QString, QString>> numbers;
    for (const ReleaseSwitch::ApplePick &pick : applePicks()) {
        if (pick.version || pick.build)
            numbers.insert(pick.device, {pick.version.value_or(QString()), pick.build.value_or(QString())});
    }
    return numbers;
}

QMap<QString, QString> LocalReleaseSection::playReleaseNotes() const
{
    if (!m_project || !m_release)
        return {};
    return PlayReleaseNotes::notes(*m_project, *m_release);
}

// Returns the files the release has to carry, or an empty list when choiceJSON() has nothing to
// write. A refused number or a failed install is thrown as a LocalRelease::Problem.
QList<LocalRelease::ReleaseFile> LocalReleaseSection::saveReleaseChoices(
    const QList<std::shared_ptr<LocalReleaseSource>> &releaseSources, const QString &folder)
{
    // The release switch hands each device's version and build to a shell on the build machine:
    // all of them are checked before anything in the folder changes.
    const bool apple = std::any_of(releaseSources.cbegin(), releaseSources.cend(),
        [](const auto &found) { return platformOf(*found) != ReleasePlatform::android; });
    // An Android-only release skips the Apple picks, so a bad number on an Apple device can't stop
    // it.
    for (const ReleaseSwitch::ApplePick &pick : apple ? applePicks() : QList<ReleaseSwitch::ApplePick>()) {
        if (pick.version && !pick.version->isEmpty()) {
            if (auto problem = LocalRelease::unsafeVersion(*pick.version, tr("%1 version").arg(title(pick.device))))
                throw *problem;
        }
        if (pick.build && !pick.build->isEmpty()) {
            if (auto problem = LocalRelease::unsafeBuild(*pick.build, tr("%1 build number").arg(title(pick.device))))
                throw *problem;
        }
    }

    // Both stay empty for a platform that isn't in this release or whose switch can't be used, so
    // the file speaks only for the platforms that read it.
    QList<ReleaseSwitch::ApplePick> picks;
    std::optional<ReleaseSwitch::Choice> play;
    for (const auto &found : releaseSources) {
        const ReleasePlatform platform = platformOf(*found);
        const auto state = m_switches.constFind(platform);
        if (state == m_switches.constEnd()
            || (*state != ReleaseSwitch::State::installed && *state != ReleaseSwitch::State::canInstall))
            continue;
        if (*state == ReleaseSwitch::State::canInstall && m_workflowFiles.contains(platform)) {
            try {
                ReleaseSwitch::install(m_workflowFiles.value(platform), folder, platform == ReleasePlatform::android);
            } catch (const std::exception &error) {
                throw LocalRelease::Problem(tr("Your choice couldn't be saved"),
                    tr("The fastlane file in your code folder couldn't be changed, so nothing was released.")
                        + QLatin1Char(' ') + UserFacing::report(error, UserFacing::Activity::file));
            }
            // Recorded at once instead of at the next refresh, so a second release doesn't install
            // the switch again.
            m_switches.insert(platform, ReleaseSwitch::State::installed);
            Q_EMIT changed();
        }
        if (platform == ReleasePlatform::android)
            play = storeChoice(ReleasePlatform::android);
        else
            picks = applePicks();
    }
    const std::optional<double> share = ReleaseSwitch::share(playRollout());
    const QMap<QString, QString> notes = play ? playReleaseNotes() : QMap<QString, QString>();
    const std::optional<QString> json = ReleaseSwitch::choiceJSON(picks, play, share, notes);
    if (!json)
        return {};
    return {LocalRelease::ReleaseFile {ReleaseSwitch::choiceFilePath(), *json}};
}
