#pragma once

#include <QMap>
#include <QString>

class Project;
class Release;

// The Play Store's release notes a release carries in its release-choice file.
namespace PlayReleaseNotes {

// Play allows 500 UTF-16 code units of notes per language.
constexpr qsizetype limit = 500;

// Shortens a text to `limit` UTF-16 code units, cut after a whole word (words are split at single
// spaces); when the whole words that fit fill less than half the limit, it is cut after the last
// whole character that fits instead (a text without blanks, such as Japanese or Chinese, is cut
// this way), so a note is never cut to a stub.
QString truncateAtWords(const QString &text, qsizetype limit);

// Whether Play takes notes under this code: one of its own locales, or the code its uploads send
// for one of them (Hebrew goes out as "iw-IL").
bool isPlayCode(const QString &code);

// Play code to notes: the release's Play What's New for each project language (in code order; the
// default language's text fills a missing one), under the language's Play code, trimmed and cut to
// the limit. Languages Play does not take and empty texts are left out; of two languages with one
// Play code the first in code order wins.
QMap<QString, QString> notes(const Project &project, const Release &release);

} // namespace PlayReleaseNotes
