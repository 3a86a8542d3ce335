// GitHub remote URLs, the git steps that talk to GitHub and the problems their failures become.
#include "app/release/LocalRelease.h"

#include "app/core/Background.h"

#include "app/core/Graphemes.h"
#include "app/core/Utf8.h"
#include "app/github/GitHubAppConfig.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>

namespace LocalRelease {

namespace {

// A remote address as git reads it.
struct Address {
    enum class Kind { https, http, ssh, git };
    Kind kind = Kind::https;
    bool hasUser = false;
    QString host; // lower-cased
    int port = -1; // -1: the scheme's own
    QString path; // as sent: from the first slash for a URL, after the colon for the scp-like form
};

// Splits "[user@]host[:port]"; nothing for what git or its helpers might read another way
// (several @, brackets, escapes, blanks).
std::optional<Address> authority(QStringView text, bool portAllowed, Address address)
{
    static const QRegularExpression form(QStringLiteral("\\A(?:([^@/:?#\\[\\]%\\s\\\\]+(?::[^@/?#\\s\\\\]*)?)@)?"
                                                        "([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?)(?::([0-9]{1,5}))?\\z"));
    const QRegularExpressionMatch match = form.match(text.toString());
    if (!match.hasMatch() || (!portAllowed && match.hasCaptured(3)))
        return std::nullopt;
    address.hasUser = match.hasCaptured(1);
    address.host = match.captured(2).toLower();
    if (match.hasCaptured(3)) {
        address.port = match.captured(3).toInt();
        if (address.port == 0 || address.port > 65535)
            return std::nullopt;
    }
    return address;
}

// Git's own reading: "scheme://authority/path" for a URL; else, with a colon before any slash,
// the scp-like "[user@]host:path" that goes over ssh. Anything else is a local path.
std::optional<Address> parseAddress(const QString &text)
{
    const qsizetype separator = text.indexOf(u"://");
    if (separator >= 0) {
        const QString scheme = text.left(separator).toLower();
        Address address;
        if (scheme == u"https")
            address.kind = Address::Kind::https;
        else if (scheme == u"http")
            address.kind = Address::Kind::http;
        else if (scheme == u"ssh" || scheme == u"git+ssh" || scheme == u"ssh+git")
            address.kind = Address::Kind::ssh;
        else if (scheme == u"git")
            address.kind = Address::Kind::git;
        else
            return std::nullopt;
        const QStringView rest = QStringView(text).mid(separator + 3);
        const qsizetype slash = rest.indexOf(u'/');
        if (slash < 0)
            return std::nullopt;
        std::optional<Address> parsed = authority(rest.left(slash), true, address);
        if (!parsed)
            return std::nullopt;
        parsed->path = rest.mid(slash).toString();
        return parsed;
    }
    const qsizetype colon = text.indexOf(u':');
    const qsizetype slash = text.indexOf(u'/');
    if (colon <= 0 || (slash >= 0 && slash < colon))
        return std::nullopt;
    Address address;
    address.kind = Address::Kind::ssh;
    std::optional<Address> parsed = authority(QStringView(text).left(colon), false, address);
    if (!parsed)
        return std::nullopt;
    parsed->path = text.mid(colon + 1);
    return parsed;
}

// "owner/name" of a path with an optional ".git" and closing slash; nothing for any other path,
// or one that something on the way might read another way (escapes, a query, dot segments).
std::optional<RepositoryName> repositoryPath(QString path)
{
    if (path.endsWith(u'/'))
        path.chop(1);
    if (path.endsWith(u".git"))
        path.chop(4);
    static const QRegularExpression form(QStringLiteral("\\A([A-Za-z0-9_.-]+)/([A-Za-z0-9_.-]+)\\z"));
    const QRegularExpressionMatch match = form.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    for (const QString &part : {match.captured(1), match.captured(2)}) {
        if (part == u"." || part == u"..")
            return std::nullopt;
    }
    return RepositoryName {match.captured(1), match.captured(2)};
}

// The GitHub repository an address reaches, where it reaches GitHub's host at all: GitHub's
// web address (with its port) over https and, without a login in the clear, http; its host over
// git:// and over ssh on the standard port; and GitHub's ssh over port 443.
std::optional<RepositoryName> gitHubRepositoryOf(const QString &text, bool forPush)
{
    const std::optional<Address> address = parseAddress(text.trimmed());
    if (!address)
        return std::nullopt;
    const QUrl base = GitHubAppConfig::webBase();
    const QString host = base.host().toLower();
    QString path = address->path;
    switch (address->kind) {
    case Address::Kind::http:
        if (forPush || address->hasUser)
            return std::nullopt;
        [[fallthrough]];
    case Address::Kind::https: {
        // Over the web address's own scheme, its port; over the other one, both on their
        // schemes' own ports.
        const QString scheme = address->kind == Address::Kind::https ? QStringLiteral("https") : QStringLiteral("http");
        const bool ownScheme = base.scheme().toLower() == scheme;
        const int port = address->port < 0 ? (scheme == u"https" ? 443 : 80) : address->port;
        const bool portFits = ownScheme ? port == base.port(scheme == u"https" ? 443 : 80) : address->port < 0 && base.port() < 0;
        if (address->host != host || !portFits)
            return std::nullopt;
        const QString prefix = base.path().isEmpty() ? QStringLiteral("/") : base.path();
        if (!path.startsWith(prefix))
            return std::nullopt;
        path = path.mid(prefix.size());
        break;
    }
    case Address::Kind::git:
        if (forPush || address->host != host || (address->port >= 0 && address->port != 9418))
            return std::nullopt;
        path = path.mid(1);
        break;
    case Address::Kind::ssh: {
        const bool standard = address->host == host && (address->port < 0 || address->port == 22);
        const bool overHttpsPort
            = host == u"github.com" && address->host == u"ssh.github.com" && address->port == 443;
        if (!standard && !overHttpsPort)
            return std::nullopt;
        // A URL's path starts with its slash; the scp-like form's may leave it out.
        if (path.startsWith(u'/'))
            path = path.mid(1);
        break;
    }
    }
    return repositoryPath(path);
}

// Why a command failed: its error output, or its output when it wrote no error.
QString said(const LocalGit::Result &result)
{
    return result.error.isEmpty() ? result.output : result.error;
}

} // namespace

QString lastCharacters(const QString &text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    int seen = 0;
    qsizetype position = text.size();
    while (seen < count) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            return text;
        position = previous;
        ++seen;
    }
    return text.mid(position);
}

namespace {

// Characters that draw nothing or change how the text around them is laid out, by Unicode's own
// data: the format class (bidi marks and isolates, joiners, the soft hyphen, tags, invisible
// operators), every other default-ignorable code point (variation selectors, fillers) and the
// line and paragraph separators. Shown, they would make a name read as another.
bool isUnseen(char32_t code)
{
    const UChar32 point = UChar32(code);
    const int8_t type = u_charType(point);
    return type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR || type == U_SURROGATE
        || u_hasBinaryProperty(point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

QString escaped(char32_t code)
{
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
        return QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
    if (code <= 0xFFFF)
        return QStringLiteral("\\u") + QString::number(code, 16).toUpper().rightJustified(4, u'0');
    return QStringLiteral("\\U") + QString::number(code, 16).toUpper().rightJustified(8, u'0');
}

QString escapedControls(QStringView text, bool lineBreaks)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A character past the first plane comes as two code units; a lone half is shown as one.
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        const char32_t code = pair ? QChar::surrogateToUcs4(unit, text[i + 1].unicode()) : char32_t(unit);
        if (lineBreaks && code == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // a line break written as CR LF
        if (lineBreaks && code == u'\n')
            shown += u'\n';
        else if (lineBreaks && code == u'\t')
            shown += u' ';
        else if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || isUnseen(code))
            shown += escaped(code);
        else
            shown += pair ? text.sliced(i, 2) : text.sliced(i, 1);
        if (pair)
            ++i;
    }
    return shown;
}

} // namespace

QString visibleControls(QStringView text)
{
    return escapedControls(text, true);
}

QString visibleName(QStringView text)
{
    return escapedControls(text, false);
}

QString firstCharacters(const QString &text, int count)
{
    if (count <= 0)
        return {};
    // Only the beginning is looked at: the rest could be megabytes of one character's marks.
    const bool clipped = text.size() > quotedCodeUnits;
    const qsizetype looked = clipped && text[quotedCodeUnits - 1].isHighSurrogate() ? quotedCodeUnits - 1 : quotedCodeUnits;
    const QString shown = visibleControls(QStringView(text).left(looked));
    qsizetype end = firstGraphemes(shown, count).size();
    if (end > quotedCodeUnits) {
        // A whole character where one fits, else as many code points as fit.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, shown);
        finder.setPosition(quotedCodeUnits);
        end = finder.isAtBoundary() ? quotedCodeUnits : finder.toPreviousBoundary();
        if (end <= 0)
            end = shown[quotedCodeUnits - 1].isHighSurrogate() ? quotedCodeUnits - 1 : quotedCodeUnits;
    }
    if (end >= shown.size() && !clipped)
        return shown;
    // Mid-word: back to the blank before the word, unless the word is all there is.
    qsizetype cut = end;
    if (end == shown.size() || !shown[end].isSpace()) {
        qsizetype blank = end;
        while (blank > 0 && !shown[blank - 1].isSpace())
            --blank;
        if (blank > 0)
            cut = blank;
    }
    while (cut > 0 && shown[cut - 1].isSpace())
        --cut;
    return shown.left(cut) + QStringLiteral("\u2026");
}

QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths) {
        const qsizetype slash = path.lastIndexOf(u'/');
        names << (slash >= 0 ? path.mid(slash + 1) : path);
    }
    return names;
}

QStringList splitOnBlanks(const QString &text, int maxSplits, bool dropEmpty)
{
    QStringList pieces;
    QString current;
    int splits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if ((c == u' ' || c == u'\t') && (maxSplits < 0 || splits < maxSplits)) {
            if (!(dropEmpty && current.isEmpty())) {
                pieces << current;
                ++splits;
            }
            current.clear();
            continue;
        }
        current += c;
    }
    if (!(dropEmpty && current.isEmpty()))
        pieces << current;
    return pieces;
}

std::optional<QString> secondField(const QString &line)
{
    const QStringList words = splitOnBlanks(line);
    if (words.size() < 2)
        return std::nullopt;
    return words[1];
}

QString otherRepositoryDetail(const QString &remoteURL, const QString &repoFullName)
{
    return QStringLiteral("It pushes to ") + LocalGit::withoutUserInfo(remoteURL) + QStringLiteral(", but this app releases from ")
        + repoFullName + QStringLiteral(". Choose the folder for ") + repoFullName + QStringLiteral(".");
}

QString withNextStep(QString detail, const QString &step)
{
    if (step.isEmpty())
        return detail;
    QString capital = step;
    capital[0] = capital[0].toUpper();
    detail.replace(QStringLiteral("Press Release again"), capital);
    detail.replace(QStringLiteral("press Release again"), step);
    return detail;
}

QString gitHubHTTPSAddress(const QString &repoFullName)
{
    return GitHubAppConfig::webBase().toString() + repoFullName + QStringLiteral(".git");
}

bool reachesRepository(const QString &address, const QString &remoteURL, const QString &repoFullName)
{
    if (address == remoteURL)
        return true;
    // GitHub's own ways in for a push: HTTPS and ssh.
    const std::optional<RepositoryName> named = gitHubRepositoryOf(address, true);
    return named && QString::compare(named->owner + u'/' + named->name, repoFullName, Qt::CaseInsensitive) == 0;
}

QCoro::Task<void> checkPushDestination(const LocalGit &git, QString remoteURL, QString repoFullName, QString what)
{
    const std::optional<LocalGit::Destination> where = co_await git.destination(remoteURL);
    if (where && !where->push.isEmpty()
        && std::all_of(where->push.cbegin(), where->push.cend(),
            [&](const QString &address) { return reachesRepository(address, remoteURL, repoFullName); }))
        co_return;
    const QString title = QStringLiteral("Git's settings send this release elsewhere");
    const QString advice = QStringLiteral(" Check the url settings (insteadOf, pushInsteadOf, includeIf) in this repository's and your "
                                          "own git configuration, then press Release again.");
    if (!where)
        throw Problem(title, QStringLiteral("Git couldn't say where it would push ") + what + QStringLiteral(", so it wasn't sent.") + advice);
    QStringList shown;
    for (const QString &address : where->push)
        shown << LocalGit::withoutUserInfo(address);
    throw Problem(title,
        QStringLiteral("Git would push ") + what + QStringLiteral(" to ") + shown.join(QStringLiteral(", ")) + QStringLiteral(" instead of ")
            + repoFullName + QStringLiteral(" on GitHub, so it wasn't sent.") + advice);
}

std::optional<RepositoryName> parseGitHubRemote(const QString &url)
{
    return gitHubRepositoryOf(url, false);
}

std::optional<QString> matchingRemote(const QString &remoteListing, const QString &repoFullName)
{
    const QStringList lines = remoteListing.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList words = splitOnBlanks(line);
        if (words.size() < 2)
            continue;
        const std::optional<RepositoryName> named = parseGitHubRemote(words[1]);
        if (named && QString::compare(named->owner + u'/' + named->name, repoFullName, Qt::CaseInsensitive) == 0)
            return words[0];
    }
    return std::nullopt;
}

std::optional<QString> refsRefusalTitle(const QString &output)
{
    // The fetch's own refusals of what it found among the refs (a link, a shared file, a pipe put
    // there while it ran, or a move of what a work tree has checked out): GitHub answered.
    const bool throughLink = output.contains(u"refusing to set the fetched refs through a link")
        || output.contains(u"the fetched refs were set through a link that appeared");
    if (throughLink) {
        if (output.contains(u"is a named pipe") || output.contains(u"is a socket") || output.contains(u"is a device"))
            return QStringLiteral("Git's refs in this folder hold something that isn't a file");
        if (output.contains(u"is a file with another name elsewhere"))
            return QStringLiteral("Git's refs in this folder share a file");
        return QStringLiteral("Git's refs in this folder hold a link");
    }
    if (output.contains(u"setting the fetched refs moved what a work tree has checked out"))
        return QStringLiteral("The fetch would have moved a checked-out branch");
    if (output.contains(u"the work trees' checkouts couldn't be read"))
        return QStringLiteral("Git's work trees in this folder couldn't be read");
    return std::nullopt;
}

Problem remoteProblem(const QStringList &arguments, const QString &output, const QString &branch)
{
    const QString text = output.toLower();
    const auto has = [&text](const char *word) { return text.contains(QLatin1String(word)); };
    // Brevano's own refusal comes first: git's words around it may hold any of the others.
    if (const std::optional<QString> title = refsRefusalTitle(output)) {
        // The refusal's own line, without git's progress around it.
        QString said = output;
        for (const QString &line : output.split(u'\n')) {
            if (refsRefusalTitle(line)) {
                said = line.startsWith(u"fatal: ") ? line.mid(7) : line;
                break;
            }
        }
        return Problem(*title,
            QStringLiteral("GitHub answered, but what it sent wasn't set in this folder: ") + firstCharacters(said, 400)
                + QStringLiteral(". Look at what stands among the folder's refs, then press Release again."),
            Problem::Fix::none, output);
    }
    if (has("gh006") || has("protected branch"))
        return Problem(branch + QStringLiteral(" is protected on GitHub"),
            QStringLiteral("GitHub only accepts changes to ") + branch
                + QStringLiteral(" through a pull request. Allow direct pushes in the repository's branch rules, or merge on GitHub and release from there."),
            Problem::Fix::none, output);
    if (has("workflow") && (has("scope") || has("refusing to allow")))
        return Problem(QStringLiteral("Your GitHub sign in can't change workflows"),
            QStringLiteral("The release commit includes the release workflow, and this GitHub connection isn't allowed to change workflow files. "
                           "Disconnect GitHub in Settings and connect again, allowing workflow access."),
            Problem::Fix::none, output);
    if (has("non-fast-forward") || has("fetch first") || has("rejected"))
        return Problem(QStringLiteral("GitHub moved on while releasing"),
            QStringLiteral("Someone pushed to ") + branch + QStringLiteral(" a moment ago. Press Release again to include their changes."),
            Problem::Fix::none, output);
    if (has("could not resolve host") || (has("unable to access") && has("resolve")))
        return Problem(QStringLiteral("GitHub can't be reached"), QStringLiteral("Check the internet connection and press Release again."),
            Problem::Fix::none, output);
    if (has("could not read username") || has("terminal prompts disabled"))
        return Problem(QStringLiteral("This computer has no GitHub login for git"),
            QStringLiteral("Git on this computer has never been given a GitHub login, so it can't push. Connect GitHub once and the app pushes with that."),
            Problem::Fix::connectGitHub, output);
    if (has("authentication failed") || has("403") || has("permission to"))
        return Problem(QStringLiteral("GitHub refused the push"),
            QStringLiteral("The connected GitHub account can't push to this repository. Connect an account with write access in Settings."),
            Problem::Fix::none, output);
    return Problem(QStringLiteral("Git couldn't reach GitHub"),
        QStringLiteral("git ") + arguments.value(0) + QStringLiteral(" stopped: ") + firstCharacters(output, 400), Problem::Fix::none, output);
}

QCoro::Task<QString> remoteGit(const LocalGit &git, QStringList arguments, QString branch)
{
    const LocalGit::Result result = co_await git.attempt(arguments);
    if (result.status != 0)
        throw remoteProblem(arguments, said(result), branch);
    co_return result.output;
}

QCoro::Task<QString> runGit(const LocalGit &git, QStringList arguments, std::optional<QString> input)
{
    const LocalGit::Result result = co_await git.attempt(arguments, std::move(input));
    if (result.status != 0)
        throw Problem(QStringLiteral("Git couldn't finish the release"),
            QStringLiteral("git ") + arguments.value(0) + QStringLiteral(" stopped: ") + firstCharacters(said(result), 400),
            Problem::Fix::none, result.text());
    co_return result.output;
}

QHash<QString, QString> parseRemoteTags(const QString &lsRemoteOutput)
{
    QHash<QString, QString> tags;
    const QStringList lines = lsRemoteOutput.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList pieces = line.split(u'\t', Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            continue;
        QString name = pieces[1].mid(10);
        if (name.endsWith(u"^{}")) {
            name.chop(3);
            tags.insert(name, pieces[0]);
        } else if (!tags.contains(name)) {
            tags.insert(name, pieces[0]);
        }
    }
    return tags;
}

QCoro::Task<QHash<QString, QString>> remoteTags(const LocalGit &git, QString remoteURL, QString branch)
{
    const QStringList arguments {QStringLiteral("ls-remote"), QStringLiteral("--tags"), remoteURL};
    const LocalGit::Result result = co_await git.attempt(arguments);
    if (result.status != 0)
        throw remoteProblem(arguments, said(result), branch);
    // Read by the line: a tag whose name isn't UTF-8 can't be one of ours and is passed over. Off
    // the window's thread: GitHub may hold hundreds of thousands.
    co_return co_await runInBackground([bytes = result.bytes] {
        QStringList lines;
        for (const QByteArray &line : bytes.split('\n')) {
            if (const std::optional<QString> text = strictUtf8(line))
                lines << *text;
        }
        return parseRemoteTags(lines.join(u'\n'));
    });
}

std::optional<Problem> unsafeVersion(const QString &version, const QString &field)
{
    // An allow-list: the number becomes a tag, a quoted string of a build script and, through the
    // release switch on the build machine, a word of a shell command, where any other character
    // could end the word or start a command of its own. \z, unlike $, never matches before a final
    // line feed.
    static const QRegularExpression allowed(QStringLiteral("\\A[A-Za-z0-9][A-Za-z0-9._+-]*\\z"));
    const QString trimmed = version.trimmed();
    if (allowed.match(trimmed).hasMatch())
        return std::nullopt;
    const QString name = field.isEmpty() ? QStringLiteral("version") : field;
    return Problem(field.isEmpty() ? QStringLiteral("This version can't be released") : QStringLiteral("The ") + field + QStringLiteral(" can't be released"),
        QStringLiteral("The ") + name + QStringLiteral(" \u201c") + trimmed
            + QStringLiteral("\u201d holds characters that tags, project files and build commands can't take, such as quotes, $, ;, & or blanks. "
                             "Use letters, digits, dots and dashes, starting with a letter or digit, like 1.4.0."));
}

std::optional<Problem> unsafeBuild(const QString &build, const QString &field)
{
    static const QRegularExpression digitsAndDots(QStringLiteral("\\A[0-9]+(\\.[0-9]+)*\\z"));
    const QString trimmed = build.trimmed();
    const QString name = field.isEmpty() ? QStringLiteral("build number") : field;
    const QString title = field.isEmpty() ? QStringLiteral("This build number can't be released")
                                          : QStringLiteral("The ") + field + QStringLiteral(" can't be released");
    if (!digitsAndDots.match(trimmed).hasMatch())
        return Problem(title,
            QStringLiteral("The ") + name + QStringLiteral(" \u201c") + trimmed
                + QStringLiteral("\u201d must be digits and dots, like 42 or 1.0.3."));
    // A number past 64 bits cannot be counted with: the tag would quietly take the next number
    // after the existing ones instead.
    for (const QStringView piece : QStringView(trimmed).split(u'.')) {
        bool fits = false;
        (void)piece.toLongLong(&fits);
        if (!fits)
            return Problem(title,
                QStringLiteral("The ") + name + QStringLiteral(" \u201c") + trimmed
                    + QStringLiteral("\u201d is too large: each number in it can be at most 9223372036854775807."));
    }
    return std::nullopt;
}

} // namespace LocalRelease
