/*
 * Finds a project's screenshots and previews by listing folders, filtering names by extension and
 * reading the number a name starts with. The plain lookups list the directory on each call. The
 * kept ones go through KeptListings, a process-wide cache whose entries hold as long as the
 * folder's stat data and the shared sourceGeneration counter stay the same. A missing folder or a
 * refused folder name gives an empty result, not an error.
 */
#include "app/model/MediaFiles.h"

#include "app/model/PathSafety.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>

namespace MediaFiles {

namespace {

bool isMediaName(const QString &name, const QStringList &extensions)
{
    // ".01-a.png" is left out in spite of its extension, while "01-a.PNG" is taken, because the
    // extension is lower-cased before it is looked up in the lower-case list.
    return !name.startsWith(QLatin1Char('.')) && extensions.contains(lowerExtension(name));
}

// Names of the folder's non-hidden entries with an accepted extension (any order).
QStringList mediaNames(const QString &folder, const QStringList &extensions)
{
    QStringList names;
    for (const QString &name : entryNames(folder)) {
        if (isMediaName(name, extensions))
            names.append(name);
    }
    return names;
}

// The folder's screenshot names, sorted.
QStringList screenshotNames(const QString &folder)
{
    QStringList names = mediaNames(folder, screenshotExtensions());
    // The directory gives names in no order; sorting makes the choice stable when two files carry
    // the same screen number.
    std::sort(names.begin(), names.end());
    return names;
}

// The path of the first of `names` that holds `screen`.
std::optional<QString> fileOfScreen(const QString &folder, const QStringList &names, int screen)
{
    for (const QString &name : names) {
        // An empty optional never equals a number, so names without one are passed over. With
        // "03-a.png" and "03-b.png" in sorted order, screen 3 gives "03-a.png".
        if (screenNumber(name) == screen)
            return QDir(folder).filePath(name);
    }
    return std::nullopt;
}

// Joins project folder, root, device and locale, for example screenshots/source/phone/en-US below
// the project. Both variable parts must pass their check before they enter the path. Whether the
// folder exists is not looked at.
std::optional<QString> mediaFolder(
    const QString &projectFolder, const QString &root, const QString &deviceFolder, const LocaleCode &locale)
{
    const auto device = PathSafety::component(deviceFolder);
    const auto language = locale.pathComponent();
    if (!device || !language)
        return std::nullopt;
    return QDir(projectFolder).filePath(root + QLatin1Char('/') + *device + QLatin1Char('/') + *language);
}

// What a folder's listing was read against: the writers' generation and the folder's own stamp
// (a folder that cannot be read has none).
struct FolderStamp
{
    quint64 generation = 0;
    bool exists = false;
    // Device and inode reveal that another folder has taken the place of the listed one at the
    // same path.
    dev_t device = 0;
    ino_t inode = 0;
    // A directory's modification time moves when an entry is added, removed or renamed, not when a
    // file's contents are rewritten. That suffices here, since only names are kept.
    timespec modified {};
    timespec changed {};

    bool operator==(const FolderStamp &other) const
    {
        // timespec is a plain C struct without operator==, so its seconds and nanoseconds are
        // compared one by one.
        return generation == other.generation && exists == other.exists && device == other.device
            && inode == other.inode && modified.tv_sec == other.modified.tv_sec
            && modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec
            && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// One counter serves all folders: raising it outdates every kept listing at once.
std::atomic<quint64> sourceGeneration {1};

// Sorted screenshot names by folder path. The lock guards just the hash; stat and listing run
// outside it, so a slow disk does not block other threads. Two threads may therefore list the same
// folder at the same time, and the later insert replaces the earlier one.
class KeptListings
{
public:
    static KeptListings &shared()
    {
        static KeptListings listings;
        return listings;
    }

    // The folder's screenshot names, sorted.
    QStringList names(const QString &folder)
    {
        const FolderStamp stamp = stampOf(folder);
        {
            std::lock_guard guard(m_lock);
            const auto it = m_kept.constFind(folder);
            // The names are returned by value, so a later clear() on another thread cannot pull
            // them away from the caller.
            if (it != m_kept.cend() && it->stamp == stamp)
                return it->names;
        }
        // A missing folder is kept as an empty list too. Once it appears, `exists` differs from
        // the kept stamp and the folder is listed.
        const QStringList names = stamp.exists ? screenshotNames(folder) : QStringList();
        // A folder changed in the last seconds may change again within its file system's time
        // stamp resolution (whole seconds on some) without its stamp moving: not kept until then.
        if (stamp.exists && std::abs(QDateTime::currentSecsSinceEpoch() - qint64(stamp.modified.tv_sec)) < 3)
            return names;
        std::lock_guard guard(m_lock);
        // A project's folders are few; a bound keeps a long session from growing it.
        if (m_kept.size() >= 512)
            m_kept.clear();
        m_kept.insert(folder, Kept {stamp, names});
        return names;
    }

private:
    struct Kept
    {
        FolderStamp stamp;
        QStringList names;
    };

    static FolderStamp stampOf(const QString &folder)
    {
        FolderStamp stamp;
        // Read before the folder, so a change made while it is listed reads again next time.
        stamp.generation = sourceGeneration.load();
        struct stat info;
        // stat follows symbolic links, so a linked folder is stamped by its target. A path that
        // leads to a plain file counts as missing.
        if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            stamp.exists = true;
            stamp.device = info.st_dev;
            stamp.inode = info.st_ino;
            stamp.modified = info.st_mtim;
            stamp.changed = info.st_ctim;
        }
        return stamp;
    }

    std::mutex m_lock;
    QHash<QString, Kept> m_kept;
};

} // namespace

const QStringList &screenshotExtensions()
{
    static const QStringList extensions {
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic")};
    return extensions;
}

const QStringList &previewExtensions()
{
    static const QStringList extensions {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v")};
    return extensions;
}

const QStringList &pictureExtensions()
{
    static const QStringList extensions {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
    return extensions;
}

QString screenPrefix(int screen)
{
    return QStringLiteral("%1-").arg(screen, 2, 10, QLatin1Char('0'));
}

std::optional<int> screenNumber(QStringView fileName)
{
    qsizetype end = 0;
    // isNumber also accepts numerals outside 0 to 9, so the run can be longer than its ASCII
    // digits; the check below then refuses the whole name instead of reading part of it.
    while (end < fileName.size() && fileName.at(end).isNumber())
        ++end;
    if (end == 0)
        return std::nullopt;
    // Other scripts' numerals end the run but do not read as a decimal number.
    const QStringView run = fileName.first(end);
    if (!std::all_of(run.begin(), run.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // "03-home.png" gives 3. A run too large for an int, such as "99999999999", fails here and the
    // name counts as having no number.
    const int number = run.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

std::optional<int> previewNumber(QStringView fileName)
{
    // Unlike screenNumber this looks at exactly two characters: "012.mov" gives 1, and "1-a.mov"
    // gives nothing.
    if (fileName.size() < 2)
        return std::nullopt;
    const QStringView head = fileName.first(2);
    if (!std::all_of(head.begin(), head.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // Two ASCII digits always convert, to 0 through 99, so no success flag is needed.
    return head.toInt();
}

QStringList entryNames(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // The entry belongs to the directory stream and may be overwritten by the next readdir, so
        // its name is copied out at once.
        names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

QString lowerExtension(QStringView fileName)
{
    // "a.tar.PNG" gives "png" and "a." gives an empty text. ".png" gives "png" as well, which is
    // why isMediaName tests for the leading dot separately.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return fileName.mid(dot + 1).toString().toLower();
}

QStringList list(const QString &folder, const QStringList &extensions)
{
    QStringList names = mediaNames(folder, extensions);
    // The order is by text, not by number: "100-a.png" comes before "11-a.png".
    std::sort(names.begin(), names.end());
    const QDir dir(folder);
    for (QString &name : names)
        name = dir.filePath(name);
    return names;
}

std::optional<QString> screenshotFile(const QString &folder, int screen)
{
    return fileOfScreen(folder, screenshotNames(folder), screen);
}

std::optional<QString> keptScreenshotFile(const QString &folder, int screen)
{
    return fileOfScreen(folder, KeptListings::shared().names(folder), screen);
}

bool hasKeptScreenshots(const QString &folder)
{
    return !KeptListings::shared().names(folder).isEmpty();
}

void sourceFoldersChanged()
{
    // Raised after the change, because a reader that lists between an early raise and the change
    // would keep the old names under the new generation, leaving only the folder's time stamps to
    // reveal it.
    ++sourceGeneration;
}

int highestScreenNumber(const QString &folder)
{
    return highestScreenNumberAmong(entryNames(folder));
}

int highestScreenNumberAmong(const QStringList &names)
{
    int highest = 0;
    for (const QString &name : names) {
        // A screenshot without a number counts as 0 and so never raises the result.
        if (isMediaName(name, screenshotExtensions()))
            highest = std::max(highest, screenNumber(name).value_or(0));
    }
    return highest;
}

std::optional<QString> sourceFolder(const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale)
{
    return mediaFolder(projectFolder, QStringLiteral("screenshots/source"), deviceFolder, locale);
}

std::optional<QString> videoFolder(const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale)
{
    return mediaFolder(projectFolder, QStringLiteral("videos"), deviceFolder, locale);
}

QStringList sourceScreenshotFiles(const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale)
{
    const auto folder = sourceFolder(projectFolder, deviceFolder, locale);
    return folder ? list(*folder, screenshotExtensions()) : QStringList();
}

QStringList previewFiles(const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale)
{
    const auto folder = videoFolder(projectFolder, deviceFolder, locale);
    return folder ? list(*folder, previewExtensions()) : QStringList();
}

int highestSourceScreenNumber(const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale)
{
    const auto folder = sourceFolder(projectFolder, deviceFolder, locale);
    // A refused folder name gives 0, the same as a folder without numbered screenshots.
    return folder ? highestScreenNumber(*folder) : 0;
}

} // namespace MediaFiles
