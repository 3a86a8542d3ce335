#pragma once

#include "app/core/BrevanoError.h"
#include "app/play/PlayContext.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the store import uses to find a Google Play package: the apps a service account can see
// (Play Developer Reporting app search) and, when that list cannot be had, a probe that finds the
// package matching an App Store bundle ID by opening (and at once deleting) an edit.
namespace PlayAppLister {

struct AppSummary
{
    QString packageName;
    QString name;

    const QString &id() const { return packageName; }
    friend bool operator==(const AppSummary &, const AppSummary &) = default;
};

// The app list could not be read; the import screen then offers to type the package name.
class ListError : public BrevanoError
{
public:
    enum class Kind { http, bodyShape };

    static ListError http(int status, const QString &body);
    static ListError bodyShape(const QString &detail);

    Kind kind() const noexcept { return m_kind; }
    int status() const noexcept { return m_status; }
    const QString &text() const noexcept { return m_text; }

private:
    ListError(Kind kind, int status, QString text);
    Kind m_kind;
    int m_status;
    QString m_text;
};

// Every app the account sees (at most 20 pages of 200), sorted by name, case ignored. Throws
// PlayAuth::AuthError, ListError, and transport or JSON errors unchanged.
QCoro::Task<QList<AppSummary>> listApps(QByteArray keyFile, PlayContext context);

// The first candidate package for which an edit can be opened, or none. Never throws.
QCoro::Task<std::optional<QString>> probeEditAccess(QString identifier, QByteArray keyFile, PlayContext context);

// The identifier trimmed, then its ".android" and ".app" variants, without repeats; empty for an
// empty identifier or one without a dot.
QStringList packageCandidates(const QString &identifier);

} // namespace PlayAppLister
