#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>

// Regular-expression replacement where the inserted text is always literal: only "$1" … "$9"
// in a template stand for captured groups, so a version or name holding "$" or "\" goes in as
// written.
namespace TextReplace {

// The template with "$n" replaced by the match's captured group n; everything else is literal.
QString expand(const QRegularExpressionMatch &match, const QString &templateText);

// Replaces every match with what `replacement` gives for it.
QString replaceEach(const QString &text, const QRegularExpression &pattern,
    const std::function<QString(const QRegularExpressionMatch &)> &replacement);

// Replaces every match with the expanded template.
QString replaceAll(const QString &text, const QRegularExpression &pattern, const QString &templateText);

} // namespace TextReplace
