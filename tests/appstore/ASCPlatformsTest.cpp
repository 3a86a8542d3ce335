// App Store Connect platform names and the newest version row per platform.
#include "app/appstore/ASCPlatforms.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using ASCPlatforms::VersionRow;

namespace {

// Malformed text parses to a null document and yields an empty array, so a typo in a JSON literal
// shows up as missing rows, not as a parse error.
QJsonArray versions(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

} // namespace

TEST(ASCPlatforms, TargetPlatformIgnoresCaseAndKnowsOldSpellings)
{
    const std::pair<const char *, std::optional<TargetPlatform>> cases[] = {
        {"IOS", TargetPlatform::ios},
        {"ios", TargetPlatform::ios},
        {"MAC_OS", TargetPlatform::macos},
        {"macos", TargetPlatform::macos},
        {"MACOS", TargetPlatform::macos},
        {"OSX", TargetPlatform::macos},
        {"TV_OS", TargetPlatform::tvos},
        {"tvOS", TargetPlatform::tvos},
        {"VISION_OS", TargetPlatform::visionos},
        {"XROS", TargetPlatform::visionos},
        {"WATCH_OS", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(ASCPlatforms::targetPlatform(QString::fromLatin1(text)), expected) << text;
}

TEST(ASCPlatforms, EmptyListGivesNoRows)
{
    EXPECT_TRUE(ASCPlatforms::versionRows({}).isEmpty());
}

TEST(ASCPlatforms, NewestVersionPerPlatformWithFirstWinningTiesAndMissingDatesOldest)
{
    // Each entry tests one rule. "nodate" loses to "old" because a missing date counts as oldest,
    // "new" beats "old" by a year, and "tie" has the same date as "new" but comes later, so the
    // first one stands. "frac" would win with its 2026 date, but a date with fractional seconds
    // doesn't count here. The TV_OS entry has a numeric id and gives no row, which leaves two
    // rows.
    const auto rows = ASCPlatforms::versionRows(versions(R"([
        {"id":"nodate","attributes":{"platform":"IOS","versionString":"0.9"}},
        {"id":"old","attributes":{"platform":"IOS","versionString":"1.0","createdDate":"2024-01-01T00:00:00Z"}},
        {"id":"new","attributes":{"platform":"IOS","versionString":"2.0","createdDate":"2025-01-01T00:00:00Z","appVersionState":"PREPARE_FOR_SUBMISSION"}},
        {"id":"tie","attributes":{"platform":"IOS","versionString":"2.1","createdDate":"2025-01-01T00:00:00Z"}},
        {"id":"frac","attributes":{"platform":"IOS","createdDate":"2026-01-01T00:00:00.5Z"}},
        {"id":"macOnly","attributes":{"platform":"MAC_OS"}},
        {"id":7,"attributes":{"platform":"TV_OS"}}
    ])"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (VersionRow {"new", "2.0", "IOS", "PREPARE_FOR_SUBMISSION"}));
    EXPECT_EQ(rows[1], (VersionRow {"macOnly", "", "MAC_OS", ""}));
}

TEST(ASCPlatforms, RowDefaultsAndStateFallback)
{
    const auto rows = ASCPlatforms::versionRows(versions(R"([
        {"id":"bare"},
        {"id":"mac","attributes":{"platform":"MAC_OS","appStoreState":"READY_FOR_SALE"}}
    ])"));
    ASSERT_EQ(rows.size(), 2);
    // An entry without attributes still gives a row: the platform falls back to IOS, and version
    // and state are empty strings.
    EXPECT_EQ(rows[0], (VersionRow {"bare", "", "IOS", ""}));
    // The entry has no appVersionState, so the state is taken from appStoreState.
    EXPECT_EQ(rows[1].state, "READY_FOR_SALE");
}

TEST(ASCPlatforms, RowsComeInPlatformOrderWithUnknownLastAndCaseVariantsSeparate)
{
    const auto rows = ASCPlatforms::versionRows(versions(R"([
        {"id":"1","attributes":{"platform":"WATCH_OS"}},
        {"id":"2","attributes":{"platform":"MAC_OS"}},
        {"id":"3","attributes":{"platform":"VISION_OS"}},
        {"id":"4","attributes":{"platform":"IOS"}},
        {"id":"5","attributes":{"platform":"TV_OS"}},
        {"id":"6","attributes":{"platform":"macos"}},
        {"id":"7","attributes":{"platform":"MACOS"}}
    ])"));
    QStringList platforms;
    for (const VersionRow &row : rows)
        platforms << row.ascPlatform;
    // The three Mac spellings share one rank but are grouped by their exact text, so each keeps
    // its own row, here in input order. WATCH_OS isn't a known platform and moves from first to
    // last.
    EXPECT_EQ(platforms, (QStringList {"IOS", "MAC_OS", "macos", "MACOS", "TV_OS", "VISION_OS", "WATCH_OS"}));
}
