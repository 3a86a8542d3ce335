/*
 * Holds the texts for an app that a store refused although it accepted the credential. The
 * constructor builds the user message from the store and the app's identifier, and the other
 * methods work out the title, steps, link and closing note from the stored fields on each call.
 * The store picks the whole set of texts; the purpose and the account change just the Play Store
 * steps.
 */
#include "app/secrets/StoreAccessGap.h"

namespace {

QString describe(StoreAccessGap::Store store, const QString &identifier)
{
    // Any store other than appStore takes the Play Store text, here and in the methods below, so a
    // new Store value needs a branch in each of them.
    if (store == StoreAccessGap::Store::appStore)
        return QStringLiteral("App Store Connect accepted the key, so the key itself is fine. It just can't see ")
            + identifier + QStringLiteral(" app.");
    return QStringLiteral(
               "The Play Store accepted the key, so the account itself is fine. What's missing is access to ")
        + identifier + QStringLiteral(" for the service account inside it.");
}

} // namespace

// The base class is initialised before the members, so describe() still sees the full identifier
// and the base gets the technical text before both are moved into the fields. Moving either one
// earlier would leave the message without it.
StoreAccessGap::StoreAccessGap(
    Store store, Purpose purpose, QString identifier, std::optional<QString> account, QString technical)
    : BrevanoError(describe(store, identifier), technical)
    , m_store(store)
    , m_purpose(purpose)
    , m_identifier(std::move(identifier))
    , m_account(std::move(account))
    , m_technical(std::move(technical))
{ }

QString StoreAccessGap::title() const
{
    return m_store == Store::appStore ? QStringLiteral("Give this key access to the app")
                                      : QStringLiteral("Give this service account access to the app");
}

QStringList StoreAccessGap::steps() const
{
    // These steps are the same for importing and publishing. The identifier goes in unchanged, so
    // the user can compare it with what the console shows.
    if (m_store == Store::appStore) {
        return {
            QStringLiteral(
                "Open App Store Connect with the button below, and pick the team that owns the app if you're asked."),
            QStringLiteral("Go to Users and Access, then Integrations, then App Store Connect API."),
            QStringLiteral("Find the key you connected here and read its Access column. Brevano needs App Manager "
                           "to read a listing."),
            QStringLiteral("If that key can only see selected apps, add ") + m_identifier
                + QStringLiteral(" to its list."),
            QStringLiteral("A key's access can't be changed after it's created. If the role is lower than App "
                           "Manager, generate a new key with App Manager access, download its .p8, and connect that "
                           "one instead."),
        };
    }
    // Decides two of the steps below: which permissions to tick and what to try again afterwards.
    // Publishing also needs the two release permissions, which an import does without.
    const bool importing = m_purpose == Purpose::importing;
    // Without a known address the step tells the user where to find it. Just an absent account
    // takes this text, so pass nullopt, not an empty string, when the address is unknown.
    const QString who = m_account ? *m_account
                                  : QStringLiteral("the service account address, which is the client_email value "
                                                   "inside the JSON key file you connected");
    // The list order is the order to work in: the account has to be in the user list before the
    // app can be added to its permissions.
    return {
        QStringLiteral("Open Play Console with the button below and sign in with the account that owns the app."),
        QStringLiteral(
            "In the left sidebar choose Users and permissions. It sits at account level, above the app list."),
        QStringLiteral("Look for ") + who
            + QStringLiteral(" in the list. If it isn't there, press Invite new user and paste that address in."),
        QStringLiteral("Open the App permissions tab, press Add app, and pick ") + m_identifier
            + QStringLiteral(". Account level access on its own is not enough, the app has to be listed here."),
        importing ? QStringLiteral("Tick View app information and download bulk reports, plus Manage store presence, "
                                   "then press Apply and Save changes.")
                  : QStringLiteral("Tick View app information and download bulk reports, Manage store presence, "
                                   "Release apps to testing tracks, and Release to production, then press Apply and "
                                   "Save changes."),
        QStringLiteral("Check the Account permissions tab too: the service account must not be limited there in a "
                       "way that hides this app."),
        importing ? QStringLiteral("Give it a minute to take effect, then import again.")
                  : QStringLiteral("Give it a minute to take effect, then publish again."),
    };
}

StoreAccessGap::ConsoleLink StoreAccessGap::consoleLink() const
{
    // The first step of either list speaks of "the button below", which is this link, so the two
    // have to name the same console.
    if (m_store == Store::appStore)
        return {QStringLiteral("Open App Store Connect"),
            QUrl(QStringLiteral("https://appstoreconnect.apple.com/access/integrations/api"))};
    return {QStringLiteral("Open Play Console"), QUrl(QStringLiteral("https://play.google.com/console"))};
}

QString StoreAccessGap::closingNote() const
{
    if (m_store == Store::appStore)
        return QStringLiteral("Already set up that way? Then check the bundle ID matches exactly, and that the key "
                              "was made in the same team as the app.");
    return QStringLiteral("Already set up that way? Then check the package name matches exactly. It's the one in "
                          "your Play Console address bar, and it's case sensitive.");
}
