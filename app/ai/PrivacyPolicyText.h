#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"

#include <QCoroTask>
#include <QString>
#include <memory>

// Downloads the web page behind an app's privacy-policy link and reduces its HTML to the
// readable policy text: list items as "• " lines, paragraphs set off by single blank lines.
class PrivacyPolicyText
{
public:
    PrivacyPolicyText() = delete;

    class FetchError : public BrevanoError
    {
    public:
        enum class Kind { badLink, unreachable, noText };
        explicit FetchError(Kind kind, QString detail = {});
        Kind kind() const noexcept { return m_kind; }

    private:
        Kind m_kind;
    };

    // Pages larger than this are refused as unreachable rather than read into memory.
    static constexpr qint64 maxPageBytes = 4 * 1024 * 1024;

    // Fetches an http or https link through the instrumented call and returns the page's text,
    // never empty. Throws FetchError, or Cancelled when the token is cancelled. The extraction
    // runs on a worker thread.
    static QCoro::Task<QString> fetch(QString link, std::shared_ptr<CancelToken> cancel = nullptr);

    // The extraction pipeline; may return an empty text. Its time grows in proportion to the
    // page's size; it throws Cancelled between passes once the token is cancelled.
    static QString extractText(const QString &html, const std::shared_ptr<CancelToken> &cancel = nullptr);
    static QString decodeProtectedEmails(const QString &html);
    static QString decodeEntities(const QString &text);
    static QString tidyLines(const QString &text);
};
