/*
 * Recognises common failures by phrases in the error message. all() builds a fixed table once,
 * joining each entry to its facts by number, and matching() walks it from the top and returns a
 * copy of the first entry with a fully matched group. The order of the entries therefore decides
 * which one wins when several fit.
 */
#include "app/ai/KnownIssue.h"

#include "app/ai/Prompts.h"

const QList<KnownIssue> &KnownIssue::all()
{
    // The lambda runs on the first call only, and C++ guards that initialisation even if two
    // threads arrive together.
    static const QList<KnownIssue> table = [] {
        const QStringList facts = Prompts::knownIssueFacts();
        const auto issue = [&facts](int number, const char *name, QList<QStringList> needles,
                               std::optional<QString> helpTitle = std::nullopt,
                               std::optional<QUrl> helpURL = std::nullopt) {
            // Issues count from 1 and the list from 0, so issue 3 takes entry 2. An entry may move
            // within the table as long as it keeps its number. With a number past the end of the
            // list, value() gives an empty string.
            return KnownIssue {QString::fromUtf8(name), facts.value(number - 1), std::move(helpTitle),
                std::move(helpURL), std::move(needles)};
        };
        // Earlier entries win: "Play API 404: request timed out" fits both issue 2 and issue 9 and
        // is returned as issue 2.
        return QList<KnownIssue> {
            issue(1, "Play — service account has no access to the app",
                {{"play api", "403"}, {"permission_denied"}, {"caller does not have permission"}},
                QStringLiteral("Google Play API access"),
                QUrl(QStringLiteral("https://developers.google.com/android-publisher/getting_started"))),
            issue(2, "Play — app not found for this account", {{"play api", "404"}}),
            issue(3, "Play — service-account key rejected",
                {{"invalid_grant"}, {"oauth", "401"}, {"play api", "401"}, {"unauthorized_client"}}),
            issue(4, "ASC — key rejected",
                {{"asc api", "401"}, {"not_authorized"}, {"authentication credentials are missing"}},
                QStringLiteral("App Store Connect API keys"),
                QUrl(QStringLiteral("https://developer.apple.com/documentation/appstoreconnectapi/"
                                    "creating-api-keys-for-app-store-connect-api"))),
            issue(5, "ASC — key lacks permission", {{"asc api", "403"}, {"forbidden"}}),
            issue(6, "ASC — app not found", {{"asc api", "404"}}),
            issue(7, "GitHub — token rejected or under-scoped",
                {{"github api", "401"}, {"github api", "403"}, {"bad credentials"}}),
            issue(8, "Rate limited", {{"429"}, {"rate limit"}, {"too many requests"}, {"quota exceeded"}}),
            issue(9, "Offline / network unreachable",
                {{"offline"}, {"internet connection appears to be offline"}, {"could not connect to the server"},
                    {"network connection was lost"}, {"timed out"}}),
            issue(10, "iCloud Drive unavailable",
                {{"icloud", "unavailable"}, {"icloud", "not signed"}, {"ubiquity"}, {"icloud drive"}}),
            issue(11, "Keychain write refused", {{"-34018"}, {"-25244"}, {"errsecinvalidowneredit"}, {"keychain", "denied"}}),
        };
    }();
    return table;
}

std::optional<KnownIssue> KnownIssue::matching(const QString &message)
{
    const QString lowered = message.toLower();
    for (const KnownIssue &issue : all()) {
        for (const QStringList &group : issue.needles) {
            // Phrases are plain substrings and may stand in any order: "HTTP 403 from Play API"
            // satisfies the group of "play api" and "403". A group without phrases would match
            // every message, since all_of is true for nothing, so do not add one.
            const bool matches = std::all_of(
                group.begin(), group.end(), [&lowered](const QString &phrase) { return lowered.contains(phrase.toLower()); });
            if (matches)
                return issue;
        }
    }
    return std::nullopt;
}
