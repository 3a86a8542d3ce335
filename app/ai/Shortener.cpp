/*
 * Picks out the texts that exceed their cap, sends them to the model as one JSON batch and writes
 * the answers back to the positions they came from. `shorten` keeps the indexes of the long texts,
 * builds the prompts and hands a reader to AIWriting's retry loop; the reader leans on
 * Translator's parser. The result starts as a copy of the input, so whatever was not sent comes
 * back unchanged.
 */
#include "app/ai/Shortener.h"

#include "app/ai/AIWriting.h"
#include "app/ai/ModelAnswer.h"
#include "app/ai/Translator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Shortener {

QString systemPrompt()
{
    // The reply form asked for here must stay in step with Translator::parseItems, which reads the
    // "items" key and refuses a different count.
    return QStringLiteral(
        "You are a professional App Store / Google Play copy editor. Shorten each string so it fits its "
        "\"max\" cap while keeping its meaning, tone and language. Keep product names, brand names, and proper "
        "nouns unchanged. Count every character including spaces and punctuation; the result MUST be at most "
        "\"max\" characters. Rewrite for brevity rather than cutting mid-word. Do not add quotes, prefixes, "
        "suffixes, commentary, or markdown code fences. Respond ONLY with a JSON object of the form: "
        "{\"items\": [\"...\", \"...\", ...]} whose array has exactly the same length and order as the input.");
}

QString userPrompt(const QString &languageName, const QString &items)
{
    return QStringLiteral("Language: ") + languageName
        + QStringLiteral("\n\nShorten the \"text\" field of each item below to at most \"max\" characters, in the "
                         "same language.\n\n")
        + items;
}

QCoro::Task<QStringList> shorten(QStringList texts, QString locale, QList<int> caps, int attempts,
    std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock)
{
    QList<qsizetype> pending;
    for (qsizetype i = 0; i < texts.size() && i < caps.size(); ++i) {
        // A cap of zero or less counts as no cap. With a cap of 30, a text of 30 units stays out
        // and one of 31 goes in.
        if (!texts[i].isEmpty() && caps[i] > 0 && texts[i].size() > caps[i])
            pending << i;
    }
    if (pending.isEmpty())
        co_return texts;

    QJsonArray items;
    for (qsizetype i : pending)
        items.append(QJsonObject {{QStringLiteral("text"), texts[i]}, {QStringLiteral("max"), caps[i]}});
    const QString serialized = QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
    QString language = AIWriting::languageName(locale);
    // Getting the code itself back means there was no English name, so the native name is tried
    // before settling for the code.
    if (language == locale && !AIWriting::nativeLanguageName(locale).isEmpty())
        language = AIWriting::nativeLanguageName(locale);
    const QString prompt = userPrompt(language, serialized);
    const qsizetype expected = pending.size();
    const std::function<QStringList(const QString &)> read = [expected](const QString &answer) {
        QStringList items = Translator::parseItems(answer, expected);
        // An empty answer would throw the text away: ask again.
        for (const QString &item : std::as_const(items)) {
            if (ModelAnswer::trimSpaces(item).isEmpty())
                throw Translator::TranslateError(QStringLiteral("an empty item"));
        }
        return items;
    };
    auto loop = AIWriting::askRetrying<QStringList>(attempts, prompt, std::nullopt, 4096, systemPrompt(), read, cancel, clock);
    const QStringList answers = co_await std::move(loop);

    QStringList out = texts;
    // answers[k] belongs to texts[pending[k]]: with pending {1, 4}, the second answer replaces
    // text 4. The reader has already enforced equal counts.
    for (qsizetype k = 0; k < pending.size(); ++k) {
        const int cap = caps[pending[k]];
        // Trimmed before measuring, so that outer spaces do not use up the cap.
        const QString answer = ModelAnswer::trimSpaces(answers[k]);
        // A model that overshoots is cut to the cap, as translations are.
        out[pending[k]] = answer.size() > cap ? ModelAnswer::fit(answer, cap) : answer;
    }
    co_return out;
}

} // namespace Shortener
