/*
 * Asks the model for a headline and subtitle for a PNG screenshot and reads them from a JSON
 * answer, even one with other text around it. generate() builds the prompts and hands parse() to
 * AIWriting::askRetrying as the reader of each answer.
 */
#include "app/ai/HeadlineGenerator.h"

#include "app/ai/AIWriting.h"
#include "app/ai/Characters.h"
#include "app/ai/ModelAnswer.h"
#include "app/ai/Prompts.h"

namespace HeadlineGenerator {

GenError::GenError(const QString &detail)
    : BrevanoError(QStringLiteral("Couldn't parse model response: ") + detail, detail)
    , m_detail(detail)
{ }

namespace {

Output decodeOutput(const QString &text)
{
    const std::optional<QJsonObject> object = ModelAnswer::readObject(text);
    if (!object)
        throw GenError(QStringLiteral("not a JSON object"));
    const QJsonValue headline = object->value(QStringLiteral("headline"));
    const QJsonValue subtitle = object->value(QStringLiteral("subtitle"));
    // A value that is not a string counts as missing. One filled field is enough: an answer with
    // only a headline gives an empty subtitle.
    Output out {headline.isString() ? headline.toString() : QString(), subtitle.isString() ? subtitle.toString() : QString()};
    if (out.headline.isEmpty() && out.subtitle.isEmpty())
        throw GenError(QStringLiteral("missing headline + subtitle"));
    return out;
}

} // namespace

Output parse(const QString &answer)
{
    const QString stripped = ModelAnswer::stripCodeFences(answer);
    try {
        return decodeOutput(stripped);
    } catch (const GenError &) {
        // The whole text did not work, so the part in braces gets a second chance, as with "Here
        // it is: {...}". If that fails too, its error is the one the caller sees.
        const std::optional<QString> slice = ModelAnswer::braceSlice(stripped);
        if (!slice)
            throw GenError(QStringLiteral("no JSON object in response: ") + Characters::prefix(answer, 200));
        return decodeOutput(*slice);
    }
}

QCoro::Task<Output> generate(QByteArray png, QString appName, QString appDescription, QString locale, int attempts,
    std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock)
{
    const QString language = AIWriting::languageName(locale);
    const QString system = Prompts::headlineSystem(language);
    const QString prompt = Prompts::headlineUser(appName, appDescription, language);
    const std::optional<QByteArray> image = png;
    const std::function<Output(const QString &)> read = parse;
    auto loop = AIWriting::askRetrying<Output>(attempts, prompt, image, 4096, system, read, cancel, clock);
    co_return co_await std::move(loop);
}

} // namespace HeadlineGenerator
