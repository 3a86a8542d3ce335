/*
 * Has the model write six listing fields as one JSON object and cuts them to the store limits.
 * generate() refuses a blank brief before asking, puts the limits into the prompt, and lets the
 * retry loop read each answer with parse(). The same limits are applied once the loop has
 * succeeded, so an overlong field is shortened and does not cause another attempt.
 */
#include "app/ai/ListingGenerator.h"

#include "app/ai/AIWriting.h"
#include "app/ai/Characters.h"
#include "app/ai/ModelAnswer.h"
#include "app/ai/Prompts.h"
#include "app/model/Listing.h"

#include <QJsonObject>
#include <QStringList>

namespace ListingGenerator {

// The base class is initialised before the members, so `detail` is still intact when it is passed
// there and is moved from only afterwards.
GenError::GenError(Kind kind, QString message, QString detail)
    : BrevanoError(std::move(message), detail)
    , m_kind(kind)
    , m_detail(std::move(detail))
{ }

GenError GenError::responseShape(const QString &detail)
{
    // The bare detail is passed next to the full message, so shapeDetail() returns it without the
    // prefix.
    return GenError(
        Kind::responseShape, QStringLiteral("Listing AI: couldn't parse the model response — ") + detail, detail);
}

GenError GenError::missingBrief()
{
    return GenError(Kind::missingBrief,
        QStringLiteral("Add a project brief first — the generator uses it to write your listing."), {});
}

namespace {

Prompts::ListingLimits fieldLimits()
{
    // Filled by position: the order must follow the declaration of Prompts::ListingLimits, or a
    // field gets another one's limit.
    return {limits(Listing::Field::name), limits(Listing::Field::subtitle), limits(Listing::Field::shortDescription),
        limits(Listing::Field::fullDescription), limits(Listing::Field::keywords),
        limits(Listing::Field::promotionalText)};
}

QString stringField(const QString &key, const QJsonObject &object)
{
    const QJsonValue value = object.value(key);
    // Null, a number or a list reads as empty, the same as a missing key.
    return value.isString() ? value.toString().trimmed() : QString();
}

QString cleanKeywords(QString keywords)
{
    // "maps, travel,," becomes "maps,travel". Doing this before fitKeywords() keeps needless
    // spaces and commas from using up the limit.
    keywords.replace(QStringLiteral(", "), QStringLiteral(","));
    while (keywords.endsWith(u','))
        keywords.chop(1);
    return ModelAnswer::trimSpaces(keywords);
}

} // namespace

Generated parse(const QString &answer)
{
    const QString stripped = ModelAnswer::stripCodeFences(answer);
    // If no braces are found the whole text is tried, so both cases fail through the single check
    // below.
    const QString candidate = ModelAnswer::braceSlice(stripped).value_or(stripped);
    const std::optional<QJsonObject> object = ModelAnswer::readObject(candidate);
    if (!object)
        throw GenError::responseShape(QStringLiteral("no JSON object in response: ") + Characters::prefix(answer, 200));
    Generated out {stringField(QStringLiteral("name"), *object), stringField(QStringLiteral("subtitle"), *object),
        stringField(QStringLiteral("shortDescription"), *object), stringField(QStringLiteral("fullDescription"), *object),
        cleanKeywords(stringField(QStringLiteral("keywords"), *object)),
        stringField(QStringLiteral("promotionalText"), *object)};
    // Either of these two fields is enough; the other four may be empty.
    if (out.fullDescription.isEmpty() && out.name.isEmpty())
        throw GenError::responseShape(QStringLiteral("response had no usable fields"));
    return out;
}

QString fitKeywords(const QString &keywords, int limit)
{
    QStringList pieces = keywords.split(u',');
    // With a limit of 12, "maps,travel,food" has 16 units, so "food" goes and "maps,travel" stays
    // with 11. If the first keyword alone is too long, the result is empty.
    while (!pieces.isEmpty() && pieces.join(u',').size() > limit)
        pieces.removeLast();
    return pieces.join(u',');
}

QCoro::Task<Generated> generate(QString appName, QString brief, QString locale, int attempts,
    std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock)
{
    const QString trimmedBrief = brief.trimmed();
    // Thrown inside the coroutine, so the caller meets it when awaiting the task.
    if (trimmedBrief.isEmpty())
        throw GenError::missingBrief();
    const QString language = AIWriting::languageName(locale);
    const Prompts::ListingLimits caps = fieldLimits();
    const QString system = Prompts::listingSystem(language, caps);
    const QString prompt = Prompts::listingUser(appName, language, trimmedBrief);

    const std::function<Generated(const QString &)> read = parse;
    auto loop = AIWriting::askRetrying<Generated>(attempts, prompt, std::nullopt, 4096, system, read, cancel, clock);
    Generated result = co_await std::move(loop);
    result.name = ModelAnswer::fit(result.name, caps.name);
    result.subtitle = ModelAnswer::fit(result.subtitle, caps.subtitle);
    result.shortDescription = ModelAnswer::fit(result.shortDescription, caps.shortDescription);
    result.fullDescription = ModelAnswer::fit(result.fullDescription, caps.fullDescription);
    // Keywords have their own fitting, so the list does not end in half a keyword.
    result.keywords = fitKeywords(result.keywords, caps.keywords);
    result.promotionalText = ModelAnswer::fit(result.promotionalText, caps.promotionalText);
    co_return result;
}

} // namespace ListingGenerator
