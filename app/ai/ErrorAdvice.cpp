/*
 * Asks the on-device model for the cause of an error and the steps to fix it, as JSON, and turns
 * the answer into advice or nothing. generate() checks the message, the model and the cache in
 * that order, then builds the prompt and schema, awaits the answer and passes it through
 * fromGenerated(). generate() and forget() share one unlocked cache, so both belong on the same
 * thread and must build their keys alike. Only usable advice is stored, so a failed attempt is
 * asked again next time.
 */
#include "app/ai/ErrorAdvice.h"

#include "app/ai/Characters.h"
#include "app/ai/OnDeviceModel.h"
#include "app/ai/Prompts.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

namespace {

QHash<QString, ErrorAdvice> &cache()
{
    static QHash<QString, ErrorAdvice> advice;
    return advice;
}

QString cacheKey(const QString &trimmedMessage, const ErrorContext &context)
{
    // The context is part of the key, so one message met in two different tasks gets two entries.
    // The control character U+0001 marks where the summary ends and the message begins.
    return context.summary() + QChar(1) + trimmedMessage;
}

// Lower-cased with full stops and exclamation marks stripped from both ends, for comparison.
QString comparable(const QString &text)
{
    // Both ends move inwards past the marks and inner ones stay: "Use v1.2." becomes "use v1.2".
    // Text made of marks alone, such as "...", ends with start equal to end and gives an empty
    // string.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto isMark = [](QChar c) { return c == u'.' || c == u'!'; };
    while (start < end && isMark(text[start]))
        ++start;
    while (end > start && isMark(text[end - 1]))
        --end;
    return text.mid(start, end - start).toLower();
}

std::optional<QString> normalisedDetail(const QString &detail, const QString &action)
{
    static const QSet<QString> empty {QStringLiteral("none"), QStringLiteral("n/a"), QStringLiteral("na"),
        QStringLiteral("nothing"), QStringLiteral("no detail"), QStringLiteral("no clarification needed")};
    const QString trimmed = detail.trimmed();
    const QString compared = comparable(trimmed);
    // "N/A." compares as "n/a" and is dropped, and so is "Restart the app." under the action
    // "Restart the app". A detail that is kept is only trimmed; its case and punctuation stay.
    if (compared.isEmpty() || empty.contains(compared) || compared == comparable(action.trimmed()))
        return std::nullopt;
    return trimmed;
}

QJsonObject stringGuide(const QString &guide)
{
    return {{QStringLiteral("type"), QStringLiteral("string")}, {QStringLiteral("description"), guide}};
}

} // namespace

QJsonObject ErrorAdvice::schema()
{
    const QJsonObject step {{QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
            QJsonObject {{QStringLiteral("action"), stringGuide(Prompts::adviceActionGuide())},
                {QStringLiteral("detail"), stringGuide(Prompts::adviceDetailGuide())}}},
        {QStringLiteral("required"), QJsonArray {QStringLiteral("action"), QStringLiteral("detail")}}};
    // Nothing here limits the number of steps or forbids repeats, so fromGenerated() enforces
    // both.
    return {{QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
            QJsonObject {{QStringLiteral("cause"), stringGuide(Prompts::adviceCauseGuide())},
                {QStringLiteral("steps"),
                    QJsonObject {{QStringLiteral("type"), QStringLiteral("array")},
                        {QStringLiteral("description"), Prompts::adviceStepsGuide()}, {QStringLiteral("items"), step}}}}},
        {QStringLiteral("required"), QJsonArray {QStringLiteral("cause"), QStringLiteral("steps")}}};
}

std::optional<ErrorAdvice> ErrorAdvice::fromGenerated(const QJsonObject &generated, const std::optional<KnownIssue> &issue)
{
    ErrorAdvice advice;
    // Qt returns an empty string, array or object for a value that is missing or of the wrong
    // type. Malformed parts therefore end as blanks, which the checks below drop or reject.
    advice.cause = generated.value(QStringLiteral("cause")).toString().trimmed();
    QSet<QString> seen;
    for (const QJsonValue &value : generated.value(QStringLiteral("steps")).toArray()) {
        const QJsonObject step = value.toObject();
        const QString action = step.value(QStringLiteral("action")).toString().trimmed();
        // The first of two equal actions wins, together with its detail: "Sign in" followed by
        // "sign in" leaves one step.
        if (action.isEmpty() || seen.contains(action.toLower()))
            continue;
        seen.insert(action.toLower());
        advice.steps.append({action, normalisedDetail(step.value(QStringLiteral("detail")).toString(), action)});
    }
    if (advice.cause.isEmpty() || advice.steps.isEmpty())
        return std::nullopt;
    // Cutting after the filter means that eight entries with two repeats still give six steps.
    advice.steps = advice.steps.mid(0, 6);
    // Title and link are taken from the known issue and not from the model's answer, so the model
    // cannot invent a link.
    if (issue) {
        advice.helpTitle = issue->helpTitle;
        advice.helpURL = issue->helpURL;
    }
    return advice;
}

QString ErrorAdvice::userPrompt(const QString &message, const ErrorContext &context, const std::optional<KnownIssue> &issue)
{
    const QStringList blocks {Prompts::adviceIntro(), context.summary(),
        Prompts::adviceErrorHeading() + Characters::prefix(message.trimmed(), 600),
        issue ? Prompts::adviceFactsHeading() + issue->facts : Prompts::adviceNoFacts(), Prompts::adviceClosing()};
    return blocks.join(QStringLiteral("\n\n"));
}

void ErrorAdvice::forget(const QString &message, const ErrorContext &context)
{
    // generate() keys on the trimmed message; without the same trim, a message ending in a line
    // break would miss its entry.
    cache().remove(cacheKey(message.trimmed(), context));
}

QCoro::Task<std::optional<ErrorAdvice>> ErrorAdvice::generate(QString message, ErrorContext context, bool retry)
{
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    const std::shared_ptr<OnDeviceModel> model = OnDeviceModel::shared();
    // This comes before the cache lookup, so stored advice is not returned while the model is
    // unavailable.
    if (!model || !model->isAvailable())
        co_return std::nullopt;
    const QString key = cacheKey(trimmed, context);
    if (const auto cached = cache().constFind(key); cached != cache().cend())
        co_return *cached;

    const std::optional<KnownIssue> issue = KnownIssue::matching(trimmed);
    std::unique_ptr<OnDeviceModel::Session> session = model->openSession(Prompts::adviceInstructions());
    if (!session)
        co_return std::nullopt;
    const QString prompt = userPrompt(trimmed, context, issue);
    OnDeviceModel::Options options;
    // A higher temperature makes the model's choice of words more varied, which a second attempt
    // needs to differ from the first.
    options.temperature = retry ? 0.8 : 0.2;
    const QJsonObject structure = schema();
    QJsonObject generated;
    try {
        auto respond = session->respond(prompt, structure, options);
        generated = co_await std::move(respond);
    } catch (...) {
        // Any exception from the model call ends as no advice, and nothing is cached.
        co_return std::nullopt;
    }
    std::optional<ErrorAdvice> advice = fromGenerated(generated, issue);
    if (advice)
        cache().insert(key, *advice);
    co_return advice;
}
