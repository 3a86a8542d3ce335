/*
 * Works through a list of over-limit texts one at a time, choosing for each between AI shortening,
 * a fresh translation and a local cut. run() is a coroutine: it takes its arguments by value,
 * waits for each AI request in turn, then reads the listing again and writes one text back before
 * going on. An AI error does not end the pass; it is recorded and localTrim() fills in. The
 * collected failures, skipped texts and change flag decide at the end which single note is
 * returned.
 */
#include "app/ui/publish/ListingAutoFix.h"

#include "app/ai/AIClient.h"
#include "app/ai/Shortener.h"
#include "app/ai/Translator.h"
#include "app/core/UserFacing.h"
#include "app/model/Project.h"
#include "app/ui/parts/LocalizedFieldRow.h"

#include <QTextBoundaryFinder>

namespace ListingAutoFix {

// With a limit of 10, "Photo editor pro" (16 units) is first cut to "Photo edit", then back to the
// space at index 5, giving "Photo". A text without white space keeps the hard cut.
QString localTrim(const QString &text, int limit)
{
    if (limit <= 0 || text.size() <= limit)
        return text;
    QString cut = text;
    // Walks grapheme boundaries so that a surrogate pair or a combined emoji is never split: "abc"
    // plus a two-unit emoji, with a limit of 4, drops to 3 units. The positions stay valid because
    // the text only loses its end.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, cut);
    finder.toEnd();
    while (cut.size() > limit && !cut.isEmpty()) {
        const qsizetype previous = finder.toPreviousBoundary();
        // The finder answers -1 when there is no earlier boundary; this turns it into 0, which
        // empties the text and ends the loop.
        cut.truncate(std::max<qsizetype>(previous, 0));
    }
    qsizetype space = -1;
    for (qsizetype i = cut.size() - 1; i >= 0; --i) {
        if (cut.at(i).isSpace()) {
            space = i;
            break;
        }
    }
    if (space < 0)
        return cut;
    QString before = cut.left(space);
    // Narrower than the isSpace() search above: only spaces and tabs are stripped from the ends,
    // so a line break left at the cut stays.
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    while (start < before.size() && isBlank(before.at(start)))
        ++start;
    qsizetype end = before.size();
    while (end > start && isBlank(before.at(end - 1)))
        --end;
    return before.mid(start, end - start);
}

QString keyringNote(SecretStore::Status why)
{
    return QStringLiteral("Nothing was shortened. ") + SecretStore::describe(why);
}

QString emptyAnswer()
{
    return QStringLiteral("the AI's answer was empty.");
}

// The verb follows the two flags: both give the combined wording, shortening alone its own, and
// anything else reads as a translation.
QString failureNote(qsizetype count, bool translation, bool shortening, const QString &first)
{
    const QString verb = translation && shortening ? QStringLiteral("couldn't be re-translated or shortened by the AI")
        : shortening                               ? QStringLiteral("couldn't be shortened by the AI")
                                                   : QStringLiteral("couldn't be re-translated");
    return QString::number(count) + QStringLiteral(" field(s) ") + verb
        + QStringLiteral(" — local trim was used instead. First: ") + first;
}

QString unchangedNote()
{
    return QStringLiteral("Nothing was shortened: the texts came back as they were. Shorten them in the Listing tab.");
}

QCoro::Task<std::optional<QString>> run(
    std::shared_ptr<Project> project, QList<ListingViolation> violations, Services services)
{
    if (!services.aiReady)
        services.aiReady = [] { return AIClient::isReady(); };
    if (!services.translate)
        services.translate = [](QStringList texts, LocaleCode from, LocaleCode to, QList<std::optional<int>> caps) {
            return Translator::translate(texts, from.rawValue, to.rawValue, caps, 3, nullptr, nullptr);
        };
    if (!services.shorten)
        services.shorten = [](QStringList texts, LocaleCode locale, QList<int> caps) {
            return Shortener::shorten(texts, locale.rawValue, caps, 3, nullptr, nullptr);
        };
    const SecretPresence readiness = services.aiReady();
    if (readiness.cannotTell())
        co_return keyringNote(readiness.status());
    const bool ai = readiness.isFound();
    QStringList notLinked;
    QStringList failures;
    // What failed, for the note's verb: a translation from the default language, or the AI's
    // shortening of a default-language text, which is not translated at all.
    bool translationFailed = false;
    bool shorteningFailed = false;
    const auto failed = [&failures](const ListingViolation &v, const QString &title, const QString &why) {
        failures << v.locale.rawValue + QLatin1Char(' ') + title + QStringLiteral(": ") + why;
    };
    bool changedAny = false;
    for (const ListingViolation &v : violations) {
        // Read afresh for each violation, because the previous round has written into the project.
        Listing listing = project->listing();
        const LocaleCode source = project->defaultLocale();
        const QString title = LocalizedFieldRow::title(v.field);
        const QString key = Listing::separatedKey(v.field, v.locale);
        // A Google Play text of a separated field lives in the Play copy: that is what was measured.
        const bool playCopy = v.family == PlatformFamily::google && listing.separatedFields
            && listing.separatedFields->contains(rawValue(v.field));
        // The link to the default language is only checked for the shared text; a Play copy goes
        // on to be fixed even when its language is unlinked.
        if (!playCopy && listing.unlinkedLanguages && listing.unlinkedLanguages->contains(key)) {
            notLinked << LocalizedFieldRow::languageName(v.locale) + QLatin1Char(' ') + title;
            continue;
        }
        const LocaleTexts texts = listing.texts(v.field, v.family);
        const QString sourceText = texts.value(source);
        const QString current = texts.value(v.locale);
        QString fixed;
        bool translated = false;
        // An empty default-language text fails this test and the next one too, since its source
        // text is that same empty text. It ends in the local trim, so the default language is
        // never translated from itself.
        if (ai && v.locale == source && !current.isEmpty()) {
            // The default language has nothing to be translated from: the AI shortens it in place.
            try {
                auto task = services.shorten({current}, v.locale, {v.limit});
                const QStringList result = co_await std::move(task);
                // value(0) yields an empty string for an empty list, so no answer and a blank
                // answer are handled alike here.
                fixed = result.value(0);
                if (fixed.trimmed().isEmpty()) {
                    failed(v, title, emptyAnswer());
                    shorteningFailed = true;
                    fixed = localTrim(current, v.limit);
                }
            } catch (const std::exception &error) {
                failed(v, title, UserFacing::report(error, UserFacing::Activity::ai));
                shorteningFailed = true;
                fixed = localTrim(current, v.limit);
            }
        } else if (ai && !sourceText.isEmpty()) {
            try {
                auto task = services.translate({sourceText}, source, v.locale, {v.limit});
                const QStringList result = co_await std::move(task);
                if (!result.isEmpty() && !result.first().trimmed().isEmpty()) {
                    fixed = result.first();
                    // Set only when a real translation came back; the local cuts in this branch
                    // leave it false, which matters for setWrittenFrom() below.
                    translated = true;
                } else if (!result.isEmpty()) {
                    // Stored, an empty translation would remove the user's text.
                    failed(v, title, emptyAnswer());
                    translationFailed = true;
                    fixed = localTrim(current, v.limit);
                } else {
                    fixed = localTrim(current, v.limit);
                }
            } catch (const std::exception &error) {
                failed(v, title, UserFacing::report(error, UserFacing::Activity::ai));
                translationFailed = true;
                fixed = localTrim(current, v.limit);
            }
        } else {
            fixed = localTrim(current, v.limit);
        }
        // Read again: the project may have changed while the translation ran.
        listing = project->listing();
        LocaleTexts latest = listing.texts(v.field, v.family);
        // Only this language's entry is replaced in the fresh copy, so edits made to other
        // languages during the wait survive. An empty result removes the entry instead of storing
        // a blank.
        if (fixed.isEmpty())
            latest.remove(v.locale);
        else
            latest.insert(v.locale, fixed);
        if (fixed != current)
            changedAny = true;
        listing.setTexts(latest, v.field, v.family);
        // Records the source text that was sent, not what the project holds by now. A trimmed or
        // shortened text was not made from the source, so nothing is recorded for it.
        if (translated && !playCopy)
            listing.setWrittenFrom(v.field, v.locale, sourceText);
        project->setListing(listing);
    }
    if (!failures.isEmpty())
        co_return failureNote(failures.size(), translationFailed, shorteningFailed, failures.first());
    if (!notLinked.isEmpty())
        co_return QStringLiteral("Not linked, so left for you to shorten: ") + notLinked.join(QStringLiteral(", "))
            + QStringLiteral(".");
    // An empty list of violations gives no note, since there was nothing to shorten in the first
    // place.
    if (!violations.isEmpty() && !changedAny)
        co_return unchangedNote();
    co_return std::nullopt;
}

} // namespace ListingAutoFix
