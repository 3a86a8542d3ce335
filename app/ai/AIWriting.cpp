#include "app/ai/AIWriting.h"

#include "app/ai/AIClient.h"

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace AIWriting {

namespace {

// The display name of `code` in `displayLocale`, or empty when ICU knows no name for it.
QString displayName(const QString &code, const icu::Locale &displayLocale)
{
    UDisplayContext contexts[] = {UDISPCTX_NO_SUBSTITUTE};
    std::unique_ptr<icu::LocaleDisplayNames> names(
        icu::LocaleDisplayNames::createInstance(displayLocale, contexts, 1));
    if (!names)
        return {};
    icu::UnicodeString name;
    names->localeDisplayName(code.toUtf8().constData(), name);
    if (name.isBogus() || name.isEmpty())
        return {};
    return QString(reinterpret_cast<const QChar *>(name.getBuffer()), name.length());
}

} // namespace

QString languageName(const QString &localeCode)
{
    const QString name = displayName(localeCode, icu::Locale("en_US"));
    return name.isEmpty() ? localeCode : name;
}

QString nativeLanguageName(const QString &localeCode)
{
    return displayName(localeCode, icu::Locale(localeCode.toUtf8().constData()));
}

QCoro::Task<QString> ask(QString prompt, std::optional<QByteArray> image, int maxTokens, QString system,
    std::shared_ptr<CancelToken> cancel)
{
    CancelToken::check(cancel);
    const std::optional<QString> systemText = system;
    auto request = AIClient::complete(prompt, image, maxTokens, systemText, cancel);
    QString answer = co_await std::move(request);
    CancelToken::check(cancel);
    co_return answer;
}

} // namespace AIWriting
