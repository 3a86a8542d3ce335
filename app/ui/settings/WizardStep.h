#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// One page of the credential wizard: what it tells the user, which web page its button opens,
// which inputs it shows, and whether it is the page where the key is verified and saved. The two
// tables below are the whole wizard; nothing changes a step once made.
struct WizardStep
{
    enum class Field { bundleID, packageName, keyID, issuerID, teamName, p8, serviceJSON, credentialName };

    struct Disclosure
    {
        QString title;
        QString text;
    };
    struct Link
    {
        QString label;
        QUrl url;
    };

    QString id;
    QString title;
    QStringList actions;
    std::optional<QString> caption;
    std::optional<Disclosure> disclosure;
    std::optional<Link> link;
    QList<Field> fields;
    bool isVerifyStep = false;

    // The identity step ("Which app is this?") only with `asksForApp`; the key steps, ending with
    // the verify step, only with `collectsCredential`.
    static QList<WizardStep> appStoreConnectSteps(bool asksForApp, bool collectsCredential);
    static QList<WizardStep> googlePlaySteps(bool asksForApp, bool collectsCredential);
};

// The web addresses the wizard's links open. Each host is a setting (its default the vendor's
// public site); the paths are fixed.
namespace WizardLinks {

QString appStoreConnectKey(); // "wizard.appStoreConnectURL"
QString cloudConsoleKey(); // "wizard.cloudConsoleURL"
QString playWebKey(); // "wizard.playWebURL"
QString appleDeveloperKey(); // "wizard.appleDeveloperURL"
QString publisherServiceKey(); // "wizard.androidPublisherService"

QUrl apiKeysPage(); // App Store Connect "/access/integrations/api"
QUrl cloudConsole(); // start page
QUrl serviceAccounts(); // "/iam-admin/serviceaccounts"
QUrl publisherAPILibrary(); // "/apis/library/<service>"
QUrl playConsole(); // "/console"
QUrl membershipDetails(); // Apple developer "/account"

} // namespace WizardLinks
