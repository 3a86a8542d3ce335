/*
 * Supplies the words and links that walk a user through each thing a release can lack. The raw
 * texts at the top convert a ReleaseNeed to and from a string. The functions in ReleaseNeeds keep
 * no state and mostly switch over the same enum, so title, explanation, steps and link can be
 * asked for separately and in any order. Steps and link still depend on each other: a step that
 * speaks of the button below is right only while helpLink returns a link for that need.
 */
#include "app/release/ReleaseNeed.h"

#include "app/model/RawTextTable.h"

namespace {

// The texts stand in the order of the enum's cases, and nothing in the table but that position
// ties a text to its case. A new case has to be added at the same place in both.
constexpr RawTextTable::Texts<6> texts {u"appStoreConnectKey", u"playServiceAccount", u"distributionCertificate",
    u"provisioningProfile", u"appleTeamID", u"androidKeystore"};

} // namespace

QString rawValue(ReleaseNeed need)
{
    return RawTextTable::rawValue(texts, need);
}

template <> std::optional<ReleaseNeed> fromRaw<ReleaseNeed>(QStringView text)
{
    return RawTextTable::fromRaw<ReleaseNeed>(texts, text);
}

template <> const QList<ReleaseNeed> &allCases<ReleaseNeed>()
{
    // The 6 repeats the size of the table above, so a seventh case means raising both. The list is
    // static because the function returns a reference, which has to outlive the call.
    static const QList<ReleaseNeed> cases = RawTextTable::allCases<ReleaseNeed, 6>();
    return cases;
}

namespace ReleaseNeeds {

std::optional<CredentialType> credentialType(ReleaseNeed need)
{
    // Two needs are met by a stored credential. The default sends the rest to nullopt and would do
    // the same with a new case, without the compiler warning that the switches naming each case
    // can give.
    switch (need) {
    case ReleaseNeed::appStoreConnectKey:
        return CredentialType::appStoreConnect;
    case ReleaseNeed::playServiceAccount:
        return CredentialType::googlePlay;
    default:
        return std::nullopt;
    }
}

QString title(ReleaseNeed need)
{
    switch (need) {
    case ReleaseNeed::appStoreConnectKey:
        return QStringLiteral("Add your App Store Connect key");
    case ReleaseNeed::playServiceAccount:
        return QStringLiteral("Add your Play Store service account");
    case ReleaseNeed::distributionCertificate:
        return QStringLiteral("Add your distribution certificate");
    case ReleaseNeed::provisioningProfile:
        return QStringLiteral("Add your provisioning profile");
    case ReleaseNeed::appleTeamID:
        return QStringLiteral("Add your Apple Team ID");
    case ReleaseNeed::androidKeystore:
        return QStringLiteral("Add your upload keystore");
    }
    // Reached only by a value outside the enum, since each case above returns. Having no default
    // lets the compiler warn when a new case has no title.
    return {};
}

QString explanation(ReleaseNeed need)
{
    switch (need) {
    case ReleaseNeed::appStoreConnectKey:
        return QStringLiteral("Apple needs it to accept the build. It's also what lets the app get your signing "
                              "certificate for you.");
    case ReleaseNeed::playServiceAccount:
        return QStringLiteral("The Play Store needs it to accept the bundle.");
    case ReleaseNeed::distributionCertificate:
        // This text tells the user that their key can't create a certificate, so it is true only
        // if the need is raised once that is known.
        return QStringLiteral("Your App Store Connect key isn't allowed to create one, so the release signs with the "
                              "certificate you already have.");
    case ReleaseNeed::provisioningProfile:
        return QStringLiteral("It names this app and the certificate that signs it. Apple refuses a build without one.");
    case ReleaseNeed::appleTeamID:
        return QStringLiteral("It says which Apple team the build is signed under. Apple rejects a build signed under "
                              "the wrong one.");
    case ReleaseNeed::androidKeystore:
        return QStringLiteral("Every Android update has to be signed with the same key as the first one, or the Play "
                              "Store refuses it.");
    }
    return {};
}

QStringList steps(ReleaseNeed need)
{
    // The order of each list is the order the user follows. distributionCertificate and
    // androidKeystore don't mention a button below, and they are the two needs for which helpLink
    // returns nullopt.
    switch (need) {
    case ReleaseNeed::appStoreConnectKey:
        return {QStringLiteral("Open App Store Connect with the button below and sign in."),
            QStringLiteral("Go to Users and Access, then Integrations, then App Store Connect API."),
            QStringLiteral("Select the Team Keys tab and press the plus button."),
            QStringLiteral("Name it something you'll recognise and set Access to App Manager."),
            QStringLiteral("Press Generate, then download the .p8 file. Apple allows that download once only.")};
    case ReleaseNeed::playServiceAccount:
        return {QStringLiteral("Open the Google Cloud console with the button below."),
            QStringLiteral("Go to IAM and Admin, then Service Accounts, and create one."),
            QStringLiteral("Open its menu, then Manage keys, then Add key, then Create new key."),
            QStringLiteral("Choose JSON and press Create. A .json file downloads.")};
    case ReleaseNeed::distributionCertificate:
        return {QStringLiteral("Open Keychain Access on your Mac."),
            QStringLiteral("Select the login keychain, then My Certificates."),
            QStringLiteral("Find the entry that starts with Apple Distribution."),
            QStringLiteral("Right click it and choose Export."),
            QStringLiteral("Save it as a Personal Information Exchange (.p12) file and set a password you'll remember.")};
    case ReleaseNeed::provisioningProfile:
        return {QStringLiteral("Open the Apple Developer portal with the button below."),
            QStringLiteral("Go to Certificates, Identifiers and Profiles, then Profiles."),
            QStringLiteral("Find the App Store profile for this app and download it."),
            QStringLiteral("No profile there? Press the plus button, choose App Store Connect under Distribution, "
                           "pick this app and your certificate, then download it.")};
    case ReleaseNeed::appleTeamID:
        return {QStringLiteral("Open your Apple Developer account with the button below."),
            QStringLiteral("If you're asked to pick a team, choose the one that owns this app."),
            QStringLiteral("Scroll to the Membership details card."),
            QStringLiteral("Copy the Team ID. It's 10 characters of letters and digits, like Q4T7LM2XKW.")};
    case ReleaseNeed::androidKeystore:
        // The first two steps are alternatives, not a sequence: a new keystore for an app that has
        // already shipped would be refused, as explanation says.
        return {QStringLiteral("Never signed this app before? Press Create a keystore and the app makes one, passwords "
                               "and all."),
            QStringLiteral("Already shipped it? Import the same .jks or .keystore you signed the last update with."),
            QStringLiteral("Keep a copy somewhere safe. Losing it means never updating this app again.")};
    }
    return {};
}

QStringList keystoreHeldSteps()
{
    // The last step repeats the one in steps word for word, so a change to one belongs in the
    // other too. The escape is the ellipsis character, written so that the literal doesn't depend
    // on the encoding of the source.
    return {QStringLiteral("Enter the key alias and the passwords of this keystore below."),
        QStringLiteral("Signed the last update with another one? Press Choose Another File\u2026 and pick the .jks or .keystore "
                       "you used."),
        QStringLiteral("Keep a copy somewhere safe. Losing it means never updating this app again.")};
}

std::optional<HelpLink> helpLink(ReleaseNeed need)
{
    switch (need) {
    case ReleaseNeed::appStoreConnectKey:
        return HelpLink {QStringLiteral("Open App Store Connect"), appStoreConnectPage(QStringLiteral("/access/integrations/api"))};
    case ReleaseNeed::playServiceAccount:
        return HelpLink {QStringLiteral("Open the Cloud console"), cloudConsolePage(QStringLiteral("/iam-admin/serviceaccounts"))};
    case ReleaseNeed::provisioningProfile:
        return HelpLink {QStringLiteral("Open the developer portal"),
            appleDeveloperPage(QStringLiteral("/account/resources/profiles/list"))};
    case ReleaseNeed::appleTeamID:
        return HelpLink {QStringLiteral("Open Membership details"), appleDeveloperPage(QStringLiteral("/account"))};
    // The certificate is exported from the user's own Mac and the keystore is made in the app or
    // picked as a file, so there is no page to open for either.
    case ReleaseNeed::distributionCertificate:
    case ReleaseNeed::androidKeystore:
        return std::nullopt;
    }
    return std::nullopt;
}

QString storeNoun(CredentialType type)
{
    // Any type but googlePlay gets the Apple wording, so the noun fits only the two types that
    // credentialType can return.
    return type == CredentialType::googlePlay ? QStringLiteral("Play Store service account")
                                              : QStringLiteral("App Store Connect key");
}

QUrl appStoreConnectPage(const QString &path)
{
    // The parts are joined as they are, with no slash added, so path has to start with one.
    // "/account" names a page on the host, while "account" would run into the host name and change
    // it. The same holds for the functions below.
    return QUrl(QStringLiteral("https://appstoreconnect.apple.com") + path);
}

QUrl cloudConsolePage(const QString &path)
{
    return QUrl(QStringLiteral("https://console.cloud.google.com") + path);
}

QUrl appleDeveloperPage(const QString &path)
{
    return QUrl(QStringLiteral("https://developer.apple.com") + path);
}

QUrl playConsolePage(const QString &path)
{
    return QUrl(QStringLiteral("https://play.google.com") + path);
}

} // namespace ReleaseNeeds
