/*
 * Builds a system text and a user prompt from the app's facts, sends them to a model and turns the
 * JSON that comes back into an Output. generate drives the steps: it tries onDeviceAnswer, and
 * when that gives nothing readable it hands the same two texts to AIWriting::askRetrying. Both
 * routes end in read, so one set of defaults, limits and switch rules applies whichever model
 * answered. GenError steers the flow: read catches it once to try a narrower piece of the answer,
 * and generate catches it once to move on from the on-device model.
 */
#include "app/ai/MarketingCopyGenerator.h"

#include "app/ai/AIWriting.h"
#include "app/ai/ModelAnswer.h"
#include "app/ai/OnDeviceModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace MarketingCopyGenerator {

namespace {

// Trims spaces only (line breaks stay), as figure values are read.
QString trimmedSpaces(QString text)
{
    while (text.startsWith(u' '))
        text.remove(0, 1);
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// Only the headline is required: text that is not a JSON object, or has no non-empty string
// headline, throws GenError. Other fields that are missing or of the wrong type get a fallback, so
// a partly filled answer still makes a poster.
Output parse(const QString &text)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw GenError(QStringLiteral("not a JSON object"));
    const QJsonObject o = doc.object();
    Output out;
    out.headline = o.value("headline").toString();
    if (!o.value("headline").isString() || out.headline.isEmpty())
        throw GenError(QStringLiteral("no headline"));
    // A missing accent_word reads as an empty string, which matches nothing because the split
    // drops empty parts. The match ignores case but keeps the headline's own spelling: "focus"
    // against "Find Your Focus" stores "Focus", so the stored word can be found again in the
    // headline.
    const QString accent = o.value("accent_word").toString().toLower();
    const QStringList words = out.headline.split(u' ', Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (word.toLower() == accent) {
            out.accentWord = word;
            break;
        }
    }
    // With no match the longest word is taken, and the strict comparison keeps the first of
    // equals: in "Plan Less Live More" all four words have four letters, so "Plan" wins.
    if (out.accentWord.isEmpty()) {
        for (const QString &word : words) {
            if (word.size() > out.accentWord.size())
                out.accentWord = word;
        }
    }
    const QJsonValue stats = o.value("stats");
    if (stats.isArray()) {
        // Unusable entries are skipped before the list is cut to three, so they don't use up a
        // place: of four entries whose first has a blank value, the last three are kept. A label
        // that is not a string becomes empty and its figure stays.
        for (const QJsonValue &element : stats.toArray()) {
            if (!element.isObject())
                continue;
            const QJsonObject item = element.toObject();
            if (!item.value("value").isString())
                continue;
            const QString value = trimmedSpaces(item.value("value").toString());
            if (value.isEmpty())
                continue;
            out.stats.append({value, item.value("label").toString()});
        }
        out.stats = out.stats.mid(0, 3);
    }
    // A number sent as a string, such as "4.9", is not a double and gives 4.8. Real numbers are
    // held to 0 to 5, so 7 becomes 5.
    out.rating = o.value("rating").isDouble() ? o.value("rating").toDouble() : 4.8;
    out.rating = std::clamp(out.rating, 0.0, 5.0);
    out.award = o.value("award").toString();
    // The model's switch can hide an award that exists but can't show one that doesn't: true with
    // an empty award ends as false. Without a boolean the switch follows the content, so a filled
    // award line turns it on. The figures below follow the same rule.
    out.showsAward = (o.value("shows_award").isBool() ? o.value("shows_award").toBool() : !out.award.isEmpty())
        && !out.award.isEmpty();
    out.showsStats = (o.value("shows_stats").isBool() ? o.value("shows_stats").toBool() : !out.stats.isEmpty())
        && !out.stats.isEmpty();
    out.subtitle = o.value("subtitle").toString();
    out.showsLogo = o.value("shows_logo").isBool() ? o.value("shows_logo").toBool() : true;
    return out;
}

} // namespace

// The base class gets the readable sentence with the detail added as well as the bare detail;
// m_detail keeps the bare one for shapeDetail.
GenError::GenError(const QString &detail)
    : BrevanoError(QStringLiteral("Couldn't read what the model sent back: ") + detail, detail)
    , m_detail(detail)
{ }

QString systemText(const QString &languageName)
{
    // The JSON keys named at the end of this text are the ones parse looks up. Renaming a key in
    // only one of the two places makes parse fall back to its default, or throw in the case of the
    // headline. The length limits are requests to the model; parse does not measure the words.
    return QStringLiteral(
               "You write the copy for one App Store or Play Store marketing screenshot: a poster style screen that "
               "argues for the app rather than showing it.\n\nTHE BRIEF IS AN INTENT, NOT A SCRIPT.\nThe developer "
               "describes what they want the screen to *achieve*. Never quote their words back. \"I want an editors' "
               "choice message\" is a request for an accolade screen, not an instruction to write the word "
               "\"edit\".\n\nPICK THE SHAPE FROM THE INTENT, and set the three booleans to match:\n\n- Accolade / "
               "editors' choice / featured / award / \"best of\"\n  -> shows_award true, shows_stats false.\n  The "
               "headline IS the accolade, three or four words, title case.\n  The award line names the awarding body "
               "and the category, the way a\n  badge would: \"App Store Editors' Choice\", \"Featured by Apple\",\n  "
               "\"Best Developer Tools 2026\".\n\n- Rating / reviews / \"people love it\"\n  -> shows_award true, "
               "shows_stats true.\n  The award line carries the rating claim; the stats carry the counts.\n\n- Scale "
               "/ social proof / \"how many people use it\"\n  -> shows_stats true, shows_award false.\n  The "
               "headline frames the numbers; the numbers do the arguing.\n\n- A plain promise or benefit, or anything "
               "you cannot place\n  -> both false. Headline and subtitle only. A clean statement beats a\n  screen "
               "wearing badges it did not earn.\n\nWRITING RULES\n- headline: at most ")
        + QString::number(34)
        + QStringLiteral(
            " characters, four to six words, fitting on three short lines of very large type. No trailing period.\n- "
            "Write like a store editor, not like an ad. Concrete, confident, no exclamation marks, no "
            "\"revolutionary\", no \"seamless\", no \"elevate\", no \"unlock\" unless the app is literally about "
            "locks.\n- accent_word: ONE word copied exactly from the headline, the one carrying the meaning. Never "
            "\"the\", \"your\", \"a\", \"with\", \"and\".\n- subtitle: one supporting line under 70 characters, saying "
            "something the headline does not. Empty string if it would only repeat it.\n- award: the badge line. "
            "Empty string when shows_award is false.\n- rating: between 4 and 5, one decimal.\n- stats: exactly three "
            "value/label pairs suited to this app. Keep any figure the developer already gave you exactly as it is; "
            "invent only the empty ones. Values are short: \"50K+\", \"4.9\", \"120+\".\n- Write in ")
        + languageName
        + QStringLiteral(
            ".\n\nRespond ONLY with JSON, no fences and no commentary:\n{\"headline\":\"...\",\"accent_word\":\"...\","
            "\"subtitle\":\"...\",\"award\":\"...\",\n \"rating\":4.8,\"shows_logo\":true,\"shows_award\":true,"
            "\"shows_stats\":false,\n \"stats\":[{\"value\":\"...\",\"label\":\"...\"}]}");
}

QString prompt(const QString &appName, const QString &whatItDoes, const QString &brief, const QList<Stat> &stats,
    const QString &languageName)
{
    // Value and label are joined by a space, so {"50K+", "users"} reads "50K+ users". Empty facts
    // get a placeholder phrase instead of a bare label, which tells the model that nothing was
    // given and, for the figures and the brief, what to do about it.
    QStringList figures;
    for (const Stat &s : stats)
        figures << s.value + u' ' + s.label;
    return QStringLiteral("App name: ") + (appName.isEmpty() ? QStringLiteral("(unspecified)") : appName)
        + QStringLiteral("\nWhat the app does: ") + (whatItDoes.isEmpty() ? QStringLiteral("(unspecified)") : whatItDoes)
        + QStringLiteral("\nNumbers the developer already entered: ")
        + (figures.isEmpty() ? QStringLiteral("(none yet — suggest three that suit this app)")
                             : figures.join(QStringLiteral(", ")))
        + QStringLiteral("\nWhat they want this screen to say: ")
        + (brief.isEmpty() ? QStringLiteral("(nothing specific — use your judgement)") : brief)
        + QStringLiteral("\n\nWrite the copy for this screen. Target language: ") + languageName + u'.';
}

Output read(const QString &answer)
{
    const QString stripped = ModelAnswer::stripCodeFences(answer);
    // A first failure is dropped whatever its cause, even valid JSON without a headline. The
    // second parse is outside the try, so its GenError is the one callers see.
    try {
        return parse(stripped);
    } catch (const GenError &) {
        // Prose around the object: the text between the braces is tried next.
    }
    const auto slice = ModelAnswer::braceSlice(stripped);
    // The answer is quoted only up to 200 characters, which keeps the error short when the model
    // wrote a long text.
    if (!slice)
        throw GenError(QStringLiteral("no JSON object in response: ") + answer.left(200));
    return parse(*slice);
}

// Both strings are taken by value because the coroutine can suspend while the session still works
// with them. No failure leaves here as an exception; callers see an empty optional and can go on
// to another model.
QCoro::Task<std::optional<QString>> onDeviceAnswer(QString prompt, QString instructions)
{
    const std::shared_ptr<OnDeviceModel> model = OnDeviceModel::shared();
    if (!model || !model->isAvailable())
        co_return std::nullopt;
    std::unique_ptr<OnDeviceModel::Session> session = model->openSession(instructions);
    if (!session)
        co_return std::nullopt;
    QString text;
    try {
        OnDeviceModel::Options options;
        auto task = session->respond(prompt, options);
        text = co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
    text = text.trimmed();
    if (text.isEmpty())
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<Output> generate(QString appName, QString whatItDoes, QString brief, QList<Stat> stats, QString locale,
    int attempts, std::shared_ptr<CancelToken> cancel, std::shared_ptr<Clock> clock)
{
    const QString language = AIWriting::languageName(locale);
    const QString system = systemText(language);
    const QString text = prompt(appName, whatItDoes, brief, stats, language);
    auto local = onDeviceAnswer(text, system);
    const std::optional<QString> onDevice = co_await std::move(local);
    if (onDevice) {
        try {
            co_return read(*onDevice);
        } catch (const GenError &) {
            // An unusable on-device answer leads on to the router.
        }
    }
    // onDeviceAnswer takes no cancel token, so a cancel made while it ran is noticed only here,
    // before the router is asked.
    CancelToken::check(cancel);
    // The router's answers pass through the same read as the on-device one, and its GenError
    // reaches askRetrying, which also gets the number of attempts.
    std::function<Output(const QString &)> reader = [](const QString &answer) { return read(answer); };
    auto task = AIWriting::askRetrying<Output>(attempts, text, std::nullopt, 4096, system, reader, cancel, clock);
    co_return co_await std::move(task);
}

} // namespace MarketingCopyGenerator
