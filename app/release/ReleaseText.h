#pragma once

#include <QString>
#include <QStringView>

// Text helpers of the release engine.
namespace ReleaseText {

// Spaces and tabs removed from both ends; line breaks stay.
inline QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin).toString();
}

} // namespace ReleaseText
