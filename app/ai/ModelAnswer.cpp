/*
 * Turns a model's free-form reply into something the program can use: a JSON object, or a text
 * short enough for a limit. Reading goes from strict to lenient, first the whole reply without its
 * fences, then just the part between its outer braces. Failure to find an object is reported as an
 * empty optional, so callers need no exception handling.
 */
#include "app/ai/ModelAnswer.h"

#include <QJsonDocument>
#include <QTextBoundaryFinder>

namespace ModelAnswer {

namespace {

const QString fence = QStringLiteral("```");

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}

} // namespace

QString trimSpaces(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].isSpace() && !isLineBreak(text[start]))
        ++start;
    while (end > start && text[end - 1].isSpace() && !isLineBreak(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString stripCodeFences(const QString &answer)
{
    QString text = answer.trimmed();
    // An opening fence goes with the rest of its line, so "```json" leaves no tag behind; without
    // a line break just the three backticks are dropped.
    if (text.startsWith(fence)) {
        const qsizetype lineBreak = text.indexOf(u'\n');
        text = lineBreak >= 0 ? text.mid(lineBreak + 1) : text.mid(fence.size());
    }
    if (text.endsWith(fence))
        text.chop(fence.size());
    return text.trimmed();
}

std::optional<QString> braceSlice(const QString &text)
{
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.lastIndexOf(u'}');
    if (open < 0 || close < 0 || open > close)
        return std::nullopt;
    return text.mid(open, close - open + 1);
}

std::optional<QJsonObject> readObject(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QJsonObject> jsonObject(const QString &answer)
{
    const QString stripped = stripCodeFences(answer);
    if (std::optional<QJsonObject> object = readObject(stripped))
        return object;
    // The slice also rescues an object wrapped in an array: [{"a":1}] is no object as a whole, but
    // its slice {"a":1} is.
    if (const std::optional<QString> slice = braceSlice(stripped))
        return readObject(*slice);
    return std::nullopt;
}

QString fit(const QString &text, int limit)
{
    if (limit <= 0 || text.size() <= limit)
        return text;
    // Cut at the last character boundary within the limit, so no character is split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(limit);
    const qsizetype cut = finder.isAtBoundary() ? limit : std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    const QString shortened = text.left(cut);
    // With limit 8, "Plan your day" is first cut to "Plan you" and then, at the space at index 4,
    // to "Plan". A single long word has no space and keeps the hard cut.
    for (qsizetype i = shortened.size() - 1; i >= 0; --i) {
        if (shortened[i].isSpace())
            return trimSpaces(shortened.left(i));
    }
    return shortened;
}

} // namespace ModelAnswer
