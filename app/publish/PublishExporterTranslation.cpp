/*
 * Finds the texts a language still needs, sends them to the AI in at most one request per language
 * and writes the answers into the project. translationJobs pairs each source text with its length
 * limit and a function that stores the result; batchKey and reusableTranslations cut down what has
 * to be sent. translateMissingLocales runs these steps for one language after another and reports
 * one line for each through the point callback. A language whose request fails is recorded and the
 * loop goes on, whereas a cancel ends the whole stage. The service is passed in as a Translation,
 * which aiTranslation fills for the AI client.
 */
#include "app/publish/PublishExporter.h"

#include "app/ai/Characters.h"
#include "app/ai/AIClient.h"
#include "app/ai/AnthropicClient.h"
#include "app/ai/Translator.h"
#include "app/core/NetworkError.h"
#include "app/core/RemoteConfig.h"
#include "app/model/Listing.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"

#include <QSet>
#include <algorithm>

namespace PublishExporter {

namespace {

// Two jobs share one request entry only when both text and limit are equal. "Save" with a limit of
// 30 and "Save" without one get different keys, as an answer without a limit could be too long for
// the first. The control character keeps the limit apart from the text.
QString batchKey(const std::optional<int> &cap, const QString &source)
{
    return (cap ? QString::number(*cap) : QStringLiteral("-")) + QChar(0x0001) + source;
}

} // namespace

// Takes the number before the first "|", so "3|de" gives 3, and drops keys that don't start with a
// number. Order and duplicates are kept: the caller has to sort and remove repeats.
QList<int> screenNumbers(const QStringList &keys)
{
    QList<int> numbers;
    for (const QString &key : keys) {
        const QStringList parts = key.split(u'|', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        bool ok = false;
        const int n = parts.first().toInt(&ok);
        if (ok)
            numbers.append(n);
    }
    return numbers;
}

// Entry i of sources, caps and apply belongs to the same text, so the three lists must grow
// together. Building the jobs changes nothing; the project is written only when an apply function
// is called. With force, texts that already have a translation are queued too; ignoreOutdated
// leaves out listing texts whose only reason would be isOutdated.
TranslationJobs translationJobs(Project &project, const QString &projectFolder, const Selection &selection,
    const LocaleCode &locale, bool force, bool ignoreOutdated)
{
    TranslationJobs jobs;
    const LocaleCode source = project.defaultLocale();
    // The apply functions keep this plain pointer, so the project must outlive the returned jobs.
    Project *target = &project;
    if (selection.screenshots) {
        const QMap<QString, QString> headlines = project.headlineByScreenLocale().value_or(QMap<QString, QString> {});
        const QMap<QString, QString> subtitles = project.subtitleByScreenLocale().value_or(QMap<QString, QString> {});
        QList<int> screens = screenNumbers(headlines.keys() + subtitles.keys());
        // std::unique removes only equal neighbours, hence the sort. A screen with both a headline
        // and a subtitle in several languages appears many times in the keys and would otherwise
        // queue its jobs repeatedly.
        std::sort(screens.begin(), screens.end());
        screens.erase(std::unique(screens.begin(), screens.end()), screens.end());
        for (int n : screens) {
            const QString from = ProjectScreens::screenLocaleKey(n, source);
            const QString to = ProjectScreens::screenLocaleKey(n, locale);
            for (const bool headline : {true, false}) {
                const QMap<QString, QString> &map = headline ? headlines : subtitles;
                const QString text = map.value(from);
                // A screen text needs a source and, unless forced, an empty target. A later change
                // of the source doesn't queue it again, unlike the listing texts below.
                if (text.isEmpty() || !(force || map.value(to).isEmpty()))
                    continue;
                jobs.sources.append(text);
                // Screen texts have no length limit. The missing cap also marks the job as one
                // that the reuse table may fill later.
                jobs.caps.append(std::nullopt);
                jobs.apply.append([target, projectFolder, n, locale, headline](const QString &translated) {
                    if (headline)
                        ProjectScreens::setHeadline(*target, projectFolder, translated, n, locale);
                    else
                        ProjectScreens::setSubtitle(*target, projectFolder, translated, n, locale);
                });
            }
        }
    }
    if (selection.listingCopy) {
        const Listing listing = project.listing();
        for (Listing::Field field : allCases<Listing::Field>()) {
            const QString key = Listing::separatedKey(field, locale);
            // An unlinked field and language is left alone unless the caller forces it, even when
            // its text is empty or too long.
            if (!force && listing.unlinkedLanguages && listing.unlinkedLanguages->contains(key))
                continue;
            const LocaleTexts texts = listing.sharedTexts(field);
            const QString text = texts.value(source);
            const QString existing = texts.value(locale);
            const int cap = limits(field);
            // An existing text that is over the limit counts as missing: with a cap of 30, one of
            // 34 is translated again. QString::size counts UTF-16 units, so many emoji count as
            // two.
            const bool needs = force || existing.isEmpty() || existing.size() > cap
                || (!ignoreOutdated && listing.isOutdated(field, locale, source));
            if (text.isEmpty() || !needs)
                continue;
            jobs.sources.append(text);
            jobs.caps.append(cap);
            jobs.apply.append([target, field, locale, text](const QString &translated) {
                // The listing is read afresh here instead of using the copy from the time the job
                // was built. Earlier jobs of the same language may have stored other fields
                // meanwhile, and writing back an old copy would undo them.
                Listing updated = target->listing();
                LocaleTexts map = updated.sharedTexts(field);
                map.insert(locale, translated);
                updated.setSharedTexts(field, map);
                // Stores the source text captured with the job, not the project's present one,
                // since this is the text the translation was really made from.
                updated.setWrittenFrom(field, locale, text);
                target->setListing(updated);
            });
        }
    }
    return jobs;
}

// Maps a source text to a translation that some screen already has. With en as default, "1|en" =
// "Hello" and "1|de" = "Hallo" give "Hello" → "Hallo", so screen 4 with the same text needs no
// request. Headlines and subtitles share the table, and when one text has several translations the
// last one inserted stays.
QMap<QString, QString> reusableTranslations(const Project &project, const LocaleCode &locale)
{
    QMap<QString, QString> table;
    const QString suffix = u'|' + project.defaultLocale().rawValue;
    for (const auto &map : {project.headlineByScreenLocale(), project.subtitleByScreenLocale()}) {
        if (!map)
            continue;
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            if (!it.key().endsWith(suffix) || it.value().isEmpty())
                continue;
            // Cutting "|en" from "12|en" leaves "12". The separator belongs to the suffix, so a
            // longer code that merely ends in the same letters doesn't match.
            const QString screen = it.key().left(it.key().size() - suffix.size());
            const QString existing = map->value(screen + u'|' + locale.rawValue);
            if (!existing.isEmpty())
                table.insert(it.value(), existing);
        }
    }
    return table;
}

// Exception types are checked first, as their kind and status are exact. The wording of the
// message is searched only when no type has settled the case.
QString translationErrorMessage(const std::exception &error)
{
    const QString temporary = QStringLiteral("The translation service had a temporary problem. Try again.");
    const QString signIn = QStringLiteral("Couldn’t sign in to the translation service.");
    const QString busy = QStringLiteral("The translation service is busy. Try again in a moment.");
    const QString offline = QStringLiteral("No internet connection, or the request timed out. Try again.");
    const QString generic = QStringLiteral("Couldn’t translate this language. Try again.");
    const QString notSetUp = QStringLiteral("AI isn’t set up for this account.");
    if (const auto *ai = dynamic_cast<const AIClientError *>(&error)) {
        switch (ai->kind()) {
        case AIClientError::Kind::managedFailed:
            return temporary;
        case AIClientError::Kind::managedHTTP:
            if (ai->status() == 401 || ai->status() == 403)
                return signIn;
            // Here every other status counts as temporary. The direct API below calls only 500 to
            // 599 temporary and gives the generic text for the rest, such as 400.
            return ai->status() == 429 ? busy : temporary;
        case AIClientError::Kind::managedUnavailable:
            return QStringLiteral("AI isn’t available right now.");
        }
    }
    if (const auto *api = dynamic_cast<const AnthropicClient::APIError *>(&error)) {
        switch (api->kind()) {
        case AnthropicClient::APIError::Kind::http:
            if (api->status() == 401 || api->status() == 403)
                return signIn;
            if (api->status() == 429)
                return busy;
            return api->status() >= 500 && api->status() <= 599 ? temporary : generic;
        case AnthropicClient::APIError::Kind::decode:
            return QStringLiteral("Couldn’t read the translation result. Try again.");
        case AnthropicClient::APIError::Kind::noCredential:
            return notSetUp;
        }
    }
    if (dynamic_cast<const NetworkError *>(&error))
        return offline;
    // The user's token may well be kept behind a locked or silent keyring: the keyring is named.
    if (const auto *keyring = dynamic_cast<const SecretStoreError *>(&error))
        return keyring->userMessage();
    const auto *own = dynamic_cast<const BrevanoError *>(&error);
    // The text is lowered once, so the words searched for below must be written in lower case.
    const QString description = (own ? own->userMessage() : QString::fromUtf8(error.what())).toLower();
    auto mentions = [&](std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(),
            [&](const char *w) { return description.contains(QLatin1StringView(w)); });
    };
    // The first matching group wins: a message with both "connection" and "quota" gives the
    // offline text, not the busy one.
    if (mentions({"offline", "network", "connection", "timed out"}))
        return offline;
    if (mentions({"quota", "rate", "429"}))
        return busy;
    if (mentions({"safety", "blocked"}))
        return QStringLiteral("This text couldn’t be translated automatically. Edit it and try again.");
    return generic;
}

// The translate function holds a share of the cancel token, which therefore lives as long as the
// returned Translation does.
Translation aiTranslation(std::shared_ptr<CancelToken> cancel)
{
    Translation t;
    t.available = [] { return AIClient::isReady(); };
    t.translate = [cancel](QStringList strings, LocaleCode source, LocaleCode target,
                      QList<std::optional<int>> caps) -> QCoro::Task<QStringList> {
        auto task = Translator::translate(strings, source.rawValue, target.rawValue, caps, 3, cancel, nullptr);
        co_return co_await std::move(task);
    };
    t.errorMessage = [](const std::exception &e) { return translationErrorMessage(e); };
    return t;
}

namespace detail {

// The translation stage of the run: one progress line per target locale.
QCoro::Task<> translateMissingLocales(Project &project, const QString &projectFolder, const Selection &selection,
    const Translation &translation, QList<LocaleFailure> &failures, QStringList &skipped,
    std::function<QCoro::Task<>(QString, std::optional<LocaleCode>)> point)
{
    // The default language is the source, so it is never a target. With no other language
    // selected, the stage ends without a progress line.
    QList<LocaleCode> targets;
    for (const LocaleCode &l : selection.locales) {
        if (l != project.defaultLocale())
            targets.append(l);
    }
    std::sort(targets.begin(), targets.end());
    if (targets.isEmpty())
        co_return;
    enum class Mode { keepExisting, ai, noAI };
    // The mode is settled once, before the loop, and holds for every language of the run.
    Mode mode = Mode::keepExisting;
    // The keyring could not tell whether the user's token is kept: the locales are handled as with
    // AI, and each request it would take fails with the keyring's answer instead of being sent.
    std::optional<SecretStore::Status> keyringDoubt;
    if (!selection.neverTranslate) {
        // A Translation without an available function is treated like a missing credential.
        const SecretPresence available = translation.available ? translation.available() : SecretPresence::none();
        mode = available.isNone() ? Mode::noAI : Mode::ai;
        if (available.cannotTell())
            keyringDoubt = available.status();
    }
    for (const LocaleCode &l : targets) {
        const QString prefix = LocaleCode::flag(l) + u' ' + l.rawValue;
        if (mode == Mode::keepExisting) {
            // These jobs are built only to be counted and are never applied. Passing true for
            // ignoreOutdated keeps existing texts that are merely outdated out of the "not
            // translated yet" number.
            const int n = int(translationJobs(project, projectFolder, selection, l, false, true).sources.size());
            QString line = prefix + QStringLiteral(" — using your existing text");
            if (n > 0)
                line += QStringLiteral(", ") + QString::number(n) + QStringLiteral(" string") + (n == 1 ? "" : "s")
                    + QStringLiteral(" not translated yet (default language text used)");
            auto task = point(line, std::nullopt);
            co_await std::move(task);
            continue;
        }
        if (mode == Mode::noAI) {
            // This goes to skipped but not to failures, which takes only languages whose request
            // was tried and failed.
            skipped.append(QStringLiteral("translation skipped (no credential) for ") + l.rawValue);
            auto task = point(QStringLiteral("⚠️ ") + prefix
                    + QStringLiteral(" — INCLUDED AI UNAVAILABLE RIGHT NOW. Export will use the default locale's text."),
                std::nullopt);
            co_await std::move(task);
            continue;
        }
        const TranslationJobs jobs = translationJobs(project, projectFolder, selection, l, false, false);
        if (jobs.sources.isEmpty()) {
            // A second build with force tells the two reasons for an empty list apart. Force
            // queues every selected text that has a source, so if this list is empty too, there is
            // nothing to translate from.
            const bool anything = !translationJobs(project, projectFolder, selection, l, true, false).sources.isEmpty();
            const QString line = anything ? prefix + QStringLiteral(" — already translated, skipping")
                                          : prefix + QStringLiteral(" — no source text in default locale (")
                    + project.defaultLocale().rawValue + QStringLiteral(") to translate");
            auto task = point(line, std::nullopt);
            co_await std::move(task);
            continue;
        }
        const QMap<QString, QString> reuse = reusableTranslations(project, l);
        QStringList batch;
        QList<std::optional<int>> caps;
        // Maps each batch key to its index in the batch, which is also the index of its answer.
        // For the uncapped sources A, B, A with B already in the reuse table, the batch is just A
        // and recorded holds A at 0.
        QMap<QString, int> recorded;
        for (qsizetype i = 0; i < jobs.sources.size(); ++i) {
            const QString &source = jobs.sources.at(i);
            if (!jobs.caps.at(i) && reuse.contains(source))
                continue;
            const QString key = batchKey(jobs.caps.at(i), source);
            if (recorded.contains(key))
                continue;
            recorded.insert(key, int(batch.size()));
            batch.append(source);
            caps.append(jobs.caps.at(i));
        }
        QStringList answer;
        std::exception_ptr failure;
        // When the reuse table covers every job, nothing is requested, so such a language succeeds
        // even while the keyring is in doubt.
        if (!batch.isEmpty()) {
            try {
                // Thrown inside the try so that it takes the same path as a failed request: this
                // language is reported and the next one follows.
                if (keyringDoubt)
                    throw SecretStoreError(*keyringDoubt);
                auto request = translation.translate(batch, project.defaultLocale(), l, caps);
                answer = co_await std::move(request);
            } catch (const Cancelled &) {
                // This handler must stand before the catch-all, or a cancel would be noted as a
                // failure of this language and the next language would start.
                throw;
            } catch (...) {
                // The exception is only stored here, because co_await isn't allowed inside a
                // handler and the failure has to be reported through point.
                failure = std::current_exception();
            }
        }
        if (failure) {
            QString message, description;
            try {
                // Rethrown just to read it by type. The message goes to failures and the progress
                // line, while skipped gets the error's own description.
                std::rethrow_exception(failure);
            } catch (const std::exception &e) {
                message = translation.errorMessage ? translation.errorMessage(e) : QString::fromUtf8(e.what());
                description = dynamic_cast<const BrevanoError *>(&e) ? static_cast<const BrevanoError &>(e).userMessage()
                                                                     : QString::fromUtf8(e.what());
            }
            skipped.append(QStringLiteral("translation to ") + l.rawValue + QStringLiteral(": ") + description);
            failures.append({l, message});
            // Only a failure passes its language along with the line; the other lines of this
            // stage pass none.
            auto task = point(QStringLiteral("❌ ") + prefix + QStringLiteral(" — ") + message, l);
            co_await std::move(task);
            continue;
        }
        // Repeats the key and reuse tests of the loop above, so both must change together. Equal
        // jobs take the same answer: in the example both A jobs use answer 0 and B comes from the
        // table. If the service returns fewer answers than texts, the jobs beyond the end are not
        // applied and the project keeps what it had.
        for (qsizetype i = 0; i < jobs.sources.size(); ++i) {
            const QString key = batchKey(jobs.caps.at(i), jobs.sources.at(i));
            if (recorded.contains(key)) {
                const int at = recorded.value(key);
                if (at < answer.size())
                    jobs.apply.at(i)(answer.at(at));
            } else if (!jobs.caps.at(i) && reuse.contains(jobs.sources.at(i))) {
                jobs.apply.at(i)(reuse.value(jobs.sources.at(i)));
            }
        }
        const int n = int(batch.size());
        // Counts all jobs that were not sent, both those filled from the table and repeats within
        // the batch. Five jobs with a batch of three give "translated 3 strings, reused 2 already
        // translated".
        const int m = int(jobs.sources.size()) - n;
        QString line = prefix + QStringLiteral(" — translated ") + QString::number(n) + QStringLiteral(" string")
            + (n == 1 ? "" : "s");
        if (m > 0)
            line += QStringLiteral(", reused ") + QString::number(m) + QStringLiteral(" already translated");
        if (!answer.isEmpty())
            line += QStringLiteral("  ‘") + Characters::prefix(answer.first(), 40) + QStringLiteral("’");
        auto task = point(line, std::nullopt);
        co_await std::move(task);
    }
}

} // namespace detail

} // namespace PublishExporter
