#pragma once

#include <QString>
#include <QStringView>

// Trims spaces and tabs at both ends and nothing else: a line break the user typed is theirs, and
// fields are compared and sent exactly as they stand once these are gone.
inline QString trimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start).toString();
}

// Trims tabs and every space separator (the no-break and typographic spaces too) at both ends; line
// breaks stay. For names and identifiers pasted from web pages and documents.
inline QString trimSpaceSeparators(const QString &text)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}
