#pragma once

#include "app/core/BrevanoError.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// An answer from Google that should have been JSON and is not. The parser's own message goes
// into the detail.
class PlayJSONError : public BrevanoError
{
public:
    explicit PlayJSONError(QString parserMessage);
};

namespace PlayJSON {

// Any JSON value, a bare string or number at the top included; throws PlayJSONError.
QJsonValue parse(const QByteArray &bytes);

// The bytes as UTF-8 text, or the empty text when they are not valid UTF-8.
QString utf8Text(const QByteArray &bytes);

// The first `count` user-perceived characters (grapheme clusters) of a text.
QString leadingCharacters(const QString &text, int count);

// "Play API HTTP <status>: <the body's first 300 characters>", the detail of a refused call.
QString httpErrorText(int status, const QString &body);

// Whether the value is an array whose every entry is an object.
bool isListOfObjects(const QJsonValue &value);

} // namespace PlayJSON
