#pragma once

#include "app/core/BrevanoError.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// A store accepted the credential but refused one app: the key or service account has no access
// to it. The store import and the publish run throw it; screens collect the gaps and show each
// with the steps that fix it in the store's web console. The user text is the error description,
// the detail (failure reason) the store's technical answer.
class StoreAccessGap : public BrevanoError
{
public:
    enum class Store { appStore, playStore };
    enum class Purpose { importing, publishing };

    struct ConsoleLink
    {
        QString title;
        QUrl url;
    };

    StoreAccessGap(Store store, Purpose purpose, QString identifier, std::optional<QString> account, QString technical);

    Store store() const noexcept { return m_store; }
    Purpose purpose() const noexcept { return m_purpose; }
    // The app's bundle ID (App Store) or package name (Google Play), shown unchanged.
    const QString &identifier() const noexcept { return m_identifier; }
    // The service account's e-mail address, when known.
    const std::optional<QString> &account() const noexcept { return m_account; }
    const QString &technical() const noexcept { return m_technical; }

    QString errorDescription() const { return userMessage(); }
    QString failureReason() const { return m_technical; }

    // What the card shows: its title, the numbered repair steps, the console button and the
    // closing hint.
    QString title() const;
    QStringList steps() const;
    ConsoleLink consoleLink() const;
    QString closingNote() const;

    friend bool operator==(const StoreAccessGap &a, const StoreAccessGap &b)
    {
        return a.m_store == b.m_store && a.m_purpose == b.m_purpose && a.m_identifier == b.m_identifier
            && a.m_account == b.m_account && a.m_technical == b.m_technical;
    }

private:
    Store m_store;
    Purpose m_purpose;
    QString m_identifier;
    std::optional<QString> m_account;
    QString m_technical;
};
