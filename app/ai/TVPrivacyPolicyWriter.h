#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"

#include <QCoroTask>
#include <QString>
#include <memory>

// Writes the plain-text Apple TV privacy policy for one language from the app's privacy page,
// its description and the developer's draft (at least one of them). Stateless; main thread.
namespace TVPrivacyPolicyWriter {

class WriteError : public BrevanoError
{
public:
    enum class Kind { nothingToWorkFrom, empty };
    explicit WriteError(Kind kind);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Throws WriteError, the router's errors or Cancelled. A page that cannot be fetched is skipped.
QCoro::Task<QString> write(QString appName, QString whatTheAppDoes, QString privacyPolicyURL, QString currentDraft,
    QString locale, std::shared_ptr<CancelToken> cancel);

// The answer trimmed and, only when it opens with a fence, without the fence lines.
QString clean(const QString &answer);

} // namespace TVPrivacyPolicyWriter
