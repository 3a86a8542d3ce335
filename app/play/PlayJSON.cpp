/*
 * Reads the bytes Google Play answers with and prepares them for error details. parse turns
 * unreadable input into a PlayJSONError, while utf8Text and leadingCharacters give back an empty
 * or shortened text. httpErrorText builds on leadingCharacters, so a long error page stays out of
 * the message.
 */
#include "app/play/PlayJSON.h"
#include "app/core/Utf8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

PlayJSONError::PlayJSONError(QString parserMessage)
    : BrevanoError(QStringLiteral("Google Play sent an answer that couldn't be read."), std::move(parserMessage))
{ }

namespace PlayJSON {

QJsonValue parse(const QByteArray &bytes)
{
    // QJsonDocument holds only arrays and objects; wrapping the text in an array lets a bare
    // top-level value parse too, so callers can tell "not JSON" from "JSON of another shape".
    QByteArray wrapped;
    wrapped.reserve(bytes.size() + 2);
    wrapped.append('[').append(bytes).append(']');
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError)
        throw PlayJSONError(error.errorString());
    const QJsonArray array = document.array();
    // Empty input becomes "[]" with size 0 and "1,2" becomes "[1,2]" with size 2. Both are valid
    // arrays, so the parser alone would let them through.
    if (array.size() != 1)
        throw PlayJSONError(QStringLiteral("expected one JSON value"));
    return array.first();
}

QString utf8Text(const QByteArray &bytes)
{
    return strictUtf8(bytes).value_or(QString());
}

QString leadingCharacters(const QString &text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

QString httpErrorText(int status, const QString &body)
{
    // The body goes in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("Play API HTTP %1: %2").arg(status).arg(leadingCharacters(body, 300));
}

bool isListOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isObject())
            return false;
    }
    return true;
}

} // namespace PlayJSON
