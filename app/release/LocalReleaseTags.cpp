// Release tags, the workflows a pushed tag starts, and the commit message: text work only.
#include "app/release/LocalRelease.h"
#include "app/core/Background.h"
#include "app/release/ReleaseText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <limits>

namespace LocalRelease {

namespace {

// Blanks, tabs and other spaces, but not line feeds (a carriage return of a CRLF file goes too).
QString trimBlanks(const QString &text)
{
    // Both ends stop at a line feed, so one at the edge of the text stays. The callers here pass
    // single lines, where the visible effect is losing blanks and the carriage return that
    // splitting a CRLF file at line feeds leaves behind.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] != u'\n' && text[start].isSpace())
        ++start;
    while (end > start && text[end - 1] != u'\n' && text[end - 1].isSpace())
        --end;
    return text.mid(start, end - start);
}

// Counts leading spaces only. A tab ends the count, which fits YAML, where tabs may not indent.
int indentation(const QString &line)
{
    int count = 0;
    while (count < line.size() && line[count] == u' ')
        ++count;
    return count;
}

QString withoutQuotes(QString text)
{
    while (!text.isEmpty() && (text.front() == u'"' || text.front() == u'\''))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u'"' || text.back() == u'\''))
        text.chop(1);
    return text;
}


QString otherPlatformWord(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? QStringLiteral("ios") : QStringLiteral("android");
}


// Stricter than toLongLong alone, which also takes surrounding blanks: an optional sign, then
// ASCII digits and nothing else. A value beyond 64 bits gives nullopt, just as text that is no
// number does.
std::optional<qint64> decimal(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Scans line by line instead of parsing YAML. A push trigger without filters also fires for tags,
// and one with only branch filters doesn't, so the answer for a push block is "tags was named, or
// branches was not".
bool runsOnTagPush(const QString &workflowText)
{
    bool inPush = false;
    int pushIndent = 0;
    bool open = false;
    bool tags = false;
    bool branches = false;
    const QStringList lines = workflowText.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString trimmed = trimBlanks(line);
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        // Measured on the raw line, because the trimmed one has lost its indentation.
        const int indent = indentation(line);
        if (inPush) {
            // Deeper lines belong to the push block. List entries start with a dash, so a branch
            // that happens to be called tags doesn't count as the tags key.
            if (indent > pushIndent) {
                if (trimmed.startsWith(u"tags"))
                    tags = true;
                if (trimmed.startsWith(u"branches"))
                    branches = true;
                continue;
            }
            // The first line back at the level of push, or further out, closes the block and
            // settles it. If the block had only branch filters, this same line still goes through
            // the checks below, as it may hold another trigger.
            inPush = false;
            if (tags || !branches)
                return true;
            open = false;
            tags = false;
        }
        if (trimmed.startsWith(u"on:") || trimmed.startsWith(u"\"on\":") || trimmed.startsWith(u"'on':")) {
            // Handles the one-line forms "on: push" and "on: [push, pull_request]". With nothing
            // after the colon, the triggers follow on later lines.
            const QString after = trimBlanks(trimmed.mid(trimmed.indexOf(u':') + 1));
            if (after == u"push" || (after.startsWith(u'[') && after.contains(u"push")))
                return true;
            continue;
        }
        if (trimmed == u"- push")
            return true;
        if (trimmed.startsWith(u"push:")) {
            const QString after = trimBlanks(trimmed.mid(5));
            if (after.startsWith(u'{')) {
                if (after.contains(u"tags") || !after.contains(u"branches"))
                    return true;
            }
            inPush = true;
            pushIndent = indent;
            open = true;
            tags = false;
            branches = false;
            continue;
        }
    }
    // A block still open here ran to the end of the text, so no later line settled it; it gets the
    // same test as above.
    if (!open)
        return false;
    return tags || !branches;
}

// Keeps the patterns in file order, which matters because tagPrefix takes the first one that fits.
// The colon is part of the match, so a tags-ignore key adds nothing.
QStringList tagPatterns(const QString &workflowText)
{
    QStringList patterns;
    bool inList = false;
    int listIndent = 0;
    const QStringList lines = workflowText.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString trimmed = trimBlanks(line);
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        const int indent = indentation(line);
        // YAML allows the dashes at the same indentation as their key, hence >= and not >.
        if (inList && trimmed.startsWith(u'-') && indent >= listIndent) {
            patterns << withoutQuotes(trimBlanks(trimmed.mid(1)));
            continue;
        }
        if (trimmed.startsWith(u"tags:")) {
            QString rest = trimBlanks(trimmed.mid(5));
            if (rest.startsWith(u'[')) {
                // For ['v*', "ios-*"] the outer brackets go first, then the split at commas and
                // the unquoting leave v* and ios-*. Stripping stops at a quote, so brackets inside
                // a quoted pattern survive.
                while (!rest.isEmpty() && (rest.front() == u'[' || rest.front() == u']'))
                    rest.remove(0, 1);
                while (!rest.isEmpty() && (rest.back() == u'[' || rest.back() == u']'))
                    rest.chop(1);
                const QStringList pieces = rest.split(u',', Qt::SkipEmptyParts);
                for (const QString &piece : pieces)
                    patterns << withoutQuotes(trimBlanks(piece));
                inList = false;
            } else if (rest.isEmpty()) {
                inList = true;
                listIndent = indent;
            } else {
                patterns << withoutQuotes(rest);
                inList = false;
            }
            continue;
        }
        // Any other content line ends the list. Blank lines and YAML comments were skipped earlier
        // and don't end it.
        inList = false;
    }
    patterns.removeAll(QString());
    return patterns;
}

const QSet<QString> &ownWorkflowFiles()
{
    static const QSet<QString> names{QStringLiteral("release-ios.yml"), QStringLiteral("release-android.yml")};
    return names;
}

QList<TagWorkflow> tagWorkflows(const QString &folder)
{
    QList<TagWorkflow> result;
    const QDir workflows(QDir(folder).filePath(QStringLiteral(".github/workflows")));
    if (!workflows.exists())
        return result;
    // Entries come sorted by name, so the result has the same order on each run for the same
    // folder. Hidden entries have to be asked for, since QDir leaves them out otherwise.
    QStringList names = workflows.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    std::sort(names.begin(), names.end());
    for (const QString &name : std::as_const(names)) {
        if (!name.endsWith(u".yml") && !name.endsWith(u".yaml"))
            continue;
        if (ownWorkflowFiles().contains(name))
            continue;
        const std::optional<QString> text = ReleaseText::readUtf8File(folder, workflows.filePath(name), ReleaseText::maxWorkflowBytes);
        if (!text || !runsOnTagPush(*text))
            continue;
        result.append(TagWorkflow{name, tagPatterns(*text)});
    }
    return result;
}

// Reads and scans the workflow files anew on each call, in the order tagWorkflows gives.
QStringList tagWorkflowNames(const QString &folder)
{
    QStringList names;
    for (const TagWorkflow &workflow : tagWorkflows(folder))
        names << workflow.file;
    return names;
}

// Prefers the first pattern that names this platform, then the first that doesn't name the other
// one. The result is nullopt when there are no patterns or all of them belong to the other
// platform.
std::optional<QString> tagPrefix(ReleasePlatform platform, const QStringList &patterns)
{
    const QString word = ReleaseText::platformWord(platform);
    const QString other = otherPlatformWord(platform);
    std::optional<QString> picked;
    for (const QString &pattern : patterns) {
        if (pattern.toLower().contains(word)) {
            picked = pattern;
            break;
        }
    }
    if (!picked) {
        for (const QString &pattern : patterns) {
            if (!pattern.toLower().contains(other)) {
                picked = pattern;
                break;
            }
        }
    }
    if (!picked)
        return std::nullopt;
    // Keeps the text before the earliest wildcard: ios-v* gives ios-v, and v[0-9]* gives v. A
    // pattern that starts with a wildcard leaves nothing, so v stands in.
    qsizetype cut = picked->size();
    for (const QChar wildcard : {u'*', u'?', u'['}) {
        const qsizetype at = picked->indexOf(wildcard);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    const QString prefix = picked->left(cut);
    return prefix.isEmpty() ? QStringLiteral("v") : prefix;
}

// Splits the end of a tag into label and number: v1.2.0+build-41 gives "+build-" and 41. The label
// keeps its separators and letter case so that a new tag can repeat them. A number too large for
// 64 bits counts as no suffix.
std::optional<BuildSuffix> buildSuffix(const QString &tag)
{
    static const QRegularExpression pattern(QStringLiteral("[-_.+]?build[-_]?\\d+\\z"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return std::nullopt;
    const QString matched = match.captured(0);
    qsizetype digitsStart = matched.size();
    while (digitsStart > 0 && matched[digitsStart - 1].isDigit())
        --digitsStart;
    bool ok = false;
    const qint64 number = matched.mid(digitsStart).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return BuildSuffix{matched.left(digitsStart), number};
}

// Copies the text before the version from the first fitting tag: with ios-v1.4.0 present, version
// 1.5.0 becomes ios-v1.5.0. Tags must end in the version, so those with a build suffix are no
// model here. List order decides between several.
QString tagLikeExisting(const QString &version, ReleasePlatform platform, const QStringList &existingTags)
{
    static const QRegularExpression numbered(
        QStringLiteral("\\d+\\.\\d+(\\.\\d+)?\\z"), QRegularExpression::UseUnicodePropertiesOption);
    const QString trimmed = version.trimmed();
    QStringList candidates;
    for (const QString &tag : existingTags) {
        const QRegularExpressionMatch match = numbered.match(tag);
        if (!match.hasMatch())
            continue;
        const QString before = tag.left(match.capturedStart(0));
        // The search already starts at the first digit of a run, so this turns away tags with
        // another kind of number character, such as a superscript two, right before the version.
        if (!before.isEmpty() && before.back().isNumber())
            continue;
        candidates << before;
    }
    const QString word = ReleaseText::platformWord(platform);
    const QString other = otherPlatformWord(platform);
    for (const QString &candidate : std::as_const(candidates)) {
        if (candidate.toLower().contains(word))
            return candidate + trimmed;
    }
    for (const QString &candidate : std::as_const(candidates)) {
        if (!candidate.toLower().contains(other))
            return candidate + trimmed;
    }
    return QStringLiteral("v") + trimmed;
}

QString releaseTag(const QString &version, const std::optional<QString> &build, ReleasePlatform platform,
    const QStringList &patterns, const QStringList &existingTags)
{
    const QString trimmed = version.trimmed();
    const std::optional<QString> prefix = tagPrefix(platform, patterns);
    if (!prefix)
        return tagLikeExisting(trimmed, platform, existingTags);
    QStringList withPrefix;
    for (const QString &tag : existingTags) {
        if (tag.startsWith(*prefix))
            withPrefix << tag;
    }
    if (withPrefix.isEmpty())
        return *prefix + trimmed;
    // The first tag with the prefix alone decides whether the new tag gets a build suffix, and
    // supplies its label.
    const std::optional<BuildSuffix> first = buildSuffix(withPrefix.front());
    if (!first)
        return *prefix + trimmed;
    std::optional<qint64> number;
    if (build) {
        const QString given = build->trimmed();
        // A build that isn't a plain number leaves this unset, and the number is then counted from
        // the tags.
        if (!given.isEmpty())
            number = decimal(given);
    }
    if (!number) {
        // Takes the highest number over all tags with the prefix, not the first tag's. With
        // v1.0-build9 and v1.1-build7, version 1.2 becomes v1.2-build10.
        qint64 highest = 0;
        bool any = false;
        for (const QString &tag : std::as_const(withPrefix)) {
            if (const std::optional<BuildSuffix> suffix = buildSuffix(tag)) {
                highest = any ? std::max(highest, suffix->number) : suffix->number;
                any = true;
            }
        }
        // The highest number has no successor: refuse rather than wrap around.
        if (highest == std::numeric_limits<qint64>::max())
            throw Problem(QStringLiteral("The next build tag can't be counted"),
                QStringLiteral("Your tags already reach build ") + QString::number(highest)
                    + QStringLiteral(", the highest number a tag can count to here. Enter the build number for this release and press Release again. "
                                     "Nothing was committed or pushed."));
        number = highest + 1;
    }
    return *prefix + trimmed + first->label + QString::number(*number);
}

// The parameters are taken by value because the coroutine can outlast the caller's variables while
// it waits.
QCoro::Task<QString> releaseTagInBackground(
    QString version, std::optional<QString> build, ReleasePlatform platform, QStringList patterns, QStringList existingTags)
{
    co_return co_await runInBackground([version, build, platform, patterns, existingTags] {
        return releaseTag(version, build, platform, patterns, existingTags);
    });
}

QString commitMessage(const QList<PlatformVersion> &versions)
{
    bool same = true;
    for (const PlatformVersion &entry : versions) {
        // Versions are compared as text, so 1.2 and 1.2.0 count as different.
        if (entry.version != versions.front().version)
            same = false;
    }
    if (versions.isEmpty())
        return QStringLiteral("Release ");
    if (same)
        return QStringLiteral("Release ") + versions.front().version;
    // Differing versions are each named in list order, as in "Release iOS 1.4, Android 1.5".
    QStringList pieces;
    for (const PlatformVersion &entry : versions)
        pieces << (entry.platform == ReleasePlatform::android ? QStringLiteral("Android ") : QStringLiteral("iOS ")) + entry.version;
    return QStringLiteral("Release ") + pieces.join(QStringLiteral(", "));
}

} // namespace LocalRelease
