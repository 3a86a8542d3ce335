/*
 * Replaces regular-expression matches while keeping inserted text literal. The template form runs
 * on the callback form and expands the template anew for each match.
 */
#include "app/release/TextReplace.h"

namespace TextReplace {

QString expand(const QRegularExpressionMatch &match, const QString &templateText)
{
    QString result;
    for (qsizetype i = 0; i < templateText.size(); ++i) {
        const QChar c = templateText[i];
        // The bounds check comes before the look at the next character, so a "$" at the end stays
        // literal. Just one digit is read: "$12" gives group 1 followed by "2", and "$0" stays as
        // written.
        if (c == u'$' && i + 1 < templateText.size() && templateText[i + 1] >= u'1' && templateText[i + 1] <= u'9') {
            result += match.captured(templateText[i + 1].digitValue());
            ++i;
            continue;
        }
        result += c;
    }
    return result;
}

QString replaceEach(const QString &text, const QRegularExpression &pattern,
    const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Copies the untouched text between the previous match and this one.
        result += QStringView(text).mid(copied, match.capturedStart(0) - copied);
        result += replacement(match);
        copied = match.capturedEnd(0);
    }
    // Adds the tail after the last match, or the whole text when nothing matched.
    result += QStringView(text).mid(copied);
    return result;
}

QString replaceAll(const QString &text, const QRegularExpression &pattern, const QString &templateText)
{
    return replaceEach(text, pattern, [&templateText](const QRegularExpressionMatch &match) { return expand(match, templateText); });
}

} // namespace TextReplace
