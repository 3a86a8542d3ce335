#pragma once

#include "app/model/AppleDevice.h"
#include "app/model/RawValue.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

enum class TargetPlatform;

// Where a release from the code folder goes, the Ruby block that makes the folder's fastlane
// lane follow those choices, and the release-choice file the block reads on GitHub's runner.
namespace ReleaseSwitch {

using AppleDevice = ::AppleDevice;

enum class Choice {
    testers,
    review,
};

enum class AfterApproval {
    manual,
    automatic,
    phased,
};

enum class PlayRollout {
    everyone,
    half,
    fifth,
    tenth,
};

enum class State {
    installed,
    canInstall,
    unsupported,
};

QString title(Choice choice, bool googlePlay);
QString title(AfterApproval after);
QString title(PlayRollout rollout);
std::optional<double> share(PlayRollout rollout);
// The offered step nearest to a share read from elsewhere (ties go to the larger step).
PlayRollout nearest(std::optional<double> share);

struct ApplePick {
    AppleDevice device = AppleDevice::iphone;
    Choice choice = Choice::testers;
    AfterApproval afterApproval = AfterApproval::manual;
    std::optional<QString> version;
    std::optional<QString> build;
    QMap<QString, QString> releaseNotes; // App Store language code to What's New

    bool operator==(const ApplePick &) const = default;

    QString explanation() const;
    bool goesLiveOnApproval() const;
    // The device object of the release-choice file.
    QJsonObject fields() const;
};

QString playSummary(Choice choice, std::optional<double> share);
QList<AppleDevice> appleDevices(const QList<TargetPlatform> &platforms);

// The release-choice file ".github/vandrel-release.json"; nothing when there is nothing to choose.
QString choiceFilePath();
QJsonObject playFields(Choice choice, std::optional<double> share);
std::optional<QString> choiceJSON(const QList<ApplePick> &picks, std::optional<Choice> play, std::optional<double> share,
    const QMap<QString, QString> &playNotes);

// The release lane of a platform's workflow in "fastlane/Fastfile".
struct Lane {
    QString fastfile; // path of the Fastfile
    qsizetype bodyStart = 0;
    qsizetype bodyEnd = 0;
    QString text; // the whole Fastfile

    QString body() const { return text.mid(bodyStart, bodyEnd - bodyStart); }
};

std::optional<Lane> readLane(const QString &workflow, const QString &folder, bool android);
std::optional<QString> uploadAction(const QString &body, bool android);
// Settings of the parameter table that the lane sets with a value the switch cannot wrap.
QStringList unwrappableSettings(const QString &body, bool android);
State state(const QString &workflow, const QString &folder, bool android);
// Writes or refreshes the switch; throws `BrevanoError` and leaves the Fastfile as it was when
// the lane cannot be switched or the file cannot be written.
void install(const QString &workflow, const QString &folder, bool android);
QString placeBlock(const QString &fastfile);
const QString &blockText();

} // namespace ReleaseSwitch

// Cuts a text to at most `width` UTF-16 code units at a blank, so no word is cut in half. When the
// whole words that fit fill less than half the width (a first word longer than the width, or a
// text without blanks such as Japanese or Chinese), the cut falls after the last whole character
// that fits instead, so a character is never split.
QString clipAtWord(const QString &text, qsizetype width);

template <> std::optional<ReleaseSwitch::Choice> fromRaw<ReleaseSwitch::Choice>(QStringView text);
template <> std::optional<ReleaseSwitch::AfterApproval> fromRaw<ReleaseSwitch::AfterApproval>(QStringView text);
template <> std::optional<ReleaseSwitch::PlayRollout> fromRaw<ReleaseSwitch::PlayRollout>(QStringView text);
template <> const QList<ReleaseSwitch::Choice> &allCases<ReleaseSwitch::Choice>();
template <> const QList<ReleaseSwitch::AfterApproval> &allCases<ReleaseSwitch::AfterApproval>();
template <> const QList<ReleaseSwitch::PlayRollout> &allCases<ReleaseSwitch::PlayRollout>();
QString rawValue(ReleaseSwitch::Choice value);
QString rawValue(ReleaseSwitch::AfterApproval value);
QString rawValue(ReleaseSwitch::PlayRollout value);
