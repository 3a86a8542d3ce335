#pragma once

#include "app/core/SecretRead.h"
#include "app/model/ListingViolation.h"

#include <QCoroTask>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Project;

// Shortens over-limit listing texts in one pass: a text of the default language is shortened by
// the AI to the store's limit; a text that follows the default language is translated again from
// it with that limit as the cap; without AI, without a source text, or when the AI fails, it is
// cut at a word boundary. Texts of languages the user
// unlinked are left alone. A separated Google Play text is fixed where it was measured: in the
// Play copy.
namespace ListingAutoFix {

struct Services
{
    std::function<SecretPresence()> aiReady; // AIClient::isReady by default
    // Translator::translate with 3 attempts by default.
    std::function<QCoro::Task<QStringList>(QStringList, LocaleCode, LocaleCode, QList<std::optional<int>>)> translate;
    // Shortener::shorten with 3 attempts by default.
    std::function<QCoro::Task<QStringList>(QStringList, LocaleCode, QList<int>)> shorten;
};

// Cuts whole characters from the end until the text fits (UTF-16 units), then back to the last
// white space; unchanged when it fits or the limit is 0 or less.
QString localTrim(const QString &text, int limit);

// What the fix says when it left everything as it was because the keyring could not tell.
QString keyringNote(SecretStore::Status why);
// What it says when every text came back as it was.
QString unchangedNote();
// The reason named for a text the AI gave back empty (it is then cut locally).
QString emptyAnswer();
// The note of a pass in which `count` AI requests failed, `first` the first of them ("de-DE
// Name: …"): a translation from the default language is "re-translated", a text of the default
// language itself is shortened by the AI.
QString failureNote(qsizetype count, bool translation, bool shortening, const QString &first);

// Fixes every violation in list order, writing each fixed text into the project at once. The
// result is the note to show: the failed requests, else the unlinked texts, else that nothing
// changed, else none. While
// the keyring cannot tell whether the user's AI token is kept, nothing is changed (a local trim
// would throw away what the AI could still write) and the note names the keyring.
QCoro::Task<std::optional<QString>> run(
    std::shared_ptr<Project> project, QList<ListingViolation> violations, Services services = {});

} // namespace ListingAutoFix
