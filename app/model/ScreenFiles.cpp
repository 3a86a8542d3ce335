#include "app/model/ScreenFiles.h"

#include "app/model/MediaFiles.h"
#include "app/model/PathSafety.h"
#include "app/model/PublishManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace ScreenFiles {

namespace {

// Removes a file, a link (never what it points to) or a folder with its contents.
bool removeEntry(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) == 0)
        return true;
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return QDir(path).removeRecursively();
    return false;
}

bool renameEntry(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QSet<QString> entryNames(const QString &folder)
{
    const QStringList names = MediaFiles::entryNames(folder);
    return QSet<QString>(names.cbegin(), names.cend());
}

// One listing of the folder, then the steps in order on the names kept in memory. A step with a
// target of nothing deletes; otherwise it renames, replacing an entry of the new name.
struct Step
{
    int from = 0;
    std::optional<int> to;
};

using StepPlan = std::function<QList<Step>(const QSet<QString> &names)>;

// The screen a name belongs to when it begins with that screen's "%02d-" prefix.
std::optional<int> prefixNumber(const QString &name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return std::nullopt;
    const auto number = MediaFiles::screenNumber(QStringView(name).first(dash));
    if (!number || MediaFiles::screenPrefix(*number) != name.first(dash + 1))
        return std::nullopt;
    return number;
}

void applySteps(const QString &folder, QSet<QString> names, const StepPlan &plan)
{
    if (names.isEmpty())
        return;
    const QList<Step> steps = plan(names);
    const QDir dir(folder);
    for (const Step &step : steps) {
        // A file moved onto its own number would be deleted as the "existing" target first.
        if (step.to == step.from)
            continue;
        const QString oldPrefix = MediaFiles::screenPrefix(step.from);
        QStringList matching;
        for (const QString &name : std::as_const(names)) {
            if (name.startsWith(oldPrefix))
                matching.append(name);
        }
        std::sort(matching.begin(), matching.end());
        for (const QString &name : matching) {
            const QString oldPath = dir.filePath(name);
            if (!step.to) {
                if (removeEntry(oldPath))
                    names.remove(name);
                continue;
            }
            const QString newName = MediaFiles::screenPrefix(*step.to) + name.mid(oldPrefix.size());
            const QString newPath = dir.filePath(newName);
            if (names.contains(newName)) {
                if (!removeEntry(newPath))
                    continue;
                names.remove(newName);
            }
            if (renameEntry(oldPath, newPath)) {
                names.remove(name);
                names.insert(newName);
            }
        }
    }
}

// `listed` holds folder listings already read; other folders are read here.
void applyToPairs(const QString &projectFolder, const QList<FolderPair> &pairs, const StepPlan &plan,
    const QHash<QString, QSet<QString>> &listed = {})
{
    // A folder named twice (two slots of one size) must see the steps once: a second pass would
    // delete or renumber the files the first pass had just moved into place.
    QSet<QString> done;
    const auto apply = [&](const std::optional<QString> &folder) {
        if (folder && !done.contains(*folder)) {
            done.insert(*folder);
            const auto it = listed.constFind(*folder);
            applySteps(*folder, it != listed.cend() ? *it : entryNames(*folder), plan);
        }
    };
    for (const FolderPair &pair : pairs) {
        apply(MediaFiles::sourceFolder(projectFolder, pair.size.id, pair.locale));
        apply(MediaFiles::videoFolder(projectFolder, pair.size.id, pair.locale));
    }
    MediaFiles::sourceFoldersChanged();
}

} // namespace

QList<FolderPair> folderPairs(const QList<TargetPlatform> &platforms, const QList<LocaleCode> &locales)
{
    QList<FolderPair> pairs;
    for (const TargetPlatform platform : platforms) {
        for (const LocaleCode &locale : locales)
            pairs.append(FolderPair {screenshotSize(platform), locale});
    }
    return pairs;
}

void moveScreenFiles(const QString &projectFolder, const QList<FolderPair> &pairs, const QList<Move> &moves)
{
    if (moves.isEmpty())
        return;
    QList<Step> steps;
    for (const Move &move : moves)
        steps.append(Step {move.from, move.to});
    applyToPairs(projectFolder, pairs, [&steps](const QSet<QString> &) { return steps; });
}

void deleteScreenFiles(const QString &projectFolder, int screen, const QList<FolderPair> &pairs)
{
    const QList<Step> steps {Step {screen, std::nullopt}};
    applyToPairs(projectFolder, pairs, [&steps](const QSet<QString> &) { return steps; });
}

int deleteAndCloseGap(const QString &projectFolder, int screen, int mapCount, const QList<FolderPair> &pairs)
{
    // The count needs every source folder before anything moves; each is read once and its
    // listing reused for the moves.
    QHash<QString, QSet<QString>> sources;
    int count = mapCount;
    for (const FolderPair &pair : pairs) {
        const auto folder = MediaFiles::sourceFolder(projectFolder, pair.size.id, pair.locale);
        if (!folder || sources.contains(*folder))
            continue;
        const QStringList names = MediaFiles::entryNames(*folder);
        count = std::max(count, MediaFiles::highestScreenNumberAmong(names));
        sources.insert(*folder, QSet<QString>(names.cbegin(), names.cend()));
    }

    // Only the numbers a folder holds are moved down, in ascending order: the same result as
    // renumbering every number up to the count, without a step per unused number.
    const StepPlan plan = [screen, count](const QSet<QString> &names) {
        QSet<int> present;
        for (const QString &name : names) {
            const auto number = prefixNumber(name);
            if (number && *number > screen && *number <= count)
                present.insert(*number);
        }
        QList<int> ascending(present.cbegin(), present.cend());
        std::sort(ascending.begin(), ascending.end());
        QList<Step> steps {Step {screen, std::nullopt}};
        for (const int number : ascending)
            steps.append(Step {number, number - 1});
        return steps;
    };
    applyToPairs(projectFolder, pairs, plan, sources);
    return count;
}

void swapScreenFiles(const QString &projectFolder, int a, int b, const QList<FolderPair> &pairs)
{
    moveScreenFiles(projectFolder, pairs, {Move {a, 0}, Move {b, a}, Move {0, b}});
    PublishManifest::mark(projectFolder, std::nullopt, std::nullopt);
}

void removePlatformFolders(const QString &projectFolder, TargetPlatform platform)
{
    const auto device = PathSafety::component(screenshotSize(platform).id);
    if (!device)
        return;
    const QDir project(projectFolder);
    for (const QString &root :
        {QStringLiteral("screenshots/source"), QStringLiteral("screenshots/rendered"), QStringLiteral("videos")}) {
        const QString folder = project.filePath(root + QLatin1Char('/') + *device);
        if (QFileInfo(folder).exists() || QFileInfo(folder).isSymLink())
            removeEntry(folder);
    }
    MediaFiles::sourceFoldersChanged();
}

} // namespace ScreenFiles
