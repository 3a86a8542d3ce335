/*
 * Turns a release's details into a system text and a user text, sends both through AIWriting::ask,
 * and shapes the reply to fit 170 characters. generate puts a reply through clean before counting
 * it, so surrounding quotes don't use up the limit. A reply that is still too long after one retry
 * goes to cutToLimit, which makes the limit hold whatever the model writes.
 */
#include "app/ai/PromoTextGenerator.h"

#include "app/ai/AIWriting.h"
#include "app/ai/Characters.h"
#include "app/ai/Prompts.h"

namespace PromoTextGenerator {

GenError::GenError()
    : BrevanoError(QStringLiteral("The AI didn't return any text. Try again."))
{ }

QString clean(const QString &answer)
{
    static const QChar marks[] = {QChar(u'"'), QChar(0x201C), QChar(0x201D), QChar(u'\'')};
    QString text = answer.trimmed();
    for (QChar mark : marks) {
        if (text.size() > 1 && text.startsWith(mark))
            text.remove(0, 1);
    }
    for (QChar mark : marks) {
        if (text.size() > 1 && text.endsWith(mark))
            text.chop(1);
    }
    return text.trimmed();
}

namespace {

// The first `limit` characters, cut back before the last plain space among them.
QString cutToLimit(const QString &text)
{
    const QString head = Characters::prefix(text, limit);
    const qsizetype space = head.lastIndexOf(u' ');
    return space >= 0 ? head.left(space) : head;
}

} // namespace

QCoro::Task<QString> generate(QString appName, QString about, QString storeDescription, QString whatsNew,
    QString version, QString locale, std::shared_ptr<CancelToken> cancel)
{
    const QString language = AIWriting::languageName(locale);
    const QString system = Prompts::promoSystem(language, limit);
    const QString prompt = Prompts::promoUser(appName, about, Characters::prefix(storeDescription, 1500), version,
        Characters::prefix(whatsNew, 800));
    const std::optional<QByteArray> noImage;

    auto first = AIWriting::ask(prompt, noImage, 300, system, cancel);
    const QString firstAnswer = co_await std::move(first);
    QString text = clean(firstAnswer);
    qsizetype count = Characters::count(text);
    if (count > limit) {
        // The retry reports just the length: a count of 182 adds "Your last answer was 182
        // characters. Stay under 170." A reply of exactly 170 is accepted without a retry.
        const QString retryPrompt = prompt + Prompts::promoLengthNote(count, limit);
        auto second = AIWriting::ask(retryPrompt, noImage, 300, system, cancel);
        const QString secondAnswer = co_await std::move(second);
        text = clean(secondAnswer);
        count = Characters::count(text);
    }
    // Tested after the retry, whose answer replaces the first, so an empty second answer throws
    // even when the first had text.
    if (text.isEmpty())
        throw GenError();
    if (count > limit)
        text = cutToLimit(text);
    co_return text;
}

} // namespace PromoTextGenerator
