/*
 * Sends the non-empty texts as a JSON array and puts the answers back at their old positions. The
 * model is asked to stay under a reduced cap that depends on the target language, while the full
 * cap decides whether an answer is cut. `parseItems` stands between the two: it tolerates talk
 * around the JSON but insists on an array of strings of the exact length, and Shortener relies on
 * it too.
 */
#include "app/ai/Translator.h"

#include "app/ai/AIWriting.h"
#include "app/ai/Characters.h"
#include "app/ai/ModelAnswer.h"
#include "app/ai/Prompts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace Translator {

TranslateError::TranslateError(const QString &detail)
    : BrevanoError(QStringLiteral("Translator: unexpected model response — ") + detail, detail)
    , m_detail(detail)
{ }

namespace {

// English name, else the name in its own language, else the code.
QString nameOf(const QString &code)
{
    const QString english = AIWriting::languageName(code);
    if (english != code)
        return english;
    const QString native = AIWriting::nativeLanguageName(code);
    return native.isEmpty() ? code : native;
}

// One entry that is not a string voids the whole list: dropping it from ["a", 5, "b"] would shift
// "b" to the wrong text. An empty array is a valid result here, since the count is left to
// `parseItems`.
std::optional<QStringList> itemsArray(const QString &text)
{
    const std::optional<QJsonObject> object = ModelAnswer::readObject(text);
    if (!object || !object->value(QStringLiteral("items")).isArray())
        return std::nullopt;
    QStringList items;
    for (const QJsonValue &value : object->value(QStringLiteral("items")).toArray()) {
        if (!value.isString())
            return std::nullopt;
        items << value.toString();
    }
    return items;
}

} // namespace

// Only the part before the first hyphen counts, and case matters: "zh-Hans" gives 0.85, "ar-SA"
// 0.55 and "de-DE" 0.95. "zh_CN" is not split, so it matches neither set and gets 0.95.
double capFactor(const QString &targetLocale)
{
    const QStringList parts = targetLocale.split(u'-', Qt::SkipEmptyParts);
    const QString language = parts.isEmpty() ? QString() : parts.first();
    static const QSet<QString> dense {QStringLiteral("th"), QStringLiteral("ar"), QStringLiteral("fa"),
        QStringLiteral("hi"), QStringLiteral("bn"), QStringLiteral("mr"), QStringLiteral("ta"), QStringLiteral("te"),
        QStringLiteral("ml"), QStringLiteral("kn"), QStringLiteral("gu"), QStringLiteral("pa"), QStringLiteral("si"),
        QStringLiteral("my"), QStringLiteral("km"), QStringLiteral("lo")};
    static const QSet<QString> cjk {QStringLiteral("zh"), QStringLiteral("ja"), QStringLiteral("ko")};
    if (dense.contains(language))
        return 0.55;
    if (cjk.contains(language))
        return 0.85;
    return 0.95;
}

QStringList parseItems(const QString &answer, qsizetype expected)
{
    const QString stripped = ModelAnswer::stripCodeFences(answer);
    std::optional<QStringList> items = itemsArray(stripped);
    // The answer is tried whole first; the brace slice is the fallback for JSON with other words
    // around it. The errors quote the untouched answer, so that they show what the model really
    // sent.
    if (!items) {
        const std::optional<QString> slice = ModelAnswer::braceSlice(stripped);
        if (!slice)
            throw TranslateError(QStringLiteral("no JSON object in response. Raw: ") + Characters::prefix(answer, 200));
        items = itemsArray(*slice);
        if (!items)
            throw TranslateError(QStringLiteral("missing 'items' string array. Raw: ") + Characters::prefix(answer, 200));
    }
    // Answers are matched to texts by position alone, so a list of the wrong length cannot be used
    // even in part.
    if (items->size() != expected) {
        throw TranslateError(QStringLiteral("got ") + QString::number(items->size()) + QStringLiteral(" items, expected ")
            + QString::number(expected));
    }
    return *items;
}

QCoro::Task<QStringList> translate(QStringList texts, QString sourceLocale, QString targetLocale,
    QList<std::optional<int>> caps, int attempts, std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock)
{
    if (texts.isEmpty() || sourceLocale == targetLocale)
        co_return texts;
    QList<qsizetype> pending;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!texts[i].isEmpty())
            pending << i;
    }
    if (pending.isEmpty())
        co_return texts;

    // A position past the end of `caps` has no cap. Capturing by reference holds across the
    // co_await because `caps` is a by-value parameter and lives in the coroutine frame.
    const auto capAt = [&caps](qsizetype i) { return i < caps.size() ? caps[i] : std::nullopt; };
    const double factor = capFactor(targetLocale);
    QJsonArray items;
    for (qsizetype i : pending) {
        QJsonObject item {{QStringLiteral("text"), texts[i]}};
        if (const std::optional<int> cap = capAt(i))
            item.insert(QStringLiteral("max"), int(std::floor(*cap * factor)));
        items.append(item);
    }
    const QString serialized = QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
    const QString prompt = Prompts::translatorUser(nameOf(sourceLocale), nameOf(targetLocale), serialized);
    const qsizetype expected = pending.size();
    const std::function<QStringList(const QString &)> read = [expected](const QString &answer) {
        return parseItems(answer, expected);
    };
    auto loop = AIWriting::askRetrying<QStringList>(
        attempts, prompt, std::nullopt, 4096, Prompts::translatorSystem(), read, cancel, clock);
    const QStringList translations = co_await std::move(loop);

    QStringList out = texts;
    for (qsizetype k = 0; k < pending.size(); ++k) {
        QString translation = translations[k];
        const std::optional<int> cap = capAt(pending[k]);
        // Measured against the full cap, not the reduced one: with a cap of 30, a German answer of
        // 29 units is kept although 28 were asked for.
        if (cap && translation.size() > *cap)
            translation = ModelAnswer::fit(translation, *cap);
        out[pending[k]] = translation;
    }
    co_return out;
}

} // namespace Translator
