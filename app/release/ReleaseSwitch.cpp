// The release switch: the Ruby block at the top of the Fastfile, the rewritten release lane, and
// the release-choice file the block reads.
#include "app/release/ReleaseSwitch.h"
#include "app/release/ReleaseText.h"

#include "app/core/BrevanoError.h"
#include "app/core/FolderFile.h"
#include "app/release/ReleaseDestination.h"
#include "app/release/TextReplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

QString tr(const char *text)
{
    // The context name is fixed here because free functions have no class to supply one. The
    // lookup happens on each call, so a text follows whichever translator is installed at that
    // moment.
    return QCoreApplication::translate("ReleaseSwitch", text);
}


QRegularExpression icu(const QString &pattern)
{
    // With this option \s and \b go by Unicode properties instead of ASCII alone. The patterns in
    // this code are built here so they agree on what counts as a blank or a word edge.
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// One argument of the upload call that the switch takes over. The call text stops right after its
// last opening piece, so the value and a closing parenthesis complete it: track: "beta" becomes
// track: vandrel_choice("track", "beta").
struct Parameter {
    QString key;
    QString call; // written up to the value
    // Ruby source, used as the value when the lane doesn't name the key at all.
    QString fallback;
};

// The call text serves twice: install writes it, and both install and unwrappableSettings take its
// presence in a lane as proof that the key is already wrapped. Changing a call string therefore
// makes lanes wrapped with the former string look unwrapped. The order here is the order in which
// absent settings are added to the upload call.
const QList<Parameter> &parameters(bool android)
{
    static const QList<Parameter> play{
        {QStringLiteral("track"), QStringLiteral("vandrel_choice(\"track\", "), QStringLiteral("\"production\"")},
        {QStringLiteral("release_status"), QStringLiteral("vandrel_choice(\"release_status\", "), QStringLiteral("\"completed\"")},
        {QStringLiteral("rollout"), QStringLiteral("vandrel_choice(\"rollout\", "), QStringLiteral("nil")},
        {QStringLiteral("skip_upload_changelogs"), QStringLiteral("vandrel_skip_changelogs("), QStringLiteral("false")},
        {QStringLiteral("metadata_path"), QStringLiteral("vandrel_play_notes_path("), QStringLiteral("\"./fastlane/metadata/android\"")},
    };
    static const QList<Parameter> apple{
        {QStringLiteral("submit_for_review"), QStringLiteral("vandrel_choice(\"submit_for_review\", "), QStringLiteral("false")},
        {QStringLiteral("automatic_release"), QStringLiteral("vandrel_choice(\"automatic_release\", "), QStringLiteral("false")},
        {QStringLiteral("phased_release"), QStringLiteral("vandrel_choice(\"phased_release\", "), QStringLiteral("false")},
        {QStringLiteral("release_notes"), QStringLiteral("vandrel_choice(\"release_notes\", "), QStringLiteral("nil")},
    };
    return android ? play : apple;
}

QRegularExpression wrappable(const QString &key)
{
    // Group 1 is the key with its colon and spacing, group 2 the value, so a replacement can put a
    // call around the value and leave the rest as typed. The lookbehind keeps a longer name that
    // merely ends in the key from matching. A value that starts with a lowercase name, such as
    // options[:track], doesn't match unless it is true, false or nil.
    return icu(QStringLiteral("(?<![A-Za-z_])(") + key + QStringLiteral("\\s*:\\s*)(\"[^\"\\n]*\"|'[^'\\n]*'|true|false|nil|[A-Z_][A-Z0-9_]*|[0-9.]+)"));
}

// The key given as an argument in any form ("key:" or ":key =>").
QRegularExpression present(const QString &key)
{
    // The (?!:) keeps a Ruby scope operator "::" after the name from counting as an argument.
    return icu(QStringLiteral("(?<![A-Za-z_:])") + key + QStringLiteral("\\s*:(?!:)|(?<![A-Za-z_]):") + key + QStringLiteral("\\s*=>"));
}

const QRegularExpression &readonlyTrue()
{
    // Group 1 keeps the spelling of the key. Once the value reads vandrel_readonly(true) the
    // pattern no longer matches, so replacing twice changes nothing more, and a remaining match
    // tells laneRewritten that the lane isn't done.
    static const QRegularExpression pattern = icu(QStringLiteral("(?<![A-Za-z_])(readonly\\s*:\\s*)true\\b"));
    return pattern;
}

// These must equal the opening of the first line and the whole last line of blockText, since
// placeBlock cuts from one to the other and state looks for the first. The end marker doesn't
// contain the begin marker, because "# " is followed by "End" there, so a search for the beginning
// can't land on the end.
const QString beginMarker = QStringLiteral("# Brevano release switch");
const QString endMarker = QStringLiteral("# End of Brevano release switch");
// A block under this heading is also removed by placeBlock, but state doesn't count it as
// installed, so a lane with only this block can be offered the install again.
const QString olderBeginMarker = QStringLiteral("# VandrelStore release switch");
const QString olderEndMarker = QStringLiteral("# End of VandrelStore release switch");

} // namespace

namespace ReleaseSwitch {

QString title(Choice choice, bool googlePlay)
{
    if (choice == Choice::review)
        return tr("Send for review");
    return googlePlay ? tr("Testers only") : tr("TestFlight only");
}

QString title(AfterApproval after)
{
    // There is no default case, so a compiler that checks switches can point out an enumerator
    // added later. The return after the switch is reached only by a value outside the enumerators.
    switch (after) {
    case AfterApproval::manual:
        return tr("I release it");
    case AfterApproval::automatic:
        return tr("Right away");
    case AfterApproval::phased:
        return tr("Slowly over 7 days");
    }
    return {};
}

QString title(PlayRollout rollout)
{
    switch (rollout) {
    case PlayRollout::everyone:
        return tr("Everyone");
    case PlayRollout::half:
        return tr("50% first");
    case PlayRollout::fifth:
        return tr("20% first");
    case PlayRollout::tenth:
        return tr("10% first");
    }
    return {};
}

// No value means no staged share, which playFields writes as a full release; nearest turns it back
// into everyone.
std::optional<double> share(PlayRollout rollout)
{
    switch (rollout) {
    case PlayRollout::everyone:
        return std::nullopt;
    case PlayRollout::half:
        return 0.5;
    case PlayRollout::fifth:
        return 0.2;
    case PlayRollout::tenth:
        return 0.1;
    }
    return std::nullopt;
}

// Maps any share to the closest step offered. For 0.3 the distances are 0.7 to everyone, 0.2 to
// half, 0.1 to fifth and 0.2 to tenth, so fifth wins. Zero and negative shares end at tenth.
PlayRollout nearest(std::optional<double> value)
{
    // Written as a negated "less than" so that NaN, which compares false with everything, also
    // lands on everyone along with 1.0 and above.
    if (!value || !(*value < 1.0))
        return PlayRollout::everyone;
    const std::pair<double, PlayRollout> steps[] = {
        {1.0, PlayRollout::everyone}, {0.5, PlayRollout::half}, {0.2, PlayRollout::fifth}, {0.1, PlayRollout::tenth}};
    PlayRollout best = PlayRollout::everyone;
    double distance = std::abs(*value - 1.0);
    for (const auto &[step, rollout] : steps) {
        // The strict comparison leaves a tie with the earlier, larger step: 0.75 is 0.25 from both
        // 1.0 and 0.5 and stays with everyone.
        if (std::abs(*value - step) < distance) {
            distance = std::abs(*value - step);
            best = rollout;
        }
    }
    return best;
}

QString ApplePick::explanation() const
{
    if (choice == Choice::testers)
        return tr("Uploaded to TestFlight for your testers. Nothing is sent for review.");
    switch (afterApproval) {
    case AfterApproval::manual:
        return tr("Sent to Apple for review. Once approved it waits for you to release it.");
    case AfterApproval::automatic:
        return tr("Sent to Apple for review and live for everyone as soon as it's approved.");
    case AfterApproval::phased:
        return tr("Sent to Apple for review. Once approved it reaches more people each day over 7 days.");
    }
    return {};
}

bool ApplePick::goesLiveOnApproval() const
{
    // The choice is tested first because afterApproval may still hold a setting from before the
    // pick was set to testers, and it has no effect there.
    return choice == Choice::review && (afterApproval == AfterApproval::automatic || afterApproval == AfterApproval::phased);
}

// Builds one entry of apple_devices. The three switches are written even when false, because the
// Ruby block goes by whether a key exists: a missing one would let a value from further down the
// chain win. Review with phased gives true, true, true; review with manual gives true, false,
// false; testers gives false for all three whatever afterApproval holds.
QJsonObject ApplePick::fields() const
{
    QJsonObject object;
    object.insert(QStringLiteral("device"), rawValue(device));
    object.insert(QStringLiteral("submit_for_review"), choice == Choice::review);
    object.insert(QStringLiteral("automatic_release"), goesLiveOnApproval());
    object.insert(QStringLiteral("phased_release"), choice == Choice::review && afterApproval == AfterApproval::phased);
    // An empty version or build is left out, and the block then adds no MARKETING_VERSION or
    // CURRENT_PROJECT_VERSION setting for this device.
    if (version && !version->isEmpty())
        object.insert(QStringLiteral("version"), *version);
    if (build && !build->isEmpty())
        object.insert(QStringLiteral("build"), *build);
    // Without this key the device's entry has no say on the notes, so vandrel_choice goes on to
    // the top level of the file and then to the lane's own value.
    if (!releaseNotes.isEmpty()) {
        QJsonObject notes;
        for (auto it = releaseNotes.cbegin(); it != releaseNotes.cend(); ++it)
            notes.insert(it.key(), it.value());
        object.insert(QStringLiteral("release_notes"), notes);
    }
    return object;
}

QString playSummary(Choice choice, std::optional<double> value)
{
    if (choice == Choice::testers)
        return tr("Builds the app and releases it to your internal testers on the Play Store. It does not reach the public store.");
    // The same test for a staged release as in playFields, so the text and the file agree. The
    // percentage is rounded before the cast because a share such as 0.29 times 100 comes out just
    // under 29 and would be cut to 28.
    if (value && *value < 1.0)
        return tr("Builds the app and sends it to Google for review. Once approved it goes live on the Play Store for %1% of people first.")
            .arg(static_cast<int>(std::round(*value * 100.0)));
    return tr("Builds the app and sends it to Google for review. Once approved it goes live on the Play Store for everyone.");
}

QList<AppleDevice> appleDevices(const QList<TargetPlatform> &platforms)
{
    // The leading :: is needed: inside this namespace the plain name would find this function
    // itself.
    return ::appleDevices(platforms);
}

QString choiceFilePath()
{
    // Relative to the project folder. The Ruby function vandrel_file in blockText spells out the
    // same path, so the two have to change together.
    return QStringLiteral(".github/vandrel-release.json");
}

// Review with 0.2 gives production, inProgress and 0.2. Review without a share, or with 1.0, gives
// production, completed and null. Testers give internal, completed and null even when a share is
// passed.
QJsonObject playFields(Choice choice, std::optional<double> value)
{
    QJsonObject object;
    const bool staged = choice == Choice::review && value && *value < 1.0;
    object.insert(QStringLiteral("track"), choice == Choice::testers ? QStringLiteral("internal") : QStringLiteral("production"));
    object.insert(QStringLiteral("release_status"), staged ? QStringLiteral("inProgress") : QStringLiteral("completed"));
    // The null is written on purpose instead of leaving the key out: the Ruby side finds the key
    // and returns nil, which overrides a rollout written in the lane.
    object.insert(QStringLiteral("rollout"), staged ? QJsonValue(*value) : QJsonValue(QJsonValue::Null));
    return object;
}

namespace {

// Whether every key and text of the value holds whole characters: Qt writes a lone surrogate as
// the escape of its code unit, and the Fastfile's JSON reader refuses that along with the file.
bool wholeCharacters(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().isValidUtf16();
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) { return wholeCharacters(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Keys are checked as well as values, since the language codes of the release notes become
        // keys of nested objects.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.key().isValidUtf16() || !wholeCharacters(it.value()))
                return false;
        }
    }
    // Numbers, booleans and null hold no text, and an array or object gets here only after its
    // contents passed.
    return true;
}

} // namespace

// Gives the text of the release-choice file, or nothing when no store was picked, when a review
// share isn't a finite number, or when a text holds broken characters. A caller must treat the
// empty result as "don't write a file", since a file the Ruby side can't parse counts there as no
// file at all.
std::optional<QString> choiceJSON(const QList<ApplePick> &picks, std::optional<Choice> play, std::optional<double> value,
    const QMap<QString, QString> &playNotes)
{
    if (picks.isEmpty() && !play)
        return std::nullopt;
    // JSON has no number for such a share: Qt would write null, which reads as a full release.
    if (play == Choice::review && value && !std::isfinite(*value))
        return std::nullopt;
    QJsonObject object;
    if (play) {
        // This assignment replaces the whole object, so it has to come before the Apple fields are
        // added.
        object = playFields(*play, value);
        if (!playNotes.isEmpty()) {
            QJsonObject notes;
            for (auto it = playNotes.cbegin(); it != playNotes.cend(); ++it)
                notes.insert(it.key(), it.value());
            object.insert(QStringLiteral("play_release_notes"), notes);
        }
    }
    if (!picks.isEmpty()) {
        // The first pick is repeated at the top level for code that runs outside
        // vandrel_each_device, where no device is set and vandrel_choice reads only the top level.
        // Device, version and build are dropped there because they belong to one device. The
        // remaining names don't occur among the Play fields, so neither store overwrites the
        // other.
        QJsonObject first = picks.front().fields();
        first.remove(QStringLiteral("device"));
        first.remove(QStringLiteral("version"));
        first.remove(QStringLiteral("build"));
        for (auto it = first.begin(); it != first.end(); ++it)
            object.insert(it.key(), it.value());
        // The Ruby block walks this list in order and builds once per entry, and an entry's own
        // keys win over the top level.
        QJsonArray devices;
        for (const ApplePick &pick : picks)
            devices.append(pick.fields());
        object.insert(QStringLiteral("apple_devices"), devices);
    }
    // Checked once on the finished object, which covers the Play notes, the top level and each
    // device entry together.
    if (!wholeCharacters(object))
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// The Ruby source placed at the top of the Fastfile. It must begin with beginMarker, end with
// endMarker and a newline, and define vandrel_readonly, as placeBlock and state search for these.
// The function names must also match the calls in parameters and those that install writes into
// the lane.
const QString &blockText()
{
    // A setting is looked up in the current device's entry, then at the top level of the file,
    // then in the Fastfile's own value. The test is key? and not truth, so false and null count as
    // answers: an entry with automatic_release false wins over a top-level true. Around each
    // device the environment is saved and put back in ensure, so one device's GYM_XCARGS or
    // MATCH_FORCE doesn't reach the next. A signing problem leads to one more yield; a second
    // failure goes to the outer rescue and is reported after the last device.
    static const QString text = QStringLiteral(R"RUBY(# Brevano release switch: Brevano writes .github/vandrel-release.json with each
# release, saying which Apple devices get a build, with which version,
# build and What's New, and how far each store goes. A setting the file
# doesn't name keeps the value written in this Fastfile, and with no file
# every lane runs exactly as written.
require "json"
require "fileutils"
require "tmpdir"

VANDREL_DEVICES = {
  "iphone" => { "deliver" => "ios", "match" => "ios", "destination" => "generic/platform=iOS", "suffix" => "" },
  "mac" => { "deliver" => "osx", "match" => "macos", "destination" => "generic/platform=macOS", "suffix" => " macos" },
  "tv" => { "deliver" => "appletvos", "match" => "tvos", "destination" => "generic/platform=tvOS", "suffix" => " tvos" },
  "vision" => { "deliver" => "xros", "match" => "ios", "destination" => "generic/platform=visionOS", "suffix" => "" }
}.freeze
$vandrel_device = nil
$vandrel_fresh_signing = false

def vandrel_file
  roots = [ENV["GITHUB_WORKSPACE"], (File.expand_path("..", __dir__) if __dir__), Dir.pwd, File.expand_path("..", Dir.pwd)]
  path = roots.compact.map { |root| File.join(root, ".github/vandrel-release.json") }.find { |p| File.exist?(p) }
  path ? JSON.parse(File.read(path)) : {}
rescue StandardError
  {}
end

def vandrel_choice(key, fallback)
  [$vandrel_device, vandrel_file].compact.each { |data| return data[key] if data.key?(key) }
  fallback
end

# match's readonly, except while a device is retried with fresh Apple
# permission files.
def vandrel_readonly(value)
  $vandrel_fresh_signing ? false : value
end

# True when a device stopped because its Apple permission files are
# missing, or were made before the app gained a capability like iCloud.
def vandrel_signing_problem?(error, since)
  text = error.message.to_s
  log = Dir.glob(File.expand_path("~/Library/Logs/gym/*.log")).max_by { |file| File.mtime(file) }
  text += File.read(log).lines.last(300).join if log && File.mtime(log) >= since
  text.match?(/enabled `readonly`|No code signing identity|No matching provisioning profiles|doesn't (support|match|include) the|requires a provisioning profile|No profiles? for/i)
rescue StandardError
  false
end

# The Play Store release's What's New, by Play language, or nil.
def vandrel_play_notes
  notes = vandrel_file["play_release_notes"]
  notes.is_a?(Hash) && !notes.empty? ? notes : nil
end

# supply reads What's New from <language>/changelogs/default.txt. With
# notes in the file, it gets a folder holding those and nothing else.
def vandrel_play_notes_path(fallback)
  notes = vandrel_play_notes
  return fallback unless notes
  root = File.join(Dir.tmpdir, "brevano-play-notes")
  FileUtils.rm_rf(root)
  notes.each do |language, text|
    folder = File.join(root, language, "changelogs")
    FileUtils.mkdir_p(folder)
    File.write(File.join(folder, "default.txt"), text)
  end
  root
end

def vandrel_skip_changelogs(fallback)
  vandrel_play_notes ? false : fallback
end

def vandrel_profile_suffix
  ($vandrel_device && VANDREL_DEVICES.dig($vandrel_device["device"], "suffix")) || ""
end

# Runs the block once for each Apple device the file ticks, with fastlane
# pointed at that device. One device failing doesn't stop the others.
def vandrel_each_device
  list = Array(vandrel_file["apple_devices"]).select { |entry| VANDREL_DEVICES.key?(entry["device"]) }
  return yield if list.empty?
  keys = %w(DELIVER_PLATFORM MATCH_PLATFORM GYM_DESTINATION GYM_XCARGS MATCH_ADDITIONAL_CERT_TYPES MATCH_FORCE IPA_OUTPUT_PATH)
  failed = []
  list.each do |entry|
    info = VANDREL_DEVICES[entry["device"]]
    saved = keys.to_h { |key| [key, ENV[key]] }
    begin
      $vandrel_device = entry
      ENV["DELIVER_PLATFORM"] = info["deliver"]
      ENV["MATCH_PLATFORM"] = info["match"]
      ENV["GYM_DESTINATION"] = info["destination"]
      ENV["MATCH_ADDITIONAL_CERT_TYPES"] = "mac_installer_distribution" if entry["device"] == "mac"
      # A device with its own version or build is built with them.
      numbers = { "MARKETING_VERSION" => entry["version"], "CURRENT_PROJECT_VERSION" => entry["build"] }
        .reject { |_, value| value.to_s.strip.empty? }.map { |key, value| "#{key}=#{value}" }
      ENV["GYM_XCARGS"] = [ENV["GYM_XCARGS"], *numbers].reject { |arg| arg.to_s.strip.empty? }.join(" ") unless numbers.empty?
      ENV.delete("IPA_OUTPUT_PATH")
      Fastlane::Actions.lane_context.delete(Fastlane::Actions::SharedValues::IPA_OUTPUT_PATH)
      Fastlane::Actions.lane_context.delete(Fastlane::Actions::SharedValues::PKG_OUTPUT_PATH)
      UI.header("Brevano: #{entry["device"]}")
      started = Time.now
      begin
        yield
      rescue StandardError => e
        raise unless vandrel_signing_problem?(e, started)
        UI.important("Brevano: #{entry["device"]} needs fresh Apple permission files. Making them and trying again.")
        $vandrel_fresh_signing = true
        ENV["MATCH_FORCE"] = "true"
        yield
      end
    rescue StandardError => e
      UI.error("#{entry["device"]} failed: #{e.message}")
      failed << "#{entry["device"]}: #{e.message}"
    ensure
      $vandrel_device = nil
      $vandrel_fresh_signing = false
      saved.each { |key, value| value.nil? ? ENV.delete(key) : ENV[key] = value }
    end
  end
  UI.user_error!("Not every device went up. #{failed.join(" | ")}") unless failed.empty?
end
# End of Brevano release switch
)RUBY");
    return text;
}

// Finds the lane the workflow runs and marks its body inside the Fastfile text. The body starts
// right after "do", so its first character is normally the newline of the lane line, and it runs
// through the lane's own "end" when that is found. install depends on both edges. Nothing is
// returned when either file can't be read or the lane can't be found.
std::optional<Lane> readLane(const QString &workflow, const QString &folder, bool android)
{
    const QDir root(folder);
    const std::optional<QString> workflowText
        = ReleaseText::readUtf8File(folder, QStringLiteral(".github/workflows/") + workflow, ReleaseText::maxWorkflowBytes);
    if (!workflowText)
        return std::nullopt;
    const ReleasePlatform platform = android ? ReleasePlatform::android : ReleasePlatform::ios;
    const std::optional<QString> lane = ReleaseDestination::workflowLane(ReleaseDestination::withoutComments(*workflowText), platform);
    if (!lane)
        return std::nullopt;
    Lane result;
    result.fastfile = root.filePath(QStringLiteral("fastlane/Fastfile"));
    const std::optional<QString> text = ReleaseText::readUtf8File(folder, result.fastfile, ReleaseText::maxFastfileBytes);
    if (!text)
        return std::nullopt;
    result.text = *text;
    const QString platformLine = QStringLiteral("platform :") + (android ? QStringLiteral("android") : QStringLiteral("ios")) + QStringLiteral(" do");
    const qsizetype platformAt = result.text.indexOf(platformLine);
    // Searching from the platform line matters when both platforms have a lane of the same name,
    // such as release. Without a platform line the whole file is searched.
    const qsizetype from = platformAt >= 0 ? platformAt + platformLine.size() : 0;
    const QString laneLine = QStringLiteral("lane :") + *lane + QStringLiteral(" do");
    const qsizetype laneAt = result.text.indexOf(laneLine, from);
    if (laneAt < 0)
        return std::nullopt;
    result.bodyStart = laneAt + laneLine.size();
    // The next lane or platform line is the outer limit of the body. Its leading newline is left
    // outside, because the match starts there.
    static const QRegularExpression next = icu(QStringLiteral("\\n[ \\t]*(private_)?lane :|\\nplatform :"));
    const QRegularExpressionMatch nextMatch = next.match(result.text, result.bodyStart);
    result.bodyEnd = nextMatch.hasMatch() ? nextMatch.capturedStart(0) : result.text.size();
    // The lane ends at its own "end" (indented like the lane line), so blocks after the last
    // lane, such as after_all or error, never become part of it.
    const qsizetype lineStart = result.text.lastIndexOf(u'\n', laneAt) + 1;
    // For "  lane :release do" this is the two blanks before "lane".
    const QString indent = result.text.mid(lineStart, laneAt - lineStart);
    // When other text stands before "lane", as in private_lane, there is no indent to compare
    // with, and the outer limit found above remains the end of the body.
    if (indent.trimmed().isEmpty()) {
        // The indent must be followed directly by "end", so with two blanks the deeper "    end"
        // of an inner block doesn't match. The lookahead leaves the newline after "end" out of the
        // body.
        const QRegularExpression ownEnd = icu(QStringLiteral("\\n") + QRegularExpression::escape(indent) + QStringLiteral("end[ \\t]*(?=\\n|$)"));
        const QRegularExpressionMatch endMatch = ownEnd.match(result.text, result.bodyStart);
        // Only ever moves the end forward in the text, never past the next lane.
        if (endMatch.hasMatch() && endMatch.capturedEnd(0) < result.bodyEnd)
            result.bodyEnd = endMatch.capturedEnd(0);
    }
    return result;
}

// The opening parenthesis is part of the search because install adds settings right behind it. A
// call written without parentheses gives no result, and the lane counts as unsupported.
std::optional<QString> uploadAction(const QString &body, bool android)
{
    const QString full = android ? QStringLiteral("upload_to_play_store") : QStringLiteral("upload_to_app_store");
    const QString shortName = android ? QStringLiteral("supply") : QStringLiteral("deliver");
    if (body.contains(full + u'('))
        return full;
    if (body.contains(shortName + u'('))
        return shortName;
    return std::nullopt;
}

// Lists the keys the lane sets in a form that can't be wrapped. It deletes each wrappable use from
// a copy and looks for the key in what is left: track: "beta" disappears and is fine, while track:
// options[:track] or :track => "beta" stays and is reported. One wrappable use doesn't excuse
// another that isn't.
QStringList unwrappableSettings(const QString &body, bool android)
{
    QStringList keys;
    for (const Parameter &parameter : parameters(android)) {
        if (body.contains(parameter.call))
            continue;
        // Every place that names the key must be one the switch can wrap.
        QString rest = TextReplace::replaceAll(body, wrappable(parameter.key), QString());
        if (present(parameter.key).match(rest).hasMatch())
            keys << parameter.key;
    }
    return keys;
}

namespace {

// Recognises a lane that already carries the calls install writes. A lane with only some of them
// fails the test and can be completed by another install.
bool laneRewritten(const Lane &lane, bool android)
{
    const QString body = lane.body();
    if (android && body.contains(QStringLiteral("vandrel_choice(\"rollout\"")) && body.contains(QStringLiteral("vandrel_play_notes_path("))
        && body.contains(QStringLiteral("vandrel_skip_changelogs(")))
        return true;
    // GYM_XCARGS is looked for in the whole file and not in the body, because it stands in the
    // Ruby block, which is outside the lane.
    return body.contains(QStringLiteral("vandrel_each_device")) && body.contains(QStringLiteral("vandrel_choice(\"phased_release\""))
        && body.contains(QStringLiteral("vandrel_choice(\"release_notes\"")) && !readonlyTrue().match(body).hasMatch()
        && lane.text.contains(QStringLiteral("GYM_XCARGS"));
}

} // namespace

State state(const QString &workflow, const QString &folder, bool android)
{
    const std::optional<Lane> lane = readLane(workflow, folder, android);
    if (!lane)
        return State::unsupported;
    const QString body = lane->body();
    // The lane and the block are checked separately: a rewritten lane without the current heading
    // or without vandrel_readonly isn't installed. It goes on to the checks below and may come out
    // as canInstall, in which case install replaces the block and keeps the wrapped settings.
    if (body.contains(QStringLiteral("vandrel_choice(")) && laneRewritten(*lane, android) && lane->text.contains(QStringLiteral("def vandrel_readonly"))
        && lane->text.contains(beginMarker))
        return State::installed;
    // A setting the switch cannot take over would end up twice in the call, and Ruby keeps
    // the lane's own value: the switch would say it works when it does not.
    if (!unwrappableSettings(body, android).isEmpty())
        return State::unsupported;
    return uploadAction(body, android) ? State::canInstall : State::unsupported;
}

// Works on copies and writes the file as the last step, so an error thrown on the way leaves the
// Fastfile as it was. The lane is rewritten first, then joined back into the file, then the
// profile names are changed and the block is placed on top. Running it again on its own result
// doesn't wrap a setting twice.
void install(const QString &workflow, const QString &folder, bool android)
{
    const std::optional<Lane> read = readLane(workflow, folder, android);
    if (!read) {
        // A Fastfile that is a link out of the folder, a pipe or a device says so.
        for (const auto &[path, limit] : {std::pair(QStringLiteral(".github/workflows/") + workflow, ReleaseText::maxWorkflowBytes),
                 std::pair(QStringLiteral("fastlane/Fastfile"), ReleaseText::maxFastfileBytes)}) {
            // Read only for the error it may throw; the content is dropped. Missing and unreadable
            // files go on to the general message below, the other kinds are passed to the caller.
            try {
                FolderFile::read(folder, path, limit);
            } catch (const FolderFile::Error &error) {
                if (error.kind() != FolderFile::Error::Kind::missing && error.kind() != FolderFile::Error::Kind::unreadable)
                    throw;
            }
        }
        throw BrevanoError(tr("The release lane of %1 couldn't be read from fastlane/Fastfile.").arg(workflow));
    }
    const std::optional<QString> action = uploadAction(read->body(), android);
    if (!action)
        throw BrevanoError(tr("The release lane of %1 doesn't upload the app, so Brevano can't switch it.").arg(workflow));
    QString lane = read->body();
    const QStringList unwrappable = unwrappableSettings(lane, android);
    if (!unwrappable.isEmpty())
        throw BrevanoError(tr("The release lane sets %1 in a way Brevano can't switch. Write it as a plain value in fastlane/Fastfile.")
                               .arg(unwrappable.join(QStringLiteral(", "))));

    QStringList missing;
    for (const Parameter &parameter : parameters(android)) {
        // Without this check a second run would add the key again: the wrapped value starts with a
        // lowercase name, so wrappable doesn't match it and the key would count as missing.
        if (lane.contains(parameter.call))
            continue;
        const QRegularExpression pattern = wrappable(parameter.key);
        // Each plain use in the lane is wrapped, and the value written there becomes the fallback
        // for releases whose file doesn't name the key.
        if (pattern.match(lane).hasMatch())
            lane = TextReplace::replaceAll(lane, pattern, QStringLiteral("$1") + parameter.call + QStringLiteral("$2)"));
        else
            missing << parameter.key + QStringLiteral(": ") + parameter.call + parameter.fallback + QStringLiteral("),");
    }
    // The added lines end in a comma so they can stand in front of arguments already in the call.
    // If the call had none, Ruby accepts the trailing comma before the closing parenthesis.
    if (!missing.isEmpty()) {
        const qsizetype call = lane.indexOf(*action + u'(');
        if (call >= 0) {
            const QString separator = QStringLiteral("\n      ");
            // The 1 steps over the parenthesis: upload_to_app_store has 19 characters, so the
            // lines go in 20 past the start of the call.
            lane.insert(call + action->size() + 1, separator + missing.join(separator));
        }
    }
    if (!android) {
        // Done even when the lane already has vandrel_each_device. The wrapped value stays true
        // except during the retry with fresh signing, where match has to be allowed to create
        // files.
        lane = TextReplace::replaceAll(lane, readonlyTrue(), QStringLiteral("$1vandrel_readonly(true)"));
        // Puts the whole lane body inside the per-device block. The check keeps a second run from
        // nesting one block in another, which would repeat the device loop for each device.
        if (!lane.contains(QStringLiteral("vandrel_each_device"))) {
            const qsizetype firstNewline = lane.indexOf(u'\n');
            static const QRegularExpression endLine = icu(QStringLiteral("\\n[ \\t]*end[ \\t]*(?=\\n|$)"));
            // The last "end" line in the body is the lane's own, given the way readLane cuts it.
            // The lookahead doesn't consume the newline, so "end" lines that follow each other
            // directly are each found.
            qsizetype lastEnd = -1;
            QRegularExpressionMatchIterator it = endLine.globalMatch(lane);
            while (it.hasNext())
                lastEnd = it.next().capturedStart(0);
            if (firstNewline >= 0 && lastEnd >= 0 && lastEnd >= firstNewline) {
                // The later position is filled first, since inserting at the front would shift
                // lastEnd. A body of "build" and "end" becomes the do line, "build", the new "end"
                // and the lane's "end". In an empty lane both positions are the same, and this
                // order still puts the do line before its "end".
                lane.insert(lastEnd, QStringLiteral("\n    end"));
                lane.insert(firstNewline, QStringLiteral("\n    vandrel_each_device do"));
            }
        }
    }
    // bodyStart and bodyEnd count in the text as it was read, so the lane has to be joined in
    // before anything else in the file changes length.
    QString text = read->text.left(read->bodyStart) + lane + read->text.mid(read->bodyEnd);
    if (!android) {
        // Matches profile names in double quotes, where Ruby fills in #{...}. For tv the suffix
        // adds " tvos", for iphone nothing. The inner lookahead refuses a name that already has
        // the suffix, so it isn't added twice. The replacement covers the whole file, since such
        // names may stand outside the lane.
        static const QRegularExpression profile = icu(QStringLiteral(
            "\"(match (?:AppStore|AdHoc|Development|InHouse|Direct|Developer ID) (?:(?!#\\{vandrel_profile_suffix\\})[^\"\\n])*)\""));
        text = TextReplace::replaceAll(text, profile, QStringLiteral("\"$1#{vandrel_profile_suffix}\""));
    }
    text = placeBlock(text);

    // Only ever the Fastfile inside the folder: never through a link that leads out of it. A failed
    // write says "Couldn't write fastlane/Fastfile." with its cause (a full disk, a folder that
    // can't be written).
    FolderFile::write(folder, read->fastfile, text.toUtf8());
}

// Takes out an existing block under either heading and puts the current one at the very top. Text
// that stood above an old block ends up below the new one.
QString placeBlock(const QString &fastfile)
{
    QString text = fastfile;
    const std::pair<QString, QString> pairs[] = {{beginMarker, endMarker}, {olderBeginMarker, olderEndMarker}};
    for (const auto &[begin, end] : pairs) {
        const qsizetype start = text.indexOf(begin);
        if (start < 0)
            continue;
        qsizetype stop = -1;
        // The newline belongs to the search, so the cut takes the complete last line of the block.
        const qsizetype endAt = text.indexOf(end + u'\n', start);
        if (endAt >= 0) {
            stop = endAt + end.size() + 1;
        } else {
            // For a block without an end marker the cut goes through the end of the function that
            // closes with "  fallback" and "end". If that isn't found either, its extent is
            // unknown and the text stays in place.
            const QString functionEnd = QStringLiteral("\n  fallback\nend\n");
            const qsizetype fallbackAt = text.indexOf(functionEnd, start);
            if (fallbackAt >= 0)
                stop = fallbackAt + functionEnd.size();
        }
        if (stop < 0)
            continue;
        text.remove(start, stop - start);
        // Drops the blank line that the return below puts after the block; otherwise each new
        // placement would leave one more at the top.
        while (text.startsWith(u'\n'))
            text.remove(0, 1);
    }
    return blockText() + u'\n' + text;
}

} // namespace ReleaseSwitch

// Shortens a text to at most width UTF-16 units, if possible at a blank, without adding an
// ellipsis. With a width of 10, "Fixed a crash" gives "Fixed a": the next word would make 13, and
// 7 units are at least half of the width.
QString clipAtWord(const QString &text, qsizetype width)
{
    if (text.size() <= width)
        return text;
    // Splitting at single blanks keeps empty pieces, so double blanks between words survive the
    // joining.
    const QStringList words = text.split(u' ');
    QString line;
    for (const QString &word : words) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        if (candidate.size() > width)
            break;
        line = candidate;
    }
    // Texts with few blanks (Japanese, Chinese, a version number before a long line) would keep
    // only a stub of whole words; they are cut between characters instead.
    if (line.size() * 2 >= width)
        return line;
    // The last whole character within the width: never half a surrogate pair, nor a letter
    // without its accents or an emoji without its modifiers.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(width);
    // The finder gives -1 when there is no earlier boundary, hence the lower limit of 0. A first
    // character that is longer than the width leaves an empty text.
    const qsizetype cut = graphemes.isAtBoundary() ? width : std::max<qsizetype>(graphemes.toPreviousBoundary(), 0);
    return text.left(cut);
}

// The reverse of rawValue, found by comparing with each listed case. The comparison is exact,
// including upper and lower case, and unknown text gives no value instead of a default. A new
// enumerator must be added to allCases as well, or its text can't be read back.
template <> std::optional<ReleaseSwitch::Choice> fromRaw<ReleaseSwitch::Choice>(QStringView text)
{
    for (const auto value : allCases<ReleaseSwitch::Choice>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

template <> std::optional<ReleaseSwitch::AfterApproval> fromRaw<ReleaseSwitch::AfterApproval>(QStringView text)
{
    for (const auto value : allCases<ReleaseSwitch::AfterApproval>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

template <> std::optional<ReleaseSwitch::PlayRollout> fromRaw<ReleaseSwitch::PlayRollout>(QStringView text)
{
    for (const auto value : allCases<ReleaseSwitch::PlayRollout>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

template <> const QList<ReleaseSwitch::Choice> &allCases<ReleaseSwitch::Choice>()
{
    // A local static is built on first use and lives until the program ends, so the returned
    // reference stays valid.
    static const QList<ReleaseSwitch::Choice> cases{ReleaseSwitch::Choice::testers, ReleaseSwitch::Choice::review};
    return cases;
}

template <> const QList<ReleaseSwitch::AfterApproval> &allCases<ReleaseSwitch::AfterApproval>()
{
    static const QList<ReleaseSwitch::AfterApproval> cases{
        ReleaseSwitch::AfterApproval::manual, ReleaseSwitch::AfterApproval::automatic, ReleaseSwitch::AfterApproval::phased};
    return cases;
}

template <> const QList<ReleaseSwitch::PlayRollout> &allCases<ReleaseSwitch::PlayRollout>()
{
    static const QList<ReleaseSwitch::PlayRollout> cases{
        ReleaseSwitch::PlayRollout::everyone, ReleaseSwitch::PlayRollout::half, ReleaseSwitch::PlayRollout::fifth, ReleaseSwitch::PlayRollout::tenth};
    return cases;
}

// A fixed identifier and not a text for display: title is translated, this isn't. Changing a
// string here means text written with the former one is no longer recognised by fromRaw.
QString rawValue(ReleaseSwitch::Choice value)
{
    return value == ReleaseSwitch::Choice::review ? QStringLiteral("review") : QStringLiteral("testers");
}

QString rawValue(ReleaseSwitch::AfterApproval value)
{
    switch (value) {
    case ReleaseSwitch::AfterApproval::manual:
        return QStringLiteral("manual");
    case ReleaseSwitch::AfterApproval::automatic:
        return QStringLiteral("automatic");
    case ReleaseSwitch::AfterApproval::phased:
        return QStringLiteral("phased");
    }
    return {};
}

QString rawValue(ReleaseSwitch::PlayRollout value)
{
    switch (value) {
    case ReleaseSwitch::PlayRollout::everyone:
        return QStringLiteral("everyone");
    case ReleaseSwitch::PlayRollout::half:
        return QStringLiteral("half");
    case ReleaseSwitch::PlayRollout::fifth:
        return QStringLiteral("fifth");
    case ReleaseSwitch::PlayRollout::tenth:
        return QStringLiteral("tenth");
    }
    return {};
}
