// Reading where a build goes from the upload actions and options the build files use.
#include "app/release/ReleaseDestination.h"
#include "app/release/ReleaseText.h"

#include "app/release/TextReplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ReleaseDestination", text);
}



int percent(double share)
{
    // Rounded because the product can fall just short: 0.29 times 100 comes out slightly under 29
    // in binary, and the cast alone would give 28.
    return static_cast<int>(std::round(share * 100.0));
}

} // namespace

QString ReleaseDestination::lineWithoutComment(const QString &line)
{
    const qsizetype hash = line.indexOf(u'#');
    if (hash < 0)
        return line;
    // An odd number of double quotes before the first # means it sits inside a string, so the line
    // is kept whole. In `track: "beta" # note` two quotes come before it and the note is cut; in
    // `name: "Build #5"` there is one and nothing is cut.
    const qsizetype quotes = QStringView(line).left(hash).count(u'"');
    return quotes % 2 == 0 ? line.left(hash) : line;
}

QString ReleaseDestination::withoutComments(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = lineWithoutComment(line);
    return lines.join(u'\n');
}

std::optional<QString> ReleaseDestination::workflowLane(const QString &text, ReleasePlatform platform)
{
    // The platform word may stand between the command and the lane name or be left out, and either
    // way the lane is what gets captured. The first match in the text decides, so comments must be
    // stripped beforehand or a disabled command could win.
    const QRegularExpression pattern(QStringLiteral("fastlane\\s+(?:") + ReleaseText::platformWord(platform) + QStringLiteral("\\s+)?([a-z_][a-z0-9_]*)"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> ReleaseDestination::laneBody(const QString &lane, ReleasePlatform platform, const QString &fastfile)
{
    QString text = fastfile;
    const QString platformLine = QStringLiteral("platform :") + ReleaseText::platformWord(platform) + QStringLiteral(" do");
    const qsizetype platformAt = text.indexOf(platformLine);
    // Dropping everything up to the platform heading keeps a lane of the same name in an earlier
    // platform block from being found. Without such a heading the whole file is searched.
    if (platformAt >= 0)
        text = text.mid(platformAt + platformLine.size());
    const QString laneLine = QStringLiteral("lane :") + lane + QStringLiteral(" do");
    const qsizetype laneAt = text.indexOf(laneLine);
    if (laneAt < 0)
        return std::nullopt;
    const qsizetype start = laneAt + laneLine.size();
    static const QRegularExpression next(QStringLiteral("\\n\\s*(private_)?lane :|\\nplatform :"), QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = next.match(text, start);
    // The body runs to the next lane or platform heading, or to the end of the text for the last
    // lane. The match position counts from the start of the text, not from the search offset, so
    // it can be used as it is.
    const qsizetype end = match.hasMatch() ? match.capturedStart(0) : text.size();
    return text.mid(start, end - start);
}

std::optional<QString> ReleaseDestination::optionValue(const QStringList &names, const QString &text)
{
    // The order of the names sets the priority, not their place in the text. For one name the
    // first occurrence wins.
    for (const QString &name : names) {
        // The look-behind stops `status` from matching inside `release_status`. Both `track:
        // "beta"` and `track => 'beta'` give beta; the value ends at the first character that is
        // not a letter, digit, underscore or dot, so 0.25 stays in one piece.
        const QRegularExpression pattern(QStringLiteral("(?<![a-z_])") + QRegularExpression::escape(name)
                + QStringLiteral("\\s*(?::|=>)\\s*[\"']?([A-Za-z0-9_.]+)"),
            QRegularExpression::UseUnicodePropertiesOption);
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

std::optional<bool> ReleaseDestination::optionFlag(const QString &name, const QString &text)
{
    const std::optional<QString> value = optionValue({name}, text);
    if (!value)
        return std::nullopt;
    // A present option with a value other than true, such as yes or 1, reads as false; only a
    // missing option gives no answer.
    return value->compare(u"true", Qt::CaseInsensitive) == 0;
}

bool ReleaseDestination::mentionsAny(const QStringList &words, const QString &text)
{
    for (const QString &word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

ReleaseDestination ReleaseDestination::unclear(const QString &workflowFile)
{
    return {tr("The build files don't say clearly where the build goes. Open %1 in your code folder and check before you release.").arg(workflowFile),
        std::nullopt, std::nullopt};
}

ReleaseDestination ReleaseDestination::apple(const QString &text, const QString &workflowFile)
{
    const bool submit = optionFlag(QStringLiteral("submit_for_review"), text) == true;
    const bool automatic = optionFlag(QStringLiteral("automatic_release"), text) == true;
    const bool phased = optionFlag(QStringLiteral("phased_release"), text) == true;
    const bool skipBinary = optionFlag(QStringLiteral("skip_binary_upload"), text) == true;
    // The bracket or space after the short action names keeps longer words that begin the same way
    // from counting. An upload that skips the binary does not count as delivering a build.
    const bool uploadsBinary
        = mentionsAny({QStringLiteral("upload_to_app_store"), QStringLiteral("deliver("), QStringLiteral("deliver ")}, text) && !skipBinary;
    const bool testFlight = mentionsAny(
        {QStringLiteral("upload_to_testflight"), QStringLiteral("pilot("), QStringLiteral("pilot "), QStringLiteral("upload-testflight-build")}, text);
    // The checks run from the furthest reaching outcome down, and the first that fits is the
    // answer. Phased matters only together with submit and automatic: submit with phased alone
    // still ends in the sentence about waiting for a manual release.
    if (submit && automatic && phased)
        return {tr("Builds the app, sends it to Apple for review, and starts releasing it to everyone, a little more each day, as soon as Apple approves it."),
            true, std::nullopt};
    if (submit && automatic)
        return {tr("Builds the app, sends it to Apple for review, and makes it live for everyone as soon as Apple approves it."), true, std::nullopt};
    if (submit)
        return {tr("Builds the app and sends it to Apple for review. Once approved, it waits for you to release it in App Store Connect."), false,
            std::nullopt};
    // Tested before the plain upload, so build files that name both actions are described as going
    // to TestFlight.
    if (testFlight)
        return {tr("Builds the app and uploads it to TestFlight for your testers. It does not go to the App Store."), false, std::nullopt};
    if (uploadsBinary)
        return {tr("Builds the app and uploads it to App Store Connect. Nothing is sent for review until you do it there."), false, std::nullopt};
    return unclear(workflowFile);
}

ReleaseDestination ReleaseDestination::play(const QString &text, const QString &workflowFile)
{
    if (!mentionsAny({QStringLiteral("upload_to_play_store"), QStringLiteral("supply("), QStringLiteral("supply "), QStringLiteral("upload-google-play")}, text))
        return unclear(workflowFile);
    // An upload that names no track is taken as going to production, the widest audience.
    const QString track = optionValue({QStringLiteral("track")}, text).value_or(QStringLiteral("production"));
    const std::optional<QString> statusText = optionValue({QStringLiteral("release_status"), QStringLiteral("status")}, text);
    const std::optional<QString> status = statusText ? std::optional(statusText->toLower()) : std::nullopt;
    std::optional<double> rollout;
    if (const std::optional<QString> value = optionValue({QStringLiteral("rollout"), QStringLiteral("userFraction"), QStringLiteral("user_fraction")}, text)) {
        bool ok = false;
        const double number = value->toDouble(&ok);
        // Text such as nan or inf also parses as a number, so the finite check keeps it out of the
        // comparison and the percentage.
        if (ok && std::isfinite(number))
            rollout = number;
    }
    QString audience;
    if (track == u"internal")
        audience = tr("your internal testers");
    else if (track == u"alpha")
        audience = tr("your closed testing group");
    else if (track == u"beta")
        audience = tr("your open testing group");
    else if (track == u"production")
        audience = tr("everyone on the Play Store");
    else
        audience = tr("the %1 testing track").arg(track);

    // Draft comes before the track check, because a draft on production reaches nobody yet and
    // must not be reported as live.
    if (status == QStringLiteral("draft"))
        return {tr("Builds the app and uploads it as a draft for %1. Nothing goes out until you release it in the Play Console.").arg(audience), false,
            std::nullopt};
    if (track != u"production")
        return {tr("Builds the app and releases it to %1. It does not reach the public store.").arg(audience), false, std::nullopt};
    const QString everyone = tr("Builds the app and releases it to everyone on the Play Store as soon as Google accepts it.");
    if (!rollout || *rollout >= 1.0)
        return {everyone, true, std::nullopt};
    // A share counts only while the release is in progress or has no stated status. A rollout of
    // 0.2 with status completed is described as going to everyone; with inProgress, lowercased
    // above, it is described as 20%.
    if (status && *status != u"inprogress")
        return {everyone, true, std::nullopt};
    return {tr("Builds the app and releases it on the Play Store to %1% of people. You widen it to everyone from the Play Console.").arg(percent(*rollout)), true,
        rollout};
}

ReleaseDestination ReleaseDestination::read(const QString &workflowFile, const QString &folder, ReleasePlatform platform)
{
    const std::optional<QString> workflow
        = ReleaseText::readUtf8File(folder, QStringLiteral(".github/workflows/") + workflowFile, ReleaseText::maxWorkflowBytes);
    if (!workflow)
        return unclear(workflowFile);
    QString text = withoutComments(*workflow);
    // A missing lane, Fastfile or lane body is not an error: the workflow text is then judged
    // alone.
    if (const std::optional<QString> lane = workflowLane(text, platform)) {
        if (const std::optional<QString> fastfile = ReleaseText::readUtf8File(folder, QStringLiteral("fastlane/Fastfile"), ReleaseText::maxFastfileBytes)) {
            // Appended after the workflow text, so when both set the same option name, the
            // workflow's value is found first and wins.
            if (const std::optional<QString> body = laneBody(*lane, platform, withoutComments(*fastfile)))
                text += u'\n' + *body;
        }
    }
    // Replaces the wrapping call with its second argument. Left in place, optionValue would stop
    // at the opening bracket and return the function's name instead of the value.
    static const QRegularExpression choice(QStringLiteral("vandrel_choice\\(\"[^\"]*\",\\s*([^)]*)\\)"), QRegularExpression::UseUnicodePropertiesOption);
    text = TextReplace::replaceAll(text, choice, QStringLiteral("$1"));
    return platform == ReleasePlatform::android ? play(text, workflowFile) : apple(text, workflowFile);
}
