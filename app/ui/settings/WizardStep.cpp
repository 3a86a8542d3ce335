/*
 * Builds the fixed page lists of the two credential wizards and works out the web addresses their
 * buttons open. For a list, the link addresses are resolved first, each page is filled through
 * `step`, and `build` then leaves out the parts the caller did not ask for. The addresses are read
 * from the settings at each call and copied into the steps, so a list already made keeps its links
 * when a setting changes. No state is kept between calls.
 */
#include "app/ui/settings/WizardStep.h"

#include "app/core/UserDefaults.h"

namespace WizardLinks {

namespace {

// Puts a fixed path behind the address held in a setting. A path in the setting itself is kept, so
// a base path of "/x/" joined with "/account" gives "/x/account".
QUrl page(const QString &key, const QString &fallback, const QString &path)
{
    QUrl url = urlSetting(key, fallback);
    QString base = url.path();
    // `path` brings its own leading slash, so one at the end of the base would be doubled. An
    // empty base path passes through unchanged.
    if (base.endsWith(u'/'))
        base.chop(1);
    // Only the path is replaced; scheme, host and port stay as the setting gave them.
    url.setPath(base + path);
    return url;
}

} // namespace

// The name is the link to a stored value: if it is renamed, an address saved under the old name is
// no longer read.
QString appStoreConnectKey()
{
    return QStringLiteral("wizard.appStoreConnectURL");
}
// Three addresses are built on this one setting: the start page, the service accounts page and the
// API library.
QString cloudConsoleKey()
{
    return QStringLiteral("wizard.cloudConsoleURL");
}
// The stored value is the host without "/console", because `playConsole` appends that part itself.
QString playWebKey()
{
    return QStringLiteral("wizard.playWebURL");
}
QString appleDeveloperKey()
{
    return QStringLiteral("wizard.appleDeveloperURL");
}
// Holds a service name and not an address, unlike the other four keys. `publisherAPILibrary` uses
// it as the last part of a path.
QString publisherServiceKey()
{
    return QStringLiteral("wizard.androidPublisherService");
}

QUrl apiKeysPage()
{
    return page(appStoreConnectKey(), QStringLiteral("https://appstoreconnect.apple.com"),
        QStringLiteral("/access/integrations/api"));
}

// Returns the setting without going through `page`, so a path or a trailing slash in it stays.
QUrl cloudConsole()
{
    return urlSetting(cloudConsoleKey(), QStringLiteral("https://console.cloud.google.com"));
}

QUrl serviceAccounts()
{
    return page(cloudConsoleKey(), QStringLiteral("https://console.cloud.google.com"),
        QStringLiteral("/iam-admin/serviceaccounts"));
}

// Combines two settings: the console's host, and the name of the service whose page is to be
// opened.
QUrl publisherAPILibrary()
{
    // The default covers a setting that is not there. Trimming comes before the test below so that
    // a value of nothing but blanks counts as empty there and gets the default too.
    QString service = UserDefaults::standard()
                          .stringValue(publisherServiceKey())
                          .value_or(QStringLiteral("androidpublisher.googleapis.com"))
                          .trimmed();
    // A service name is one path segment; anything else falls back to the real one.
    if (service.isEmpty() || service.contains(u'/') || service.contains(u'?') || service.contains(u'#'))
        service = QStringLiteral("androidpublisher.googleapis.com");
    // The fixed part ends in a slash, so the checked name can follow directly as the last segment.
    return page(cloudConsoleKey(), QStringLiteral("https://console.cloud.google.com"),
        QStringLiteral("/apis/library/") + service);
}

QUrl playConsole()
{
    return page(playWebKey(), QStringLiteral("https://play.google.com"), QStringLiteral("/console"));
}

QUrl membershipDetails()
{
    return page(appleDeveloperKey(), QStringLiteral("https://developer.apple.com"), QStringLiteral("/account"));
}

} // namespace WizardLinks

namespace {

using Field = WizardStep::Field;

// Fills a page from positional arguments. `disclosure` is not among them and stays empty, and
// `verify` is false unless given, so the ordinary pages can leave it out.
WizardStep step(QString id, QString title, QStringList actions, std::optional<QString> caption,
    std::optional<WizardStep::Link> link, QList<Field> fields, bool verify = false)
{
    WizardStep s;
    s.id = std::move(id);
    s.title = std::move(title);
    s.actions = std::move(actions);
    s.caption = std::move(caption);
    s.link = std::move(link);
    s.fields = std::move(fields);
    s.isVerifyStep = verify;
    return s;
}

// Puts the identity page before the key pages and keeps the order of `keySteps`, so a verify page
// at their end stays last. With both flags false the list is empty; with only `asksForApp` it
// holds one page.
QList<WizardStep> build(WizardStep identity, QList<WizardStep> keySteps, bool asksForApp, bool collectsCredential)
{
    QList<WizardStep> steps;
    if (asksForApp)
        steps.append(std::move(identity));
    if (collectsCredential)
        steps.append(std::move(keySteps));
    return steps;
}

} // namespace

// The pages follow the order of the work: the key has to exist before its IDs can be copied and
// its file downloaded, and verifying needs all of these.
QList<WizardStep> WizardStep::appStoreConnectSteps(bool asksForApp, bool collectsCredential)
{
    // Shared by the pages that open, generate and copy from the API Keys page. The download and
    // verify pages have no link.
    const Link apiKeys {QStringLiteral("Open API Keys page"), WizardLinks::apiKeysPage()};
    WizardStep identity = step(QStringLiteral("wizard-asc-identity"), QStringLiteral("Which app is this?"),
        {QStringLiteral("Open your app in App Store Connect and go to App Information."),
            QStringLiteral("Copy the Bundle ID (e.g. com.yourcompany.yourapp)."), QStringLiteral("Paste it below.")},
        std::nullopt, std::nullopt, {Field::bundleID});
    // On the page with the IDs, the order of the actions and of `fields` has to be changed
    // together. Its third field, `teamName`, has no action of its own. The last page is the one
    // that passes true for `verify`.
    QList<WizardStep> keys {
        step(QStringLiteral("wizard-asc-open"), QStringLiteral("Open the API Keys page"),
            {QStringLiteral("Click the button below. It opens App Store Connect, then Users and Access, then "
                            "Integrations, then App Store Connect API."),
                QStringLiteral("Sign in as the Account Holder or an Admin. Only those two roles can create a team key."),
                QStringLiteral("Come back here when you can see the API Keys page.")},
            QStringLiteral("Signed in as a different role? The Generate button on the next screen will be greyed out. "
                           "That's the only thing that gates it."),
            apiKeys, {}),
        step(QStringLiteral("wizard-asc-generate"), QStringLiteral("Generate a Team Key"),
            {QStringLiteral("Select the Team Keys tab (not Individual Keys)."),
                QStringLiteral("Click the + button, or \u201CGenerate API Key\u201D."),
                QStringLiteral("Name it something you'll recognise, e.g. \u201CBrevano\u201D."),
                QStringLiteral(
                    "Set Access to App Manager, the minimum needed to upload screenshots and metadata."),
                QStringLiteral("Click Generate. Your new key appears in the list.")},
            std::nullopt, apiKeys, {}),
        step(QStringLiteral("wizard-asc-ids"), QStringLiteral("Copy the two IDs"),
            // In the order of the fields below them.
            {QStringLiteral("In your new key's row, copy the Key ID and paste it below."),
                QStringLiteral("At the top of the Team Keys tab, copy the Issuer ID and paste it below.")},
            QStringLiteral(
                "Tip: copy one, switch back here, and the field fills itself. We detect which ID you copied."),
            apiKeys, {Field::keyID, Field::issuerID, Field::teamName}),
        step(QStringLiteral("wizard-asc-p8"), QStringLiteral("Download the .p8 key file"),
            {QStringLiteral("In your key's row, click \u201CDownload API Key\u201D."),
                QStringLiteral("Drop the downloaded AuthKey_\u2026.p8 file into the box below, or click the file "
                               "button to pick it."),
                QStringLiteral(
                    "No file handy? Open the .p8 in any text editor, copy everything, and paste it in the box.")},
            QStringLiteral("\u26A0\uFE0F Apple lets you download the .p8 ONCE. There is no re-download. If you ever "
                           "lose it, revoke that key and create a new one."),
            std::nullopt, {Field::p8}),
        step(QStringLiteral("wizard-asc-verify"), QStringLiteral("Verify & save"),
            {QStringLiteral("We sign a real request and check Apple accepts your key."),
                QStringLiteral("On success it's saved to the system keyring and linked, ready to publish.")},
            std::nullopt, std::nullopt, {Field::credentialName}, true),
    };
    // The flags take effect here and not earlier: both parts are built in any case. With both set
    // the result has six pages, one for identity and five for the key.
    return build(std::move(identity), std::move(keys), asksForApp, collectsCredential);
}

// The access page comes after the JSON page because the user needs the service account's email
// there, which is the `client_email` in that file.
QList<WizardStep> WizardStep::googlePlaySteps(bool asksForApp, bool collectsCredential)
{
    // The local has the same name as the function that supplies its address, so the call must keep
    // its `WizardLinks::` qualifier. Both the page that creates the account and the one that
    // creates its key use this link.
    const Link serviceAccounts {QStringLiteral("Open Service Accounts"), WizardLinks::serviceAccounts()};
    WizardStep identity = step(QStringLiteral("wizard-play-identity"), QStringLiteral("Which app is this?"),
        {QStringLiteral("Open your app in Google Play Console."),
            QStringLiteral(
                "Copy the Package Name shown under the app title (e.g. com.yourcompany.yourapp)."),
            QStringLiteral("Paste it below.")},
        std::nullopt, std::nullopt, {Field::packageName});
    // Four of these pages have no input, as their work is done on the web; the JSON page takes the
    // key and the verify page the credential's name. The texts refer to neighbouring pages ("the
    // previous step", "the one you just used"), so moving a page means rewording them.
    QList<WizardStep> keys {
        step(QStringLiteral("wizard-play-cloud"), QStringLiteral("Pick a Google Cloud project"),
            {QStringLiteral("Open Google Cloud Console with the button below."),
                QStringLiteral("Look at the project name in the top bar. That's your current project."),
                QStringLiteral("Already have a Cloud project for your apps? Select it. If not, click the name \u2192 "
                               "New Project \u2192 give it a name \u2192 Create.")},
            std::nullopt, Link {QStringLiteral("Open Cloud Console"), WizardLinks::cloudConsole()}, {}),
        step(QStringLiteral("wizard-play-sa"), QStringLiteral("Create the service account"),
            {QStringLiteral("Open Service Accounts with the button below (IAM & Admin \u2192 Service Accounts)."),
                QStringLiteral("Click \u201CCreate service account\u201D."),
                QStringLiteral("Name it something you'll recognise, e.g. \u201Cvandrelstore-publisher\u201D, then "
                               "click Create and continue."),
                QStringLiteral(
                    "Under \u201CGrant this service account access\u201D, select the Service Account User role."),
                QStringLiteral("Click Done.")},
            std::nullopt, serviceAccounts, {}),
        step(QStringLiteral("wizard-play-api"), QStringLiteral("Enable the Publisher API"),
            {QStringLiteral("Open the API page with the button below."),
                QStringLiteral("Check the project name in the top bar is the one you just used."),
                QStringLiteral("Click Enable on \u201CGoogle Play Android Developer API\u201D.")},
            QStringLiteral(
                "Already enabled? The button reads \u201CManage\u201D instead, so nothing to do. Move on."),
            Link {QStringLiteral("Open API Library"), WizardLinks::publisherAPILibrary()}, {}),
        step(QStringLiteral("wizard-play-json"), QStringLiteral("Create the JSON key"),
            {QStringLiteral("Back on Service Accounts, click the \u22EE menu on your service account's row."),
                QStringLiteral("Choose Manage keys \u2192 Add key \u2192 Create new key."),
                QStringLiteral("Select JSON, then click Create. A .json file downloads."),
                QStringLiteral("Drop that file into the box below, or paste its contents.")},
            std::nullopt, serviceAccounts, {Field::serviceJSON}),
        step(QStringLiteral("wizard-play-invite"), QStringLiteral("Grant Play Console access"),
            {QStringLiteral("Open Play Console with the button below."),
                QStringLiteral(
                    "In the left sidebar click \u201CUsers and permissions\u201D \u2192 \u201CInvite new users\u201D."),
                QStringLiteral("Paste the service account email into the Email field. We show it on the previous "
                               "step; it's the client_email from your JSON."),
                QStringLiteral(
                    "Scroll to App permissions \u2192 Add app, and check the app(s) you want to manage."),
                QStringLiteral("Enable these three: \u201CView app information (read-only)\u201D, \u201CManage store "
                               "presence\u201D, and \u201CEdit and delete draft apps\u201D. Don't grant Admin, which "
                               "is too broad for a publishing key."),
                QStringLiteral("To release builds from this app, also scroll to Releases and tick \u201CRelease apps "
                               "to testing tracks\u201D (Internal, Closed and Open testing). Releasing to the "
                               "Production track needs \u201CRelease to production, exclude devices, and use Play App "
                               "Signing\u201D as well. Without it the Play Store refuses the release after the "
                               "upload."),
                QStringLiteral("Click Apply, then Invite user.")},
            QStringLiteral("Google can take a minute or two to propagate the access before Verify succeeds."),
            Link {QStringLiteral("Open Play Console"), WizardLinks::playConsole()}, {}),
        step(QStringLiteral("wizard-play-verify"), QStringLiteral("Verify & save"),
            {QStringLiteral("We request a real access token from Google to check the service account works."),
                QStringLiteral("On success it's saved to the system keyring and linked, ready to publish.")},
            std::nullopt, std::nullopt, {Field::credentialName}, true),
    };
    // With both flags set this gives seven pages, one for identity and six for the key.
    return build(std::move(identity), std::move(keys), asksForApp, collectsCredential);
}
