// The private repository a command with the login runs in, and how a fetch there reaches the folder.
#include "app/release/BorrowedRepository.h"

#include "app/core/Background.h"
#include "app/core/Utf8.h"
#include "app/release/GitProcess.h"
#include "app/release/LocalRelease.h"
#include "app/release/RefLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A full object name in lower-case hex, of either object format.
bool isObjectName(QByteArrayView text)
{
    if (text.size() != 40 && text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// How `for-each-ref` prints a ref for us: "<object> <name>", then " ref:<target>" for a symbolic
// one and " *" for a branch a work tree has checked out. A name holds no blank and no colon.
const QString refFormat = QStringLiteral(
    "--format=%(objectname) %(refname)%(if)%(symref)%(then) ref:%(symref)%(end)%(if)%(worktreepath)%(then) *%(end)");

struct Listing {
    QHash<QByteArray, QByteArray> plain; // name → object
    QHash<QByteArray, QByteArray> symbolic; // name → the ref it names
    QSet<QByteArray> checkedOut;
};

// The refs of a listing in `refFormat`; nothing when a line is not one.
std::optional<Listing> parseRefs(const QByteArray &listing)
{
    Listing refs;
    for (const QByteArray &line : listing.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2 || fields.size() > 4 || !isObjectName(fields[0]) || !fields[1].startsWith("refs/"))
            return std::nullopt;
        std::optional<QByteArray> target;
        for (qsizetype i = 2; i < fields.size(); ++i) {
            if (fields[i] == "*" && i == fields.size() - 1)
                refs.checkedOut.insert(fields[1]);
            else if (fields[i].startsWith("ref:") && fields[i].size() > 4 && i == 2)
                target = fields[i].mid(4);
            else
                return std::nullopt;
        }
        if (target)
            refs.symbolic.insert(fields[1], *target);
        else
            refs.plain.insert(fields[1], fields[0]);
    }
    return refs;
}

// Writes a file of the private repository whole; false when it could not be.
bool writePrivate(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return file.write(contents) == contents.size() && file.flush();
}

// Writes a symbolic ref into the private repository as git keeps it, by the name's own bytes.
bool writeSymbolic(const QString &gitDir, const QByteArray &name, const QByteArray &target)
{
    const QList<QByteArray> parts = name.split('/');
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part.startsWith('.') || part.contains('\0'))
            return false;
    }
    if (target.isEmpty() || target.contains('\n') || target.contains('\0'))
        return false;
    QByteArray path = QFile::encodeName(gitDir);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += '/' + parts[i];
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    path += '/' + parts.back();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray contents = "ref: " + target + '\n';
    const bool written = ::write(fd, contents.constData(), size_t(contents.size())) == contents.size();
    return ::close(fd) == 0 && written;
}

// Refs of one work tree alone (a bisection's, say) have no place in a shared list.
bool sharedRef(const QByteArray &name)
{
    return !name.startsWith("refs/bisect/") && !name.startsWith("refs/worktree/") && !name.startsWith("refs/rewritten/");
}

// Adds git's own words for a step after the command to its result, which then counts as failed.
LocalGit::Result failedAfter(LocalGit::Result result, const QString &text)
{
    if (result.status == 0)
        result.status = 128;
    result.error = result.error.isEmpty() ? text : result.error + u'\n' + text;
    return result;
}

// What every work tree of the folder has checked out: its path, its HEAD's commit and the branch
// HEAD reaches through its links, as git lists them; nothing when git cannot say.
QCoro::Task<std::optional<QList<QByteArray>>> workTreeHeads(const LocalGit &reader)
{
    const std::optional<QByteArray> trees = co_await GitProcess::readBytes(
        reader, {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain")});
    if (!trees)
        co_return std::nullopt;
    QList<QByteArray> heads;
    for (const QByteArray &line : trees->split('\n')) {
        if (line.startsWith("worktree ") || line.startsWith("HEAD ") || line.startsWith("branch ") || line == "detached")
            heads << line;
    }
    co_return heads;
}

// The part of a ref link for git's words on a refused write-back.
QString shownLink(const RefLinks::Found &found)
{
    const QString path = LocalRelease::visibleName(found.path);
    switch (found.kind) {
    case RefLinks::Found::Kind::link:
        return QStringLiteral("%1 is a link to %2").arg(path, LocalRelease::visibleName(found.target));
    case RefLinks::Found::Kind::sharedFile:
        return QStringLiteral("%1 is a file with another name elsewhere").arg(path);
    case RefLinks::Found::Kind::pipe:
        return QStringLiteral("%1 is a named pipe").arg(path);
    case RefLinks::Found::Kind::socket:
        return QStringLiteral("%1 is a socket").arg(path);
    case RefLinks::Found::Kind::device:
        return QStringLiteral("%1 is a device").arg(path);
    }
    return path;
}

} // namespace

BorrowedRepository::~BorrowedRepository()
{
    // The copy of the refs (there may be hundreds of thousands) is freed, and the folder removed,
    // off the window's thread. A fetch writes refs by their names, which need not be UTF-8.
    struct Left {
        QHash<QByteArray, QByteArray> refs;
        QHash<QByteArray, QByteArray> symbolic;
        std::unique_ptr<QTemporaryDir> dir;
    };
    auto left = std::make_shared<Left>(Left {std::move(refs), std::move(symbolic), std::move(dir)});
    QThreadPool::globalInstance()->start([left = std::move(left)]() mutable {
        if (left->dir)
            GitProcess::removeTree(left->dir->path());
        left.reset();
    });
}

QCoro::Task<std::unique_ptr<BorrowedRepository>> BorrowedRepository::borrowFolder(const LocalGit &git, bool withObjects)
{
    const LocalGit reader = GitProcess::reader(git);
    auto borrowed = std::make_unique<BorrowedRepository>();
    QString objectFormat = QStringLiteral("sha1");
    QByteArray packedRefs;
    if (withObjects) {
        const std::optional<QByteArray> paths = co_await GitProcess::readBytes(reader,
            {QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"), QStringLiteral("--git-path"), QStringLiteral("objects"),
                QStringLiteral("--git-path"), QStringLiteral("shallow"), QStringLiteral("--show-object-format"), QStringLiteral("--git-common-dir")});
        QStringList lines;
        if (paths && paths->endsWith('\n')) {
            if (const std::optional<QString> text = strictUtf8(paths->chopped(1)))
                lines = text->split(u'\n');
        }
        if (lines.size() != 4 || !QDir::isAbsolutePath(lines[0]) || !QDir::isAbsolutePath(lines[1]) || !QDir::isAbsolutePath(lines[3]))
            throw LocalGit::LaunchFailed(QStringLiteral("Git couldn't say where the folder keeps its objects."));
        borrowed->objects = lines[0];
        borrowed->shallowFile = lines[1];
        objectFormat = lines[2];
        borrowed->commonDir = lines[3];
        const std::optional<QByteArray> listing = co_await GitProcess::readBytes(reader, {QStringLiteral("for-each-ref"), refFormat});
        // Parsed and copied off the window's thread, where the listing is also freed: a folder may
        // hold hundreds of thousands of refs.
        struct Copied {
            bool read = false;
            bool empty = false;
            QHash<QByteArray, QByteArray> refs;
            QHash<QByteArray, QByteArray> symbolic;
            QSet<QByteArray> checkedOut;
            QByteArray packed;
        };
        Copied copied = co_await runInBackground([listing] {
            Copied made;
            const std::optional<Listing> parsed = listing ? parseRefs(*listing) : std::nullopt;
            if (!parsed)
                return made;
            made.read = true;
            made.empty = parsed->plain.isEmpty() && parsed->symbolic.isEmpty();
            made.checkedOut = parsed->checkedOut;
            for (auto it = parsed->plain.cbegin(); it != parsed->plain.cend(); ++it) {
                if (!sharedRef(it.key()))
                    continue;
                made.refs.insert(it.key(), it.value());
                made.packed += it.value() + ' ' + it.key() + '\n';
            }
            for (auto it = parsed->symbolic.cbegin(); it != parsed->symbolic.cend(); ++it) {
                if (sharedRef(it.key()))
                    made.symbolic.insert(it.key(), it.value());
            }
            return made;
        });
        // A folder on a branch that exists has at least that ref: an empty listing then is a
        // listing git could not give.
        if (copied.read && copied.empty) {
            const std::optional<QByteArray> head = co_await GitProcess::readBytes(reader,
                {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("--symbolic-full-name"),
                    QStringLiteral("HEAD")});
            if (head && head->startsWith("refs/"))
                copied.read = false;
        }
        if (!copied.read)
            throw LocalGit::LaunchFailed(QStringLiteral("Git couldn't list the folder's branches and tags."));
        borrowed->checkedOut = std::move(copied.checkedOut);
        // What each work tree has checked out, as git resolves its HEAD to the end of any chain of
        // links (%(worktreepath) above misses a HEAD that reaches a ref through a link).
        const std::optional<QByteArray> trees = co_await GitProcess::readBytes(
            reader, {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain")});
        if (!trees)
            throw LocalGit::LaunchFailed(QStringLiteral("Git couldn't list what the folder's work trees have checked out."));
        for (const QByteArray &line : trees->split('\n')) {
            if (line.startsWith("branch refs/"))
                borrowed->checkedOut.insert(line.mid(7));
        }
        borrowed->refs = std::move(copied.refs);
        borrowed->symbolic = std::move(copied.symbolic);
        packedRefs = std::move(copied.packed);
        // Read only when it is a plain file: a pipe in its place would hold the command up.
        const QFileInfo cut(borrowed->shallowFile);
        if (cut.exists()) {
            QFile shallow(borrowed->shallowFile);
            if (!cut.isFile() || !shallow.open(QIODevice::ReadOnly))
                throw LocalGit::LaunchFailed(QStringLiteral("Git's list of the folder's cut-off commits can't be read."));
            borrowed->shallow = shallow.readAll();
        }
    }
    static const QRegularExpression formatName(QStringLiteral("\\A[a-z0-9]+\\z"));
    if (!formatName.match(objectFormat).hasMatch())
        throw LocalGit::LaunchFailed(QStringLiteral("Git named an unknown object format: %1").arg(LocalRelease::firstCharacters(objectFormat, 40)));

    // Our own settings keep a fetch from running a program for the folder's borrowed stores
    // (`alternateRefsCommand`), from tidying the store by refs that are only a copy (garbage
    // collection and maintenance), and from writing files the folder never asked for.
    borrowed->dir = GitProcess::privateFolder();
    const QDir dir(borrowed->dir->path());
    QByteArray config = QByteArrayLiteral("[core]\n\trepositoryformatversion = ") + (objectFormat == u"sha1" ? "0" : "1")
        + QByteArrayLiteral("\n\tbare = true\n"
                            "\talternateRefsCommand = true\n"
                            "[gc]\n\tauto = 0\n"
                            "[maintenance]\n\tauto = false\n"
                            "[fetch]\n\twriteCommitGraph = false\n");
    if (objectFormat != u"sha1")
        config += QByteArrayLiteral("[extensions]\n\tobjectFormat = ") + objectFormat.toLatin1() + '\n';
    // Written off the window's thread: the list of refs may run to tens of megabytes.
    const bool made = co_await runInBackground(
        [path = dir.path(), config, packedRefs, shallow = borrowed->shallow, symbolic = borrowed->symbolic] {
            const QDir at(path);
            bool written = at.mkdir(QStringLiteral("refs")) && at.mkdir(QStringLiteral("objects"))
                && writePrivate(at.filePath(QStringLiteral("HEAD")), QByteArrayLiteral("ref: refs/heads/main\n"))
                && writePrivate(at.filePath(QStringLiteral("config")), config)
                && writePrivate(at.filePath(QStringLiteral("packed-refs")), packedRefs)
                && (!shallow || writePrivate(at.filePath(QStringLiteral("shallow")), *shallow));
            // A fetch leaves a symbolic ref alone, as it would in the folder; a plain copy of one
            // would be moved, or pruned.
            for (auto it = symbolic.cbegin(); written && it != symbolic.cend(); ++it)
                written = writeSymbolic(path, it.key(), it.value());
            return written;
        });
    if (!made)
        throw LocalGit::LaunchFailed(QStringLiteral("No private repository for git in %1").arg(dir.path()));
    co_return borrowed;
}

bool BorrowedRepository::replaceShallow(const QString &path, const std::optional<QByteArray> &contents)
{
    // Written beside it and renamed over it, so a link in its place is replaced, never followed.
    const QByteArray name = QFile::encodeName(path);
    if (!contents)
        return ::unlink(name.constData()) == 0 || errno == ENOENT;
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(*contents) != contents->size() || !file.flush())
        return false;
    if (::rename(QFile::encodeName(file.fileName()).constData(), name.constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

QCoro::Task<LocalGit::Result> BorrowedRepository::settleFetch(
    const LocalGit &git, const QStringList &arguments, LocalGit::Result result) const
{
    // The refs go in one transaction that runs no hook and fails when one of them moved
    // meanwhile; each by its own name, never through a symbolic ref. Like a fetch in the folder
    // it moves no symbolic ref, and no branch: a fetch that would is refused whole. A ref goes
    // only where the fetch was asked to prune; one missing for any other reason stays. The
    // fetch's own record of what it fetched (FETCH_HEAD) stays behind.
    const bool prunes = arguments.contains(QStringLiteral("--prune")) || arguments.contains(QStringLiteral("-p"))
        || arguments.contains(QStringLiteral("--prune-tags")) || arguments.contains(QStringLiteral("-P"));
    const LocalGit reader = GitProcess::reader(git);
    const std::optional<QByteArray> listing = co_await GitProcess::readBytes(
        reader, {QStringLiteral("for-each-ref"), refFormat}, this);
    // Read back and compared with the copy off the window's thread: a folder may hold hundreds of
    // thousands of refs.
    struct Changes {
        bool readBack = false;
        QList<QByteArray> commands;
        QList<QByteArray> branches; // under refs/heads/, and any ref a work tree has checked out
    };
    Changes found = co_await runInBackground([listing, prunes, refs = refs, symbolic = symbolic, checkedOut = checkedOut] {
        Changes made;
        const std::optional<Listing> after = listing ? parseRefs(*listing) : std::nullopt;
        if (!after || (after->plain.isEmpty() && !refs.isEmpty() && !prunes))
            return made;
        made.readBack = true;
        const auto change = [&](const QByteArray &name, const QByteArray &command) {
            if (name.startsWith("refs/heads/") || checkedOut.contains(name))
                made.branches << name;
            made.commands << command;
        };
        for (auto it = after->plain.cbegin(); it != after->plain.cend(); ++it) {
            if (symbolic.contains(it.key()))
                continue;
            const QByteArray before = refs.value(it.key());
            if (before == it.value())
                continue;
            change(it.key(), before.isEmpty() ? "create " + it.key() + ' ' + it.value() : "update " + it.key() + ' ' + it.value() + ' ' + before);
        }
        for (auto it = refs.cbegin(); prunes && it != refs.cend(); ++it) {
            if (!after->plain.contains(it.key()) && !after->symbolic.contains(it.key()))
                change(it.key(), "delete " + it.key() + ' ' + it.value());
        }
        return made;
    });
    if (!found.readBack)
        co_return failedAfter(std::move(result), QStringLiteral("fatal: the fetched branches couldn't be read back"));
    QList<QByteArray> &commands = found.commands;
    QList<QByteArray> &branches = found.branches;
    if (!branches.isEmpty()) {
        std::sort(branches.begin(), branches.end());
        const auto checked = std::find_if(branches.cbegin(), branches.cend(), [this](const QByteArray &name) { return checkedOut.contains(name); });
        const QString shown = QString::fromUtf8(checked != branches.cend() ? *checked : branches.front());
        co_return failedAfter(std::move(result),
            checked != branches.cend() ? QStringLiteral("fatal: refusing to fetch into branch '%1' checked out in a work tree").arg(shown)
                                       : QStringLiteral("fatal: a fetch doesn't move the branch '%1'").arg(shown));
    }
    if (!commands.isEmpty()) {
        std::sort(commands.begin(), commands.end(), [](const QByteArray &a, const QByteArray &b) {
            return a.mid(a.indexOf(' ') + 1) < b.mid(b.indexOf(' ') + 1);
        });
        // What each work tree has checked out is known first; then, right before the write, no ref
        // file, log or folder on the way may be a link (git would write where it leads, or move a
        // branch along), and right after it again: a link made while git wrote fails the fetch
        // with what moved.
        QList<QByteArray> names;
        bool deletes = false;
        for (const QByteArray &command : std::as_const(commands)) {
            const QList<QByteArray> words = command.split(' ');
            names << words.value(1);
            deletes = deletes || words.value(0) == "delete";
        }
        const std::optional<QList<QByteArray>> headsBefore = co_await workTreeHeads(reader);
        if (!headsBefore)
            co_return failedAfter(std::move(result), QStringLiteral("fatal: the work trees' checkouts couldn't be read"));
        if (const std::optional<RefLinks::Found> link = RefLinks::onTheWay(commonDir, names, deletes))
            co_return failedAfter(std::move(result),
                QStringLiteral("fatal: refusing to set the fetched refs through a link: %1; nothing was written").arg(shownLink(*link)));
        QByteArray input;
        for (const QByteArray &command : std::as_const(commands))
            input += "option no-deref\n" + command + '\n';
        // No log of their own: a log is only appended to where one is already kept.
        const LocalGit::Result updated = co_await GitProcess::run(reader,
            {QStringLiteral("-c"), QStringLiteral("core.hooksPath=/dev/null"), QStringLiteral("-c"), QStringLiteral("core.logAllRefUpdates=false"),
                QStringLiteral("update-ref"), QStringLiteral("--stdin")},
            input, true);
        if (const std::optional<RefLinks::Found> link = RefLinks::onTheWay(commonDir, names, deletes))
            co_return failedAfter(std::move(result),
                QStringLiteral("fatal: the fetched refs were set through a link that appeared while git wrote them: %1, so what it leads to "
                               "may have moved")
                    .arg(shownLink(*link)));
        if (updated.status != 0)
            co_return failedAfter(std::move(result), updated.text());
        // Nothing checked out may have moved with it; where something did, the refs go back.
        if (co_await workTreeHeads(reader) != headsBefore) {
            QByteArray undo;
            for (const QByteArray &command : std::as_const(commands)) {
                const QList<QByteArray> words = command.split(' ');
                const QByteArray &name = words.value(1);
                if (words.value(0) == "create")
                    undo += "option no-deref\ndelete " + name + ' ' + words.value(2) + '\n';
                else if (words.value(0) == "update")
                    undo += "option no-deref\nupdate " + name + ' ' + words.value(3) + ' ' + words.value(2) + '\n';
                else
                    undo += "option no-deref\ncreate " + name + ' ' + words.value(2) + '\n';
            }
            co_await GitProcess::run(reader,
                {QStringLiteral("-c"), QStringLiteral("core.hooksPath=/dev/null"), QStringLiteral("update-ref"), QStringLiteral("--stdin")},
                undo, true);
            co_return failedAfter(std::move(result),
                QStringLiteral("fatal: setting the fetched refs moved what a work tree has checked out; they were set back"));
        }
    }
    QFile cutOff(QDir(dir->path()).filePath(QStringLiteral("shallow")));
    std::optional<QByteArray> cut;
    if (cutOff.open(QIODevice::ReadOnly))
        cut = cutOff.readAll();
    if (cut != shallow && !replaceShallow(shallowFile, cut))
        co_return failedAfter(std::move(result), QStringLiteral("fatal: the list of cut-off commits couldn't be written"));
    co_return result;
}
