/*
 * Fetches a web page and reduces its HTML to plain text lines, reporting failures as errors worded
 * for the user. The fetch checks the link, downloads the body, then runs the extraction on a pool
 * thread and waits for its result. Extraction is a chain of text substitutions, not an HTML parse,
 * and each stage relies on what earlier ones removed or left in place. Its last two stages decode
 * character references and tidy the lines, and they run only after the tags are gone.
 */
#include "app/core/PrivacyPolicyText.h"

#include "app/core/NetworkError.h"
#include "app/core/Telemetry.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThreadPool>

namespace {

constexpr auto ci = QRegularExpression::CaseInsensitiveOption;

QString fetchErrorText(PrivacyPolicyText::FetchError::Kind kind)
{
    // The switch has no default, so a compiler that checks enum switches can point out a kind
    // added later; noText leaves the switch for the text below it.
    switch (kind) {
    case PrivacyPolicyText::FetchError::Kind::badLink:
        return QStringLiteral("The Privacy Policy URL isn't a web address. Check it, or paste the text instead.");
    case PrivacyPolicyText::FetchError::Kind::unreachable:
        return QStringLiteral("We couldn't open your privacy page. Check the link, or paste the text instead.");
    case PrivacyPolicyText::FetchError::Kind::noText:
        break;
    }
    return QStringLiteral("Your privacy page had no text we could read. Paste the text instead.");
}

// Keys are lower case because the lookup lowers the name first, so a new entry with a capital in
// its key would not be found.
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
    // An invalid pattern leaves the text as it was.
    if (!pattern.isValid())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    // Matching runs over the original text, so the offsets stay valid while `out` grows, and what
    // `replace` returns is not searched again.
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

} // namespace

PrivacyPolicyText::FetchError::FetchError(Kind kind, QString detail)
    : BrevanoError(fetchErrorText(kind), std::move(detail))
    , m_kind(kind)
{ }

// Puts the address back in place of an element that carries it encoded in hex. The first byte is a
// key XORed with each later one: 2a4b6a48 has key 2a, and 4b, 6a, 48 become 61, 40, 62, which is
// a@b. The \1 in the pattern makes the closing tag match the opening one.
QString PrivacyPolicyText::decodeProtectedEmails(const QString &html)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re(<(span|a)\b[^>]*data-cfemail="([0-9a-fA-F]+)"[^>]*>[\s\S]*?</\1\s*>)re"), ci);
    return replaceMatches(html, pattern, [](const QRegularExpressionMatch &match) -> QString {
        const QString hex = match.captured(2);
        QByteArray bytes;
        // Reads whole pairs only, so an odd last digit is dropped.
        for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
            bytes.append(char(hex.mid(i, 2).toUInt(nullptr, 16)));
        if (bytes.size() >= 2) {
            const char mask = bytes.at(0);
            QByteArray decoded;
            for (qsizetype i = 1; i < bytes.size(); ++i)
                decoded.append(char(bytes.at(i) ^ mask));
            // Stateless makes a UTF-8 sequence cut off at the end count as an error instead of
            // being held for a next call.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = utf8.decode(decoded);
            if (!utf8.hasError() && text.contains(QLatin1Char('@')))
                return text;
        }
        // Anything that does not decode to text with an @ keeps its element as written.
        return match.captured(0);
    });
}

// One pass, so a reference is decoded once: &amp;lt; becomes &lt; and not <. Unknown names stay as
// they are.
QString PrivacyPolicyText::decodeEntities(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);)"));
    return replaceMatches(text, pattern, [](const QRegularExpressionMatch &match) -> QString {
        const QString ref = match.captured(1);
        if (ref.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = ref.size() > 1 && (ref.at(1) == QLatin1Char('x') || ref.at(1) == QLatin1Char('X'));
            const uint value = hex ? ref.mid(2).toUInt(&ok, 16) : ref.mid(1).toUInt(&ok, 10);
            // Only Unicode scalar values are converted: up to 0x10FFFF and no surrogates. The `ok`
            // test catches numbers too big for a uint.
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
    // The last line has no break after it, so it is added here.
    lines.append(current);

    static const QRegularExpression blanks(QStringLiteral("[ \\t\\x{00A0}]+"));
    const QString bullet = QStringLiteral("\u2022");
    const QString bulletPrefix = QStringLiteral("\u2022 ");
    QStringList out;
    for (const QString &line : std::as_const(lines)) {
        const QString joined = line.split(blanks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // A bullet with nothing after it counts as a blank line. Blanks are kept one at a time and
        // never at the start, so `out` holds no two in a row.
        if (joined.isEmpty() || joined == bullet) {
            if (!out.isEmpty() && !out.last().isEmpty())
                out.append(QString());
        } else if (joined.startsWith(bulletPrefix) && out.size() >= 2 && out.last().isEmpty()
            && out.at(out.size() - 2).startsWith(bulletPrefix)) {
            // The blank between two bullets is overwritten, which keeps lists tight: "• a", "", "•
            // b" becomes "• a", "• b".
            out.last() = joined;
        } else {
            out.append(joined);
        }
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.join(QLatin1Char('\n'));
}

QString PrivacyPolicyText::extractText(const QString &html)
{
    QString text = html;
    for (const char *element :
        {"script", "style", "noscript", "svg", "head", "nav", "header", "footer", "form", "button"}) {
        // The \b keeps the pattern for head from matching a header tag. A space is left behind so
        // the words on either side do not run together.
        const QString name = QString::fromLatin1(element);
        const QRegularExpression pattern(QStringLiteral("<%1\\b[^>]*>[\\s\\S]*?</%1\\s*>").arg(name), ci);
        text.replace(pattern, QStringLiteral(" "));
    }
    static const QRegularExpression comment(QStringLiteral("<!--[\\s\\S]*?-->"));
    text.replace(comment, QStringLiteral(" "));
    // The encoded address sits in a tag's attribute, so this has to come before tags are stripped.
    text = decodeProtectedEmails(text);

    // Narrows the text to main, or to article when there is no main; with neither, all of it is
    // used. The match is greedy, from the first opening tag to the last closing one, so several
    // articles are kept together with what lies between them.
    for (const char *container : {"main", "article"}) {
        const QRegularExpression pattern(
            QStringLiteral("<%1\\b[^>]*>[\\s\\S]*</%1\\s*>").arg(QString::fromLatin1(container)), ci);
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch()) {
            text = match.captured(0);
            break;
        }
    }

    static const QRegularExpression listItem(QStringLiteral("<li\\b[^>]*>"), ci);
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), ci);
    static const QRegularExpression block(
        QStringLiteral("</?(p|div|section|h[1-6]|ul|ol|li|tr|table|blockquote)\\b[^>]*>"), ci);
    static const QRegularExpression anyTag(QStringLiteral("<[^>]+>"));
    // List items go before blocks, because the block pattern also matches <li> and would take it
    // without leaving a bullet.
    text.replace(listItem, QStringLiteral("\n\u2022 "));
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(block, QStringLiteral("\n\n"));
    // Other tags vanish without a space, so a word partly in bold stays whole.
    text.replace(anyTag, QString());
    // Decoding after the tags are stripped keeps an escaped &lt;b&gt; as visible text; done
    // earlier, it would be removed as a tag.
    text = decodeEntities(text);
    return tidyLines(text);
}

// Both parameters are taken by value, so they live in the coroutine across its suspensions.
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
    try {
        response = co_await Telemetry::data(request, cancel);
    } catch (const Cancelled &) {
        // Passed on unchanged, ahead of the general handler, so a cancelled fetch is not reported
        // as an unreachable page.
        throw;
    } catch (const std::exception &error) {
        throw FetchError(FetchError::Kind::unreachable, QString::fromUtf8(error.what()));
    }
    if (response.isHttp() && !response.isSuccess())
        throw FetchError(FetchError::Kind::unreachable, QStringLiteral("status %1").arg(response.status));

    // Regular expressions over a large page take a while: keep them off the main thread.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    QThreadPool::globalInstance()->start([promise, body = std::move(response.body)]() {
        promise->start();
        promise->addResult(extractText(QString::fromUtf8(body)));
        promise->finish();
    });
    const QString text = co_await future;
    // The pool task does not look at the token, so a cancel made during extraction is noticed only
    // here, once the text is ready.
    CancelToken::check(cancel);
    if (text.isEmpty())
        throw FetchError(FetchError::Kind::noText);
    co_return text;
}
