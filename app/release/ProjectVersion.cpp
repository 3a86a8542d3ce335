// Finding the app's project file in a code folder and writing the release's version into it.
#include "app/release/ProjectVersion.h"
#include "app/release/ReleaseText.h"

#include "app/core/BrevanoError.h"
#include "app/core/DiskTrouble.h"
#include "app/core/FolderFile.h"
#include "app/core/Utf8.h"
#include "app/release/LocalRelease.h"
#include "app/release/TextReplace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace ProjectVersion {

namespace {

// The code folder itself is level 1, so a/b/c/d/build.gradle is still found (d is level 5) while
// a/b/c/d/e/build.gradle is not.
constexpr int deepestLevel = 5;

// The option makes \d, \s, \w and \b follow Unicode, so \d also matches digits outside ASCII; a
// pattern that must stay with ASCII digits spells out [0-9].
QRegularExpression icu(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}


// What one walk collects, in walk order. The order matters, because findProjectFile falls back on
// the first entry of a list. An Android walk fills only gradleFiles, any other walk only the two
// Xcode lists.
struct Found {
    QStringList xcodeProjects;
    QStringList xcodeGenSpecs;
    QStringList gradleFiles;
};

// Entries are taken only where their real place stays inside the code folder, and never through
// a link, even one that stays inside: the version is never written through a link, so a project
// behind one (a convenience link `Apple -> ios`) is taken by its real path.
void walk(const QString &root, const QString &dir, int level, bool android, Found &found)
{
    static const QSet<QString> skipped{QStringLiteral("Pods"), QStringLiteral("DerivedData"), QStringLiteral("build"), QStringLiteral(".build"),
        QStringLiteral("node_modules"), QStringLiteral(".git"), QStringLiteral(".gradle"), QStringLiteral("Carthage")};
    struct Entry {
        QString name;
        bool isDir;
        bool isLink;
    };
    QList<Entry> entries;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.append({info.fileName(), info.isDir(), info.isSymLink()});
    }
    // The directory iterator promises no order, so sorting keeps the walk, and with it the file
    // that is picked, the same from run to run. Files and folders are sorted together and a folder
    // is walked when its turn comes: app/build.gradle is collected before a build.gradle beside
    // app.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    for (const Entry &entry : std::as_const(entries)) {
        if (entry.name.startsWith(u'.') || entry.isLink)
            continue;
        const QString path = dir + u'/' + entry.name;
        if (entry.isDir) {
            if (!FolderFile::isFolder(root, path))
                continue;
            // An Xcode project is a folder with the real project file inside. It is tested before
            // the level limit, so one lying directly in a folder at the deepest level still
            // counts, and it is never walked into. An Android walk treats it like any other
            // folder.
            if (!android && entry.name.endsWith(u".xcodeproj")) {
                // A missing project file counts as an empty one; a link is no project.
                const QString project = path + QStringLiteral("/project.pbxproj");
                const QFileInfo projectInfo(project);
                if (!projectInfo.isSymLink() && (!projectInfo.exists() || FolderFile::isRegularFile(root, project)))
                    found.xcodeProjects << project;
                continue;
            }
            if (skipped.contains(entry.name) || level >= deepestLevel)
                continue;
            walk(root, path, level + 1, android, found);
            continue;
        }
        if (android) {
            if (entry.name == u"build.gradle.kts" || entry.name == u"build.gradle") {
                // A Gradle project usually has several build files; the one that sets an
                // applicationId belongs to an app module, while the top-level file and library
                // modules normally have none.
                const std::optional<QString> text = ReleaseText::readUtf8File(root, path, ReleaseText::maxBuildFileBytes);
                if (text && text->contains(QStringLiteral("applicationId")))
                    found.gradleFiles << path;
            }
        } else if (entry.name == u"project.yml" || entry.name == u"project.yaml") {
            // The file name alone is too common to prove an XcodeGen spec, so the text has to
            // mention its targets as well.
            const std::optional<QString> text = ReleaseText::readUtf8File(root, path, ReleaseText::maxBuildFileBytes);
            if (text && text->contains(QStringLiteral("targets:")))
                found.xcodeGenSpecs << path;
        }
    }
}

bool isXcodeGenSpec(const QString &file)
{
    return file.endsWith(u".yml") || file.endsWith(u".yaml");
}

// The size limit for reading a project file again, the same one the search used for that kind of
// file. The `||` binds before the `?:`, so Gradle files and specs share the build file limit and
// only a project.pbxproj gets the other.
qint64 projectFileLimit(const QString &file, bool android)
{
    return android || isXcodeGenSpec(file) ? ReleaseText::maxBuildFileBytes : ReleaseText::maxXcodeProjectBytes;
}

// With the folder /code, the path /code/ios/App gives "ios/App" and /code itself gives an empty
// text. The slash added to the base keeps /codebase/App from passing as inside; such a path comes
// back whole.
QString relativeTo(const QString &folder, const QString &path)
{
    const QString base = QDir::cleanPath(folder);
    const QString cleaned = QDir::cleanPath(path);
    if (cleaned == base)
        return {};
    if (cleaned.startsWith(base + u'/'))
        return cleaned.mid(base.size() + 1);
    return cleaned;
}

} // namespace

// For Android the bundle ID plays no part and the first app module is taken. Otherwise a spec goes
// before any Xcode project, even one that names the bundle ID: XcodeGen generates the project from
// the spec, so a version written only into the project would be lost the next time it runs.
std::optional<QString> findProjectFile(const QString &folder, bool android, const std::optional<QString> &bundleID)
{
    Found found;
    const QString root = QDir::cleanPath(folder);
    walk(root, root, 1, android, found);
    if (android)
        return found.gradleFiles.isEmpty() ? std::nullopt : std::optional(found.gradleFiles.front());
    if (bundleID && !bundleID->isEmpty()) {
        for (const QString &spec : std::as_const(found.xcodeGenSpecs)) {
            if (ReleaseText::readUtf8File(root, spec, ReleaseText::maxBuildFileBytes).value_or(QString()).contains(*bundleID))
                return spec;
        }
        // A spec can put the ID together from a prefix and the target's name, so one that doesn't
        // spell it out is still preferred to an Xcode project.
        if (!found.xcodeGenSpecs.isEmpty())
            return found.xcodeGenSpecs.front();
        // The closing semicolon makes the match end with the ID: a search for com.example.app
        // doesn't stop at a project that only has com.example.app.widget.
        const QString setting = QStringLiteral("PRODUCT_BUNDLE_IDENTIFIER = ") + *bundleID + u';';
        for (const QString &project : std::as_const(found.xcodeProjects)) {
            if (ReleaseText::readUtf8File(root, project, ReleaseText::maxXcodeProjectBytes).value_or(QString()).contains(setting))
                return project;
        }
        // No project names the ID, so the first one is taken; it may be one whose project.pbxproj
        // is missing, since the walk lists those too.
        return found.xcodeProjects.isEmpty() ? std::nullopt : std::optional(found.xcodeProjects.front());
    }
    if (!found.xcodeGenSpecs.isEmpty())
        return found.xcodeGenSpecs.front();
    return found.xcodeProjects.isEmpty() ? std::nullopt : std::optional(found.xcodeProjects.front());
}

std::optional<AppleLocation> appleProjectSubpath(const QString &folder, const std::optional<QString> &bundleID)
{
    const std::optional<QString> file = findProjectFile(folder, false, bundleID);
    if (!file)
        return std::nullopt;
    const QFileInfo info(*file);
    const bool spec = isXcodeGenSpec(*file);
    // A spec lies directly in the project's folder, but a project.pbxproj lies one level deeper:
    // ios/App.xcodeproj/project.pbxproj has to go up twice to give "ios".
    const QString projectFolder = spec ? info.path() : QFileInfo(info.path()).path();
    return AppleLocation{relativeTo(folder, projectFolder), spec};
}

// Climbs from the app module to the nearest folder with a Gradle settings file, which is the
// Gradle root. With android/settings.gradle and android/features/app/build.gradle, the root is
// "android" and the module ":features:app".
std::optional<GradleLayout> androidProjectLayout(const QString &folder)
{
    const std::optional<QString> file = findProjectFile(folder, true);
    if (!file)
        return std::nullopt;
    const QString base = QDir::cleanPath(folder);
    const QString module = QFileInfo(*file).path();
    QString current = module;
    while (true) {
        if (QFileInfo::exists(current + QStringLiteral("/settings.gradle.kts")) || QFileInfo::exists(current + QStringLiteral("/settings.gradle")))
            break;
        // Tested after the settings files, so the code folder itself is still looked at but
        // nothing above it.
        if (current == base)
            return std::nullopt;
        current = QFileInfo(current).path();
        if (!current.startsWith(base))
            return std::nullopt;
    }
    // When the settings file lies beside the module's build file this is empty, and the module
    // becomes ":", Gradle's own path for the root project.
    QString modulePath = relativeTo(current, module);
    return GradleLayout{relativeTo(base, current), u':' + modulePath.replace(u'/', u':')};
}

// Every matching setting in the spec is changed, whichever target it belongs to. The new values
// are always quoted, because YAML reads a bare 1.10 as the number 1.1. Without a build number
// CURRENT_PROJECT_VERSION is left alone.
QString setXcodeGenVersion(const QString &text, const QString &version, std::optional<qint64> build)
{
    // The value must start with a digit, so a reference such as $(VERSION) stays. It ends at a
    // blank, a quote or a #, which keeps a comment behind it: `MARKETING_VERSION: 1.2.0 # beta`
    // becomes `MARKETING_VERSION: "1.3.0" # beta`.
    static const QRegularExpression marketing = icu(QStringLiteral("(MARKETING_VERSION:\\s*)\"?[0-9][^\"\\s#]*\"?"));
    static const QRegularExpression current = icu(QStringLiteral("(CURRENT_PROJECT_VERSION:\\s*)\"?\\d+\"?"));
    QString result = TextReplace::replaceEach(text, marketing, [&version](const QRegularExpressionMatch &m) { return m.captured(1) + u'"' + version + u'"'; });
    if (build)
        result = TextReplace::replaceEach(result, current,
            [&build](const QRegularExpressionMatch &m) { return m.captured(1) + u'"' + QString::number(*build) + u'"'; });
    return result;
}

// The optional equals sign covers both the Kotlin form `versionName = "1.2"` and the Groovy form
// `versionName "1.2"`. Only literal values match: a versionCode computed by a call or read from a
// variable is left as it is, and so is versionNameSuffix, since its name goes on where the pattern
// expects the value.
QString setGradleVersion(const QString &text, const QString &version, std::optional<qint64> build)
{
    static const QRegularExpression name = icu(QStringLiteral("(versionName\\s*=?\\s*)\"[^\"]+\""));
    static const QRegularExpression code = icu(QStringLiteral("(versionCode\\s*=?\\s*)\\d+"));
    QString result = TextReplace::replaceEach(text, name, [&version](const QRegularExpressionMatch &m) { return m.captured(1) + u'"' + version + u'"'; });
    if (build)
        result = TextReplace::replaceEach(result, code, [&build](const QRegularExpressionMatch &m) { return m.captured(1) + QString::number(*build); });
    return result;
}

// Each section is a pair of offsets into the given text, from just behind the opening brace to
// just before the closing one. Sections come in file order and don't overlap, which
// setXcodeProjectVersion relies on.
QList<Section> buildSettingsSections(const QString &pbxproj)
{
    QList<Section> sections;
    qsizetype from = 0;
    while (true) {
        const qsizetype configuration = pbxproj.indexOf(QStringLiteral("isa = XCBuildConfiguration;"), from);
        if (configuration < 0)
            break;
        const QString opening = QStringLiteral("buildSettings = {");
        const qsizetype brace = pbxproj.indexOf(opening, configuration);
        if (brace < 0)
            break;
        const qsizetype start = brace + opening.size();
        // Xcode indents the brace that closes the settings by three tabs, so looking for exactly
        // that passes over anything nested more deeply. Text indented in another way falls back on
        // the first closing brace with a semicolon.
        qsizetype end = pbxproj.indexOf(QStringLiteral("\n\t\t\t};"), start);
        if (end < 0)
            end = pbxproj.indexOf(QStringLiteral("};"), start);
        if (end < 0)
            break;
        sections.append({start, end});
        from = end;
    }
    return sections;
}

// Picks the configurations whose version belongs to the app. Those without a bundle ID, as the
// project-wide ones usually are, are dropped.
QList<Section> appBuildSettings(const QString &pbxproj, const std::optional<QString> &bundleID)
{
    static const QRegularExpression identifier = icu(QStringLiteral("\\bPRODUCT_BUNDLE_IDENTIFIER = \"?([^\";\\n]+)\"?;"));
    QList<Section> kept;
    for (const Section &section : buildSettingsSections(pbxproj)) {
        const QString text = pbxproj.mid(section.start, section.end - section.start);
        const QRegularExpressionMatch match = identifier.match(text);
        if (!match.hasMatch())
            continue;
        // Takes the value out of the whole match: `PRODUCT_BUNDLE_IDENTIFIER = "com.example.app";`
        // is cut behind the equals sign, and the loops then strip quotes, semicolon and blanks
        // from both ends, leaving com.example.app.
        QString value = match.captured(0).mid(match.captured(0).indexOf(QStringLiteral(" = ")) + 3);
        while (!value.isEmpty() && (value.front() == u'"' || value.front() == u';' || value.front() == u' '))
            value.remove(0, 1);
        while (!value.isEmpty() && (value.back() == u'"' || value.back() == u';' || value.back() == u' '))
            value.chop(1);
        if (bundleID && !bundleID->isEmpty()) {
            // The app's extensions carry its ID plus a dot and a name, and their version has to
            // move with the app's. The dot matters: com.example.app.widget is kept,
            // com.example.apple is not.
            if (value == *bundleID || value.startsWith(*bundleID + u'.'))
                kept.append(section);
        } else if (!value.toLower().endsWith(u"tests")) {
            kept.append(section);
        }
    }
    return kept;
}

// The key becomes part of the pattern, so it must hold no characters special to a regular
// expression; the \b keeps it from matching the tail of a longer setting name. Old quotes are
// dropped and the new value is written bare: `MARKETING_VERSION = "1.2";` becomes
// `MARKETING_VERSION = 1.3;`.
QString replaceBuildSetting(const QString &section, const QString &key, const QString &value)
{
    const QRegularExpression pattern = icu(QStringLiteral("(\\b") + key + QStringLiteral(" = )\"?[^\";\\n]+\"?;"));
    return TextReplace::replaceEach(section, pattern, [&value](const QRegularExpressionMatch &m) { return m.captured(1) + value + u';'; });
}

QString setXcodeProjectVersion(const QString &pbxproj, const std::optional<QString> &bundleID, const QString &version, std::optional<qint64> build)
{
    QString text = pbxproj;
    QList<Section> sections = appBuildSettings(pbxproj, bundleID);
    // The offsets were measured in the unchanged text. Going from 1.9 to 1.10 adds a character and
    // shifts everything behind it, so the last section is replaced first and the earlier offsets
    // stay valid.
    std::reverse(sections.begin(), sections.end());
    for (const Section &section : std::as_const(sections)) {
        QString changed = replaceBuildSetting(text.mid(section.start, section.end - section.start), QStringLiteral("MARKETING_VERSION"), version);
        if (build)
            changed = replaceBuildSetting(changed, QStringLiteral("CURRENT_PROJECT_VERSION"), QString::number(*build));
        text.replace(section.start, section.end - section.start, changed);
    }
    return text;
}

std::optional<QString> writeProjectVersion(const QString &folder, bool android, const std::optional<QString> &bundleID,
    const QString &version, std::optional<qint64> build)
{
    // The version goes into quoted strings of build scripts and project files: a text that
    // would end the string or change the file's meaning is refused before anything is read.
    if (std::optional<LocalRelease::Problem> problem = LocalRelease::unsafeVersion(version))
        throw *problem;
    if (build && *build < 0)
        throw BrevanoError(QStringLiteral("The build number can't be negative."));
    const QString trimmed = version.trimmed();
    const std::optional<QString> file = findProjectFile(folder, android, bundleID);
    if (!file)
        return std::nullopt;
    // The walk took only regular files inside the folder; one that has changed since is refused
    // with its reason rather than read or written through.
    QByteArray bytes;
    try {
        bytes = FolderFile::read(folder, *file, projectFileLimit(*file, android));
    } catch (const FolderFile::Error &error) {
        // A file that is gone or can't be read is treated like no project file at all; any other
        // refusal is reported to the caller.
        if (error.kind() == FolderFile::Error::Kind::missing || error.kind() == FolderFile::Error::Kind::unreadable)
            return std::nullopt;
        throw BrevanoError(QStringLiteral("The version wasn't written. ") + error.userMessage(), error.detail());
    }
    // Bytes that aren't valid UTF-8 end the attempt, since decoding them loosely and writing the
    // text back would alter parts of the file that have nothing to do with the version.
    const std::optional<QString> text = strictUtf8(bytes);
    if (!text)
        return std::nullopt;
    QString changed;
    if (android)
        changed = setGradleVersion(*text, trimmed, build);
    else if (isXcodeGenSpec(*file))
        changed = setXcodeGenVersion(*text, trimmed, build);
    else
        changed = setXcodeProjectVersion(*text, bundleID, trimmed, build);
    // Covers both a file that already has this version and one in which no setting matched; the
    // file is not rewritten in either case, and the caller gets the same empty result.
    if (changed == *text)
        return std::nullopt;
    try {
        FolderFile::write(folder, *file, changed.toUtf8());
    } catch (const FolderFile::Error &error) {
        throw BrevanoError(QStringLiteral("The version wasn't written. ") + error.userMessage(), error.detail());
    } catch (const BrevanoError &error) {
        // The cause (a full disk, a folder that can't be written) is named as the write named it.
        QString message = QStringLiteral("Couldn't write the version into %1.").arg(relativeTo(folder, *file));
        if (const QString cause = DiskTrouble::explain(QDir(folder).filePath(*file), changed.toUtf8().size());
            !cause.isEmpty())
            message += u' ' + cause;
        throw BrevanoError(message, error.detail());
    }
    return relativeTo(folder, *file);
}

// Only the last piece counts up and nothing carries over: "1.9" becomes "1.10". A last piece that
// isn't a plain number, as in "1.2-beta", leaves the text untouched. Empty pieces are dropped when
// it does count, so "1.2." becomes "1.3".
QString nextVersion(const QString &version)
{
    QStringList pieces = version.split(u'.', Qt::SkipEmptyParts);
    static const QRegularExpression whole(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (pieces.isEmpty() || !whole.match(pieces.back()).hasMatch())
        return version;
    bool ok = false;
    const qint64 value = pieces.back().toLongLong(&ok);
    // A last number too large to count on stays as it is.
    if (!ok || value == std::numeric_limits<qint64>::max())
        return version;
    pieces.back() = QString::number(value + 1);
    return pieces.join(u'.');
}

} // namespace ProjectVersion
