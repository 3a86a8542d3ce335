// Which filters a read of the work tree may run: the folder's own filters and Git LFS's
// programs put out of reach, the user's own filters whole.
#include "app/release/FolderFilters.h"

#include "app/release/GitProcess.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Whether a filter command starts Git LFS: "git-lfs …" (any folder) or "git lfs …".
bool runsGitLfs(const QString &command)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words = command.trimmed().split(blanks, Qt::SkipEmptyParts);
    for (QString &word : words) {
        if (word.size() >= 2 && (word.front() == u'"' || word.front() == u'\'') && word.back() == word.front())
            word = word.mid(1, word.size() - 2);
    }
    if (words.isEmpty())
        return false;
    const QString program = words[0].section(u'/', -1);
    return program == u"git-lfs" || (program == u"git" && words.value(1) == u"lfs");
}

// The repository's LFS settings that name no program and no place to write: those that Git LFS
// itself writes there. Any other LFS key of the folder (an extension's program, a transfer agent,
// another storage folder) makes the LFS filter the folder's for a read.
bool isPlainLfsSetting(const QString &key)
{
    // Git prints the section and the last part in lower case; an address in between keeps its case.
    static const QSet<QString> plain {QStringLiteral("lfs.repositoryformatversion"), QStringLiteral("lfs.url"),
        QStringLiteral("lfs.pushurl"), QStringLiteral("lfs.locksverify"), QStringLiteral("lfs.fetchinclude"),
        QStringLiteral("lfs.fetchexclude")};
    if (plain.contains(key))
        return true;
    const QString last = key.section(u'.', -1);
    return key.count(u'.') >= 2 && (last == u"access" || last == u"locksverify");
}

} // namespace

QCoro::Task<QList<std::pair<QString, QString>>> GitProcess::folderFilterSettings(const LocalGit &git)
{
    const LocalGit reader = GitProcess::reader(git);
    const LocalGit::Result listed = co_await GitProcess::run(reader,
        {QStringLiteral("config"), QStringLiteral("--show-scope"), QStringLiteral("-z"), QStringLiteral("--get-regexp"),
            QStringLiteral("^(filter|lfs)\\.")},
        std::nullopt, false);
    QList<std::pair<QString, QString>> settings;
    if (listed.status != 0)
        co_return settings;
    QStringList names; // filters the repository names, in the order first named
    QHash<QString, QSet<QString>> foreign; // name → the entries ("clean", "required", …) it sets
    QStringList ownNames;
    QHash<QString, QString> own; // "filter.<name>.<entry>" → the user's value, the last one read
    bool lfsFolderPrograms = false;
    // Entries are "scope", NUL, "name", line feed, "value", NUL.
    const QStringList fields = listed.output.split(QChar(u'\0'));
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const bool folders = fields[i] == u"local" || fields[i] == u"worktree";
        const qsizetype split = fields[i + 1].indexOf(u'\n');
        const QString key = split < 0 ? fields[i + 1] : fields[i + 1].left(split);
        if (key.startsWith(u"lfs.")) {
            if (folders && !isPlainLfsSetting(key))
                lfsFolderPrograms = true;
            continue;
        }
        // "filter." <name> "." <entry>; the name may be empty or hold dots.
        const qsizetype last = key.lastIndexOf(u'.');
        if (last < 7)
            continue;
        const QString name = key.mid(7, last - 7);
        const QString entry = key.mid(last + 1);
        if (folders) {
            if (!foreign.contains(name))
                names << name;
            foreign[name].insert(entry);
        } else {
            if (!ownNames.contains(name))
                ownNames << name;
            own.insert(key, split < 0 ? QString() : fields[i + 1].mid(split + 1));
        }
    }
    const auto ownEntry = [&own](const QString &name, const char *entry) -> std::optional<QString> {
        const QString key = QStringLiteral("filter.") + name + u'.' + QLatin1String(entry);
        if (const auto found = own.constFind(key); found != own.constEnd())
            return *found;
        return std::nullopt;
    };
    QStringList outOfReach;
    if (lfsFolderPrograms) {
        for (const QString &name : std::as_const(ownNames)) {
            for (const char *entry : {"clean", "process", "smudge"}) {
                if (name == u"lfs" || runsGitLfs(ownEntry(name, entry).value_or(QString()))) {
                    outOfReach << name;
                    break;
                }
            }
        }
    }
    for (const QString &name : std::as_const(names)) {
        if (outOfReach.contains(name))
            continue;
        const QString prefix = QStringLiteral("filter.") + name + u'.';
        const QSet<QString> &set = foreign.value(name);
        // What git ends up with: the process, when there is one, wins over the clean command,
        // even when it is empty.
        std::optional<QString> process = ownEntry(name, "process");
        std::optional<QString> clean = ownEntry(name, "clean");
        for (const char *entry : {"clean", "process"}) {
            if (!set.contains(QLatin1String(entry)))
                continue;
            const QString value = ownEntry(name, entry).value_or(QString());
            settings.append({prefix + QLatin1String(entry), value});
            (qstrcmp(entry, "clean") == 0 ? clean : process) = value;
        }
        const bool filters = process ? !process->isEmpty() : clean && !clean->isEmpty();
        if (!filters)
            settings.append({prefix + QStringLiteral("required"), QStringLiteral("false")});
        else if (set.contains(QStringLiteral("required")))
            settings.append({prefix + QStringLiteral("required"), ownEntry(name, "required").value_or(QStringLiteral("false"))});
    }
    for (const QString &name : std::as_const(outOfReach)) {
        const QString prefix = QStringLiteral("filter.") + name + u'.';
        settings.append({prefix + QStringLiteral("clean"), QString()});
        settings.append({prefix + QStringLiteral("process"), QString()});
        settings.append({prefix + QStringLiteral("required"), QStringLiteral("false")});
    }
    co_return settings;
}
