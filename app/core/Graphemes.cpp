/*
 * Steps over grapheme boundaries from the start and cuts at the n-th; running out of boundaries
 * first returns the text whole.
 */
#include "app/core/Graphemes.h"

#include <QTextBoundaryFinder>

QString firstGraphemes(const QString &text, qsizetype n)
{
    if (n <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype seen = 0; seen < n; ++seen) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}
