/*
 * Downloads a web page and reduces its HTML to plain, readable lines. The download is checked and
 * awaited first; the body then goes to a background task that runs a fixed chain of text passes,
 * each taking the output of the one before. The order matters: unwanted elements go first,
 * addresses held in attributes are recovered while their tags still exist, tags become line
 * breaks, and character references are decoded after the last tag is gone. Failures surface as
 * FetchError with a message for the user, while a cancel travels on as itself.
 */
#include "app/ai/PrivacyPolicyText.h"

#include "app/core/Background.h"
#include "app/core/NetworkError.h"
#include "app/core/Telemetry.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace {

QString fetchErrorText(PrivacyPolicyText::FetchError::Kind kind)
{
    switch (kind) {
    case PrivacyPolicyText::FetchError::Kind::badLink:
        return QStringLiteral("The Privacy Policy URL isn't a web address. Check it, or paste the text instead.");
    case PrivacyPolicyText::FetchError::Kind::unreachable:
        return QStringLiteral("We couldn't open your privacy page. Check the link, or paste the text instead.");
    // This kind shares the return after the switch, which also gives the function a result for a
    // value outside the enum.
    case PrivacyPolicyText::FetchError::Kind::noText:
        break;
    }
    return QStringLiteral("Your privacy page had no text we could read. Paste the text instead.");
}

// Keys must be in lower case, because decodeEntities lowers the name before the lookup; a key with
// a capital would not be found. The non-breaking space maps to a plain one.
const QHash<QString, QString> &namedEntities()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("mdash"), QStringLiteral("\u2014")},
        {QStringLiteral("ndash"), QStringLiteral("\u2013")},
        {QStringLiteral("hellip"), QStringLiteral("\u2026")},
        {QStringLiteral("copy"), QStringLiteral("\u00A9")},
        {QStringLiteral("rsquo"), QStringLiteral("\u2019")},
        {QStringLiteral("lsquo"), QStringLiteral("\u2018")},
        {QStringLiteral("rdquo"), QStringLiteral("\u201D")},
        {QStringLiteral("ldquo"), QStringLiteral("\u201C")},
        {QStringLiteral("middot"), QStringLiteral("\u00B7")},
        {QStringLiteral("bull"), QStringLiteral("\u2022")},
        {QStringLiteral("reg"), QStringLiteral("\u00AE")},
        {QStringLiteral("trade"), QStringLiteral("\u2122")},
    };
    return table;
}

// Replaces each match by what `replace` returns, copying the text between matches unchanged.
template <typename F> QString replaceMatches(const QString &text, const QRegularExpression &pattern, F replace)
{
    if (!pattern.isValid())
        return text;
    QString out;
    out.reserve(text.size());
    // End of the previous match, and so the start of the text still to be copied. What follows the
    // final match is appended after the loop.
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += replace(match);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The page is outside input: every pass below reads it once from left to right, so a crafted page
// costs time in proportion to its size. Each pass gives what its regular expression would
// (written beside it), without the backtracking.

bool isWordChar(QChar c)
{
    // ASCII only, so a tag name ends at the first character that is not a letter, digit or
    // underscore, as \b would end it in the patterns written beside the passes.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

bool isBlank(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
        return true;
    default:
        return false;
    }
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool hasAt(QStringView text, qsizetype at, QLatin1String word)
{
    return at + word.size() <= text.size() && text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The run of ASCII word characters from `at`.
QStringView wordAt(QStringView text, qsizetype at)
{
    // `at` may equal the text's size, as it does for a "<" that is the last character; the result
    // is then an empty word, which matches no tag name.
    qsizetype end = at;
    while (end < text.size() && isWordChar(text.at(end)))
        ++end;
    return text.mid(at, end - at);
}

// "<name\b" at `at`.
bool isOpening(QStringView text, qsizetype at, QLatin1String name)
{
    // Comparing the whole word is what stands in for \b: "<header>" yields "header" and is not
    // taken for "head". A closing tag yields an empty word because "/" is no word character, so it
    // does not count as an opening.
    return text.at(at) == u'<' && wordAt(text, at + 1).compare(name, Qt::CaseInsensitive) == 0;
}

// A half-open range of positions in the full text, with `end` one past the last character. The
// default of -1 means nothing was found, so check `begin` before using either.
struct Span
{
    qsizetype begin = -1;
    qsizetype end = -1;
};

// The first "</name\s*>" that begins at or after `from`; none when begin < 0.
Span closingTag(QStringView text, qsizetype from, QLatin1String name)
{
    for (qsizetype at = from; (at = text.indexOf(u"</", at)) >= 0; at += 2) {
        if (!hasAt(text, at + 2, name))
            continue;
        qsizetype i = at + 2 + name.size();
        while (i < text.size() && isBlank(text.at(i)))
            ++i;
        // The ">" has to follow the name directly or after blanks. When looking for "head",
        // "</header>" passes the prefix test above but stops here at its second "e", and the
        // search goes on.
        if (i < text.size() && text.at(i) == u'>')
            return Span {at, i + 1};
    }
    return {};
}

// <name\b[^>]*>[\s\S]*?</name\s*>  ->  `with`
QString replaceElements(const QString &html, QLatin1String name, QStringView with)
{
    const QStringView text(html);
    QString out;
    // Everything before `copied` has already been written to `out` or replaced. Text that is
    // passed over is not copied at once but in one piece, when the next replacement is made or the
    // loop ends.
    qsizetype copied = 0;
    for (qsizetype at = 0; (at = text.indexOf(u'<', at)) >= 0;) {
        if (!isOpening(text, at, name)) {
            ++at;
            continue;
        }
        // No later element can end when this one cannot.
        const qsizetype gt = text.indexOf(u'>', at + 1);
        if (gt < 0)
            break;
        // The search starts behind the opening tag's ">" and takes the first closing tag, like the
        // lazy pattern. "a<script>x</script>b" with a space as replacement becomes "a b", so the
        // words on both sides stay apart.
        const Span close = closingTag(text, gt + 1, name);
        if (close.begin < 0)
            break;
        out += text.mid(copied, at - copied);
        out += with;
        copied = at = close.end;
    }
    out += text.mid(copied);
    return out;
}

// <!--[\s\S]*?-->  ->  `with`
QString replaceComments(const QString &html, QStringView with)
{
    const QStringView text(html);
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = 0; (at = text.indexOf(u"<!--", at)) >= 0;) {
        // Starting four characters on keeps the dashes of the opening from also serving as those
        // of the end: "<!-->" alone does not count as a complete comment.
        const qsizetype end = text.indexOf(u"-->", at + 4);
        if (end < 0)
            break;
        out += text.mid(copied, at - copied);
        out += with;
        copied = at = end + 3;
    }
    // A comment that is never closed stops the loop, and the text from its opening on is kept as
    // it is.
    out += text.mid(copied);
    return out;
}

// <name\b[^>]*>[\s\S]*</name\s*>: the first opening tag through the last closing tag after it.
std::optional<QString> outerElement(const QString &html, QLatin1String name)
{
    const QStringView text(html);
    qsizetype open = -1;
    for (qsizetype at = 0; (at = text.indexOf(u'<', at)) >= 0; ++at) {
        if (isOpening(text, at, name)) {
            open = at;
            break;
        }
    }
    if (open < 0)
        return std::nullopt;
    const qsizetype gt = text.indexOf(u'>', open + 1);
    if (gt < 0)
        return std::nullopt;
    qsizetype last = -1;
    // Walks through all later closing tags and keeps the end of the last one. For
    // "<article>A</article>x<article>B</article>" the result spans both articles and the "x"
    // between them. The container's own tags are included and fall to the later tag passes.
    for (Span close = closingTag(text, gt + 1, name); close.begin >= 0; close = closingTag(text, close.end, name))
        last = close.end;
    if (last < 0)
        return std::nullopt;
    return html.mid(open, last - open);
}

// Replaces each tag "<…>" (through the first ">" after its "<") that `accepts` takes by `with`.
template <typename Accept> QString replaceTags(const QString &html, Accept accepts, QStringView with)
{
    const QStringView text(html);
    QString out;
    qsizetype copied = 0;
    qsizetype gt = -1;
    for (qsizetype at = 0; (at = text.indexOf(u'<', at)) >= 0;) {
        // `gt` stays valid for every "<" that lies before it, so it is looked up again only once
        // `at` has passed it. In "a < b <li>" both "<" share the one ">", and a run of many "<"
        // does not cause a new scan for each.
        if (gt <= at) {
            gt = text.indexOf(u'>', at + 1);
            if (gt < 0)
                break;
        }
        // A rejected "<" moves the search on by one character, not past the ">", since another "<"
        // before the same ">" may still be accepted.
        if (!accepts(text, at, gt)) {
            ++at;
            continue;
        }
        out += text.mid(copied, at - copied);
        out += with;
        copied = at = gt + 1;
    }
    out += text.mid(copied);
    return out;
}

// data-cfemail="([0-9a-fA-F]+)" inside [from, to): the hex of the last one, as the greedy
// pattern would take it; begin < 0 when there is none.
Span lastProtectedEmail(QStringView text, qsizetype from, qsizetype to)
{
    static const QLatin1String attribute("data-cfemail=\"");
    Span found;
    const QStringView tag = text.mid(from, to - from);
    for (qsizetype at = 0; (at = tag.indexOf(attribute, at, Qt::CaseInsensitive)) >= 0;) {
        qsizetype end = at + attribute.size();
        while (end < tag.size() && isHexDigit(tag.at(end)))
            ++end;
        // Counts only with at least one hex digit and a closing quote right after the digits.
        // `from` is added because the positions were found in the tag alone, while callers index
        // the full text.
        if (end > at + attribute.size() && end < tag.size() && tag.at(end) == u'"')
            found = Span {from + at + attribute.size(), from + end};
        at = end;
    }
    return found;
}

// The first byte is a key and each later byte is XORed with it. For hex "20416042" the key is
// 0x20, and 0x41, 0x60, 0x42 become 0x61, 0x40, 0x62, which reads "a@b". An odd digit at the end
// is ignored.
QString decodedEmail(QStringView hex)
{
    QByteArray bytes;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        bytes.append(char(hex.mid(i, 2).toUInt(nullptr, 16)));
    // A key with nothing behind it holds no address.
    if (bytes.size() < 2)
        return {};
    const char mask = bytes.at(0);
    QByteArray decoded;
    for (qsizetype i = 1; i < bytes.size(); ++i)
        decoded.append(char(bytes.at(i) ^ mask));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(decoded);
    // Bytes that are not valid UTF-8, or text without "@", give an empty string, which the caller
    // takes as a sign to leave the element alone.
    return !utf8.hasError() && text.contains(QLatin1Char('@')) ? text : QString();
}

} // namespace

PrivacyPolicyText::FetchError::FetchError(Kind kind, QString detail)
    : BrevanoError(fetchErrorText(kind), std::move(detail))
    , m_kind(kind)
{ }

// <(span|a)\b[^>]*data-cfemail="([0-9a-fA-F]+)"[^>]*>[\s\S]*?</\1\s*>  ->  the address, when the
// hex decodes to one; else the element stays as it was.
QString PrivacyPolicyText::decodeProtectedEmails(const QString &html)
{
    const QStringView text(html);
    QString out;
    qsizetype copied = 0;
    // Once no closing tag follows, none follows any later opening tag of that name either.
    bool spanCloses = true;
    bool anchorCloses = true;
    // The last opening tag's end and attribute, kept for the other "<" inside the same tag.
    qsizetype tagEnd = -1;
    Span hex;
    for (qsizetype at = 0; (at = text.indexOf(u'<', at)) >= 0;) {
        const QStringView word = wordAt(text, at + 1);
        const bool isSpan = word.compare(QLatin1String("span"), Qt::CaseInsensitive) == 0;
        const bool isAnchor = word.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0;
        // Passes over any tag other than a span or an anchor, and also those two once their
        // closing tag is known to be absent from the rest, which spares a repeated scan to the end
        // of the page.
        if (!(isSpan ? spanCloses : isAnchor && anchorCloses)) {
            ++at;
            continue;
        }
        if (tagEnd <= at) {
            tagEnd = text.indexOf(u'>', at + 1);
            if (tagEnd < 0)
                break;
            hex = lastProtectedEmail(text, at, tagEnd);
        }
        const qsizetype nameEnd = at + 1 + word.size();
        // `hex` may have been found from an earlier "<" that shares this tag end, so it can lie in
        // front of the current name. As it is the last such attribute before the ">", there is
        // then none behind this name either.
        if (hex.begin < 0 || hex.begin < nameEnd) {
            ++at;
            continue;
        }
        const QLatin1String name = isSpan ? QLatin1String("span") : QLatin1String("a");
        const Span close = closingTag(text, tagEnd + 1, name);
        if (close.begin < 0) {
            (isSpan ? spanCloses : anchorCloses) = false;
            ++at;
            continue;
        }
        out += text.mid(copied, at - copied);
        const QString email = decodedEmail(text.mid(hex.begin, hex.end - hex.begin));
        // Replaces the whole element, including its visible text, by the address. If decoding
        // failed, the same stretch is copied unchanged, so `copied` can move on in both cases.
        out += email.isEmpty() ? text.mid(at, close.end - at) : QStringView(email);
        copied = at = close.end;
    }
    out += text.mid(copied);
    return out;
}

QString PrivacyPolicyText::decodeEntities(const QString &text)
{
    // The semicolon is required, so a bare "&" or "&copy" in running text or in a query string is
    // left untouched.
    static const QRegularExpression pattern(QStringLiteral(R"(&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);)"));
    // One pass over the original text, so replaced text is not read again: "&amp;lt;" becomes
    // "&lt;" and not "<".
    return replaceMatches(text, pattern, [](const QRegularExpressionMatch &match) -> QString {
        const QString ref = match.captured(1);
        if (ref.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = ref.size() > 1 && (ref.at(1) == QLatin1Char('x') || ref.at(1) == QLatin1Char('X'));
            const uint value = hex ? ref.mid(2).toUInt(&ok, 16) : ref.mid(1).toUInt(&ok, 10);
            // Takes only values that are Unicode scalars: "&#8217;" and "&#x2019;" both give the
            // right single quote. Surrogates, values above 0x10FFFF and numbers too large for a
            // uint (`ok` is false) stay as they were written.
            if (ok && value < 0x110000 && !(value >= 0xD800 && value <= 0xDFFF)) {
                const char32_t scalar = value;
                return QString::fromUcs4(&scalar, 1);
            }
            return match.captured(0);
        }
        const auto it = namedEntities().constFind(ref.toLower());
        return it != namedEntities().constEnd() ? it.value() : match.captured(0);
    });
}

QString PrivacyPolicyText::tidyLines(const QString &text)
{
    QStringList lines;
    QString current;
    for (QChar c : text) {
        if (isLineBreak(c)) {
            lines.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last line has no break after it, so it is added here; without this the end of the text
    // would be lost.
    lines.append(current);

    // Includes the non-breaking space, which can still arrive through a numeric reference such as
    // "&#160;".
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\x{00A0}]+"));
    const QString bullet = QStringLiteral("\u2022");
    const QString bulletPrefix = QStringLiteral("\u2022 ");
    QStringList out;
    for (const QString &line : std::as_const(lines)) {
        // Splitting and joining both trims the line and shrinks each inner run of blanks to a
        // single space.
        const QString joined = line.split(blanks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // A bullet without text counts as an empty line. Empty lines are dropped at the start and
        // merged to one elsewhere, since one is added only after a line that has text.
        if (joined.isEmpty() || joined == bullet) {
            if (!out.isEmpty() && !out.last().isEmpty())
                out.append(QString());
        } else if (joined.startsWith(bulletPrefix) && out.size() >= 2 && out.last().isEmpty()
            && out.at(out.size() - 2).startsWith(bulletPrefix)) {
            // Overwrites the empty line between two bullet items, so a list stays tight: "• A",
            // "", "• B" becomes "• A", "• B". An empty line between a paragraph and the first item
            // is kept.
            out.last() = joined;
        } else {
            out.append(joined);
        }
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.join(QLatin1Char('\n'));
}

QString PrivacyPolicyText::extractText(const QString &html, const std::shared_ptr<CancelToken> &cancel)
{
    const QString space = QStringLiteral(" ");
    QString text = html;
    // Removes parts that hold code, drawings or page furniture rather than policy text. They go
    // before the search for the main container, so that markup inside a script, for instance,
    // cannot be taken for the page's own.
    for (const char *element :
        {"script", "style", "noscript", "svg", "head", "nav", "header", "footer", "form", "button"}) {
        CancelToken::check(cancel);
        text = replaceElements(text, QLatin1String(element), space);
    }
    text = replaceComments(text, space);
    CancelToken::check(cancel);
    // Has to run before any pass that strips tags, because the address is held in an attribute and
    // would vanish with its tag.
    text = decodeProtectedEmails(text);

    // Prefers "main" to "article" and stops at the first that is found. A page with neither keeps
    // its whole remaining text.
    for (const char *container : {"main", "article"}) {
        CancelToken::check(cancel);
        if (std::optional<QString> inner = outerElement(text, QLatin1String(container))) {
            text = std::move(*inner);
            break;
        }
    }

    // List items come before the block tags below, which also include "li": once an opening tag
    // has become a bullet, only its closing tag is left for that pass to turn into a break.
    CancelToken::check(cancel);
    // <li\b[^>]*>
    text = replaceTags(
        text, [](QStringView t, qsizetype at, qsizetype) { return isOpening(t, at, QLatin1String("li")); },
        u"\n\u2022 ");
    // <br\s*/?>
    text = replaceTags(
        text,
        [](QStringView t, qsizetype at, qsizetype gt) {
            if (!hasAt(t, at + 1, QLatin1String("br")))
                return false;
            // Steps past "<br"; from there only blanks and one optional slash may stand before the
            // ">". "<br />" is accepted, while "<broken>" stops at the "o".
            qsizetype i = at + 3;
            while (i < gt && isBlank(t.at(i)))
                ++i;
            if (i < gt && t.at(i) == u'/')
                ++i;
            return i == gt;
        },
        u"\n");
    // Breaks may pile up here, since tidyLines merges them. "<ul><li>A</li><li>B</li></ul>" ends
    // as the two lines "• A" and "• B".
    CancelToken::check(cancel);
    // </?(p|div|section|h[1-6]|ul|ol|li|tr|table|blockquote)\b[^>]*>
    text = replaceTags(
        text,
        [](QStringView t, qsizetype at, qsizetype) {
            static const QStringList blocks {QStringLiteral("p"), QStringLiteral("div"), QStringLiteral("section"),
                QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"),
                QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("ul"), QStringLiteral("ol"),
                QStringLiteral("li"), QStringLiteral("tr"), QStringLiteral("table"), QStringLiteral("blockquote")};
            // Skips the slash of a closing tag, so both ends of a block produce a break and text
            // before and after it is separated.
            const qsizetype nameAt = at + 1 < t.size() && t.at(at + 1) == u'/' ? at + 2 : at + 1;
            const QStringView word = wordAt(t, nameAt);
            return std::any_of(blocks.cbegin(), blocks.cend(),
                [&](const QString &block) { return word.compare(block, Qt::CaseInsensitive) == 0; });
        },
        u"\n\n");
    // <[^>]+>
    text = replaceTags(
        text, [](QStringView, qsizetype at, qsizetype gt) { return gt > at + 1; }, u"");
    CancelToken::check(cancel);
    // Must follow the removal of tags: a page that shows "&lt;b&gt;" as text would otherwise have
    // it turned into a tag and deleted. It also precedes tidyLines, so that decoded spaces are
    // tidied too.
    text = decodeEntities(text);
    CancelToken::check(cancel);
    return tidyLines(text);
}

QCoro::Task<QString> PrivacyPolicyText::fetch(QString link, std::shared_ptr<CancelToken> cancel)
{
    const QString trimmed = link.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    // The scheme as written: exactly "http" or "https".
    const QString writtenScheme = trimmed.section(QLatin1Char(':'), 0, 0);
    if (!url.isValid() || (writtenScheme != QLatin1String("https") && writtenScheme != QLatin1String("http"))
        || url.host().isEmpty())
        throw FetchError(FetchError::Kind::badLink);

    HttpRequest request(url);
    request.timeout = std::chrono::seconds(60);
    request.maxResponseBytes = maxPageBytes;
    HttpResponse response;
    // Cancelled has its own handler ahead of the general one, so a cancel reaches the caller as
    // such and is not reported as an unreachable page. Other errors keep their text as the detail.
    try {
        response = co_await Telemetry::data(request, cancel);
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &error) {
        throw FetchError(FetchError::Kind::unreachable, QString::fromUtf8(error.what()));
    }
    // The status is judged only for HTTP responses; one that is unsuccessful ends here, so the
    // text of an error page is not taken for the policy.
    if (response.isHttp() && !response.isSuccess())
        throw FetchError(FetchError::Kind::unreachable, QStringLiteral("status %1").arg(response.status));

    // A large page takes a while: off the main thread, and a cancel stops it between passes.
    auto extracting = runInBackground(
        [cancel, body = std::move(response.body)]() { return extractText(QString::fromUtf8(body), cancel); });
    const QString text = co_await std::move(extracting);
    // Catches a cancel that came after the last check inside extractText, before the result is
    // judged or returned.
    CancelToken::check(cancel);
    if (text.isEmpty())
        throw FetchError(FetchError::Kind::noText);
    co_return text;
}
