#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// Reading a model's answer: code fences, the JSON object inside stray prose, and cutting a text to
// a store limit at a word boundary. Pure string work.
namespace ModelAnswer {

// Trimmed, without a leading fence line (with its language tag) and a trailing fence.
QString stripCodeFences(const QString &answer);
// From the first "{" through the last "}", or none.
std::optional<QString> braceSlice(const QString &text);
// The JSON object in the answer (as it stands after stripping fences, else its brace slice), or none.
std::optional<QJsonObject> jsonObject(const QString &answer);
// The text cut to at most `limit` UTF-16 units at a character boundary and then back to its last
// white space; unchanged when it already fits or the limit is 0 or less.
QString fit(const QString &text, int limit);

// White-space trimming without touching line breaks.
QString trimSpaces(const QString &text);
// The JSON object the text holds as a whole, or none.
std::optional<QJsonObject> readObject(const QString &text);

} // namespace ModelAnswer
