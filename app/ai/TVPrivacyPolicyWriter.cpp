/*
 * Gathers up to three sources, the fetched page text, the description and the draft, and asks the
 * model for one policy text. `write` stops before the model request when all three are blank, and
 * fails again when `clean` leaves nothing of the answer. Both failures are a `WriteError`, whose
 * kind selects the translated message.
 */
#include "app/ai/TVPrivacyPolicyWriter.h"

#include "app/ai/AIWriting.h"
#include "app/ai/Prompts.h"
#include "app/ai/PrivacyPolicyText.h"

#include <QCoreApplication>

namespace TVPrivacyPolicyWriter {

namespace {

QString messageFor(WriteError::Kind kind)
{
    switch (kind) {
    case WriteError::Kind::nothingToWorkFrom:
        return QCoreApplication::translate("TVPrivacyPolicyWriter",
            "Add your Privacy Policy URL or describe your app first, so AI knows what your policy says.");
    case WriteError::Kind::empty:
        return QCoreApplication::translate("TVPrivacyPolicyWriter", "AI didn't write anything. Try again.");
    }
    // The switch has no default, so compilers can warn when a new kind lacks its message.
    return {};
}

} // namespace

WriteError::WriteError(Kind kind)
    : BrevanoError(messageFor(kind))
    , m_kind(kind)
{ }

QString clean(const QString &answer)
{
    QString text = answer.trimmed();
    if (!text.startsWith(QStringLiteral("```")))
        return text;
    const qsizetype lineBreak = text.indexOf(u'\n');
    // The opening fence may carry a language tag, so its whole line goes: "```text\nHello\n```"
    // becomes "Hello". A fence with no line break after it leaves an empty text, which `write`
    // reports as `empty`.
    text = lineBreak >= 0 ? text.mid(lineBreak + 1) : QString();
    if (text.endsWith(QStringLiteral("```")))
        text.chop(3);
    return text.trimmed();
}

QCoro::Task<QString> write(QString appName, QString whatTheAppDoes, QString privacyPolicyURL, QString currentDraft,
    QString locale, std::shared_ptr<CancelToken> cancel)
{
    QString pageText;
    if (!privacyPolicyURL.isEmpty()) {
        try {
            auto fetch = PrivacyPolicyText::fetch(privacyPolicyURL, cancel);
            pageText = co_await std::move(fetch);
        } catch (const Cancelled &) {
            // Rethrown ahead of the general handler, so a cancel ends the job instead of passing
            // for an unreadable page.
            throw;
        } catch (const std::exception &) {
            // A page that cannot be read is no source; the link still goes into the prompt.
        }
    }
    const QString description = whatTheAppDoes.trimmed();
    const QString draft = currentDraft.trimmed();
    // The URL alone is no source: when its page gave no text, a description or a draft must be
    // there.
    if (pageText.isEmpty() && description.isEmpty() && draft.isEmpty())
        throw WriteError(WriteError::Kind::nothingToWorkFrom);

    const QString language = AIWriting::languageName(locale);
    const QString system = Prompts::tvPrivacySystem(language);
    const QString prompt = Prompts::tvPrivacyUser(appName, description, privacyPolicyURL, pageText, draft);
    const std::optional<QByteArray> noImage;
    auto request = AIWriting::ask(prompt, noImage, 4096, system, cancel);
    const QString answer = co_await std::move(request);
    const QString text = clean(answer);
    if (text.isEmpty())
        throw WriteError(WriteError::Kind::empty);
    co_return text;
}

} // namespace TVPrivacyPolicyWriter
