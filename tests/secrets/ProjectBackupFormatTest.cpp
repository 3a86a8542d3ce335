/*
 * Checks the JSON form of a project backup in both directions. A project is captured into a
 * ProjectBackup, encoded, decoded, and turned back into a project and releases, which are compared
 * with the source. A second group starts from a small hand-written document, changes one key at a
 * time and checks whether decoding accepts it and what it yields. Projects and releases are made
 * from a backup in separate steps, so a made project starts without releases and a made release
 * without a project.
 */
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/ProjectBackup.h"
#include "app/secrets/ProjectBackupService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

namespace {

LocaleCode loc(const char *code)
{
    return LocaleCode(QString::fromLatin1(code));
}

// The date is fixed and in UTC, so results do not depend on the machine's clock or zone. Leaving
// out the milliseconds gives the form a stored time comes back in: at(9, 30, 0, 250) is written
// and at(9, 30, 0) is read.
QDateTime at(int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(2025, 3, 1), QTime(hour, minute, second, msec), Qt::UTC);
}

// A project with every carried property set, and two releases (one with device plans and numbering).
std::shared_ptr<Project> fullProject()
{
    Listing listing = Listing::empty();
    listing.name = {{loc("en-US"), "Tally"}, {loc("de-DE"), "Zähler"}};
    listing.supportURL = "https://example.invalid/support";
    listing.termsURL = "https://example.invalid/terms";
    // The id is fixed so that its upper-case spelling can be looked for in the written text, and
    // the creation time has 250 ms that must be gone after a round trip.
    auto project = Project::make("Tally", {TargetPlatform::ios, TargetPlatform::android, TargetPlatform::macos},
        {loc("en-US"), loc("de-DE")}, loc("en-US"), "Counts things.", listing,
        QUuid("{6f1d2c8a-9e3b-4f7a-8c0d-1e2f3a4b5c6d}"), at(9, 30, 0, 250));
    project->setIconRelativePath("icon.png");
    project->setBundleID("com.example.tally");
    project->setPackageName("com.example.tally.android");
    project->setAscAppID("1234567890");
    // This id and the other generated ones differ on each run, so tests compare them with this
    // project and not with literals.
    project->setAscCredentialID(QUuid::createUuid());
    project->setPlayCredentialID(QUuid::createUuid());
    project->setTemplateID(QUuid::createUuid());
    project->setTemplateIDByScreen(QMap<QString, QUuid> {{"1", QUuid::createUuid()}});
    project->setScreenNames(QMap<QString, QString> {{"1", "Home"}, {"2", "Stats"}});
    TemplateOverrides overrides;
    overrides.setFrameGlow(0.5);
    overrides.headlineColorHex = "#FF0000";
    project->setTemplateOverrides(overrides);
    // Composite keys join their parts with a bar, here device and screen; the marketing text below
    // uses three parts. They have to pass through the JSON unchanged as object keys.
    project->setTemplateOverridesByDeviceScreen(QMap<QString, TemplateOverrides> {{"ios|1", overrides}});
    project->setHeadlineByScreenLocale(QMap<QString, QString> {{"1|en-US", "Count fast"}});
    project->setSubtitleByScreenLocale(QMap<QString, QString> {{"1|en-US", "Really fast"}});
    project->setMarketingTextByScreenLocale(QMap<QString, QString> {{"1|en-US|award", "Best of 2025"}});
    project->setCreativeLineByPlacementLocale(QMap<QString, QString> {{"feature|en-US", "Tap to count"}});
    project->setPlatformOrientations(QMap<TargetPlatform, Orientation> {{TargetPlatform::ios, Orientation::landscape}});
    // 999 ms tells truncating from rounding: truncated this reads back as 10:00:00, rounded it
    // would be 10:00:01.
    project->setUpdatedAt(at(10, 0, 0, 999));

    Release::Values first;
    first.version = "1.0";
    first.buildNumber = "7";
    first.appStoreVersion = "1.0.1";
    first.appStoreBuildNumber = "8";
    first.playStoreVersion = "1.0.2";
    first.playStoreBuildNumber = "9";
    first.whatsNew = {{loc("en-US"), "First"}, {loc("de-DE"), "Erste"}};
    first.whatsNewSeparated = true;
    first.whatsNewPlay = {{loc("en-US"), "Play notes"}};
    first.promoText = {{loc("en-US"), "Promo"}};
    first.templateID = QUuid::createUuid();
    first.status = ReleaseStatus::uploadedToASC;
    first.createdAt = at(8, 0, 0, 10);
    first.updatedAt = at(8, 5, 0, 20);
    auto withPlans = Release::make(first);
    Release::DevicePlans plans;
    // The Mac gets 2.0 while the release itself is 1.0, so a device plan lost on the way shows up
    // as a different version.
    plans["mac"].version = "2.0";
    withPlans->storeAppleDevicePlans(plans);
    // Set so that the tests can see it is left out of the backup; without a value here those
    // checks would prove nothing.
    withPlans->setNumberingRaw("perStore");
    // Attached before the plain release, which makes this one releases().at(0). The tests pick it
    // by that index.
    withPlans->setProject(project);
    Release::make("0.9")->setProject(project);
    return project;
}

// Goes all the way through bytes, so writing and parsing the text are covered along with the
// mapping of keys.
ProjectBackup throughJson(const ProjectBackup &backup)
{
    return ProjectBackupService::decode(ProjectBackupService::encode(backup));
}

// A minimal valid document to mutate.
QJsonObject minimalDocument()
{
    // The two dates are a minute apart so that mixing them up would be noticed. The list fields
    // are empty arrays and not left out, since a missing promoText, for one, is refused.
    QJsonObject release {{"id", "0F0E0D0C-0B0A-4908-8706-050403020100"}, {"version", "1.0"}, {"whatsNew", QJsonArray()},
        {"whatsNewSeparated", false}, {"whatsNewPlay", QJsonArray()}, {"promoText", QJsonArray()}, {"status", "draft"},
        {"createdAt", "2025-03-01T09:30:00Z"}, {"updatedAt", "2025-03-01T09:31:00Z"}};
    // Optional keys such as bundleID are left out, and platformOrientations is an explicit null.
    // Each case below starts from this document, so it must stay acceptable as it is, or the
    // refusals would no longer be due to the one changed key.
    return QJsonObject {{"formatVersion", 1}, {"id", "6F1D2C8A-9E3B-4F7A-8C0D-1E2F3A4B5C6D"}, {"name", "Tally"},
        {"platforms", QJsonArray {"ios"}}, {"locales", QJsonArray {"en-US"}}, {"defaultLocale", "en-US"}, {"brief", ""},
        {"platformOrientations", QJsonValue::Null}, {"listing", toJson(Listing::empty())},
        {"createdAt", "2025-03-01T09:30:00Z"}, {"updatedAt", "2025-03-01T09:30:00Z"},
        {"releases", QJsonArray {release}}};
}

// Returns a copy of the document with one key of its first release changed. An undefined value
// removes the key, while a null value is written as null; the two are separate cases for the
// decoder. The document must hold at least one release.
QJsonObject withRelease(QJsonObject document, const QString &key, const QJsonValue &value)
{
    QJsonArray releases = document.value("releases").toArray();
    QJsonObject release = releases.at(0).toObject();
    if (value.isUndefined())
        release.remove(key);
    else
        release.insert(key, value);
    // Qt's JSON containers hand out copies, so the changed release has to be put back into the
    // array and the array into the document. Without both steps the change would be lost.
    releases.replace(0, release);
    document.insert("releases", releases);
    return document;
}

// The same for a key at the top level. The document is taken by value, so the caller's own copy is
// not changed and can serve many cases.
QJsonObject with(QJsonObject document, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        document.remove(key);
    else
        document.insert(key, value);
    return document;
}

} // namespace

TEST(ProjectBackupFormat, RoundTripCarriesEveryFieldTruncatedToTheSecond)
{
    const auto project = fullProject();
    const ProjectBackup captured = ProjectBackup::capture(*project);
    ASSERT_EQ(captured.releases.size(), 2);
    const QByteArray bytes = ProjectBackupService::encode(captured);
    const ProjectBackup decoded = ProjectBackupService::decode(bytes);

    const QDateTime now = at(12, 0, 0);
    // Passing true keeps the stored id, and `now` is handed in so that the update time can be
    // compared exactly.
    const auto made = decoded.makeProject(true, now);
    EXPECT_EQ(made->id(), project->id());
    EXPECT_EQ(made->name(), project->name());
    EXPECT_EQ(made->iconRelativePath(), project->iconRelativePath());
    // Compared as sets, which leaves the order in the made project open; the decoded backup below
    // must keep the exact order.
    EXPECT_EQ(QSet<TargetPlatform>(made->platforms().begin(), made->platforms().end()),
        QSet<TargetPlatform>(project->platforms().begin(), project->platforms().end()));
    EXPECT_EQ(decoded.platforms, project->platforms());
    EXPECT_EQ(made->bundleID(), project->bundleID());
    EXPECT_EQ(made->packageName(), project->packageName());
    EXPECT_EQ(made->ascAppID(), project->ascAppID());
    EXPECT_EQ(made->ascCredentialID(), project->ascCredentialID());
    EXPECT_EQ(made->playCredentialID(), project->playCredentialID());
    EXPECT_EQ(made->locales(), project->locales());
    EXPECT_EQ(made->defaultLocale(), project->defaultLocale());
    EXPECT_EQ(made->templateID(), project->templateID());
    EXPECT_EQ(made->templateIDByScreen(), project->templateIDByScreen());
    EXPECT_EQ(made->screenNames(), project->screenNames());
    EXPECT_EQ(made->templateOverrides(), project->templateOverrides());
    EXPECT_EQ(made->templateOverridesByDeviceScreen(), project->templateOverridesByDeviceScreen());
    EXPECT_EQ(made->headlineByScreenLocale(), project->headlineByScreenLocale());
    EXPECT_EQ(made->subtitleByScreenLocale(), project->subtitleByScreenLocale());
    EXPECT_EQ(made->marketingTextByScreenLocale(), project->marketingTextByScreenLocale());
    EXPECT_EQ(made->creativeLineByPlacementLocale(), project->creativeLineByPlacementLocale());
    EXPECT_EQ(made->brief(), project->brief());
    EXPECT_EQ(made->platformOrientations(), project->platformOrientations());
    EXPECT_EQ(made->listing(), project->listing());
    EXPECT_EQ(made->createdAt(), at(9, 30, 0));
    // The made project counts as updated at the moment it is made, 12:00. The stored time, 10:00,
    // can be read only from the backup itself.
    EXPECT_EQ(made->updatedAt(), now);
    EXPECT_EQ(decoded.updatedAt, at(10, 0, 0));
    EXPECT_TRUE(made->releases().isEmpty());

    ASSERT_EQ(decoded.releases.size(), 2);
    const auto original = project->releases().at(0);
    const auto release = decoded.releases.at(0).makeRelease();
    // A made release gets a new id. The original one stays in the backup, as the next check shows.
    EXPECT_NE(release->id(), original->id());
    EXPECT_EQ(decoded.releases.at(0).id, original->id());
    EXPECT_EQ(release->version(), "1.0");
    EXPECT_EQ(release->buildNumber(), original->buildNumber());
    EXPECT_EQ(release->appStoreVersion(), original->appStoreVersion());
    EXPECT_EQ(release->appStoreBuildNumber(), original->appStoreBuildNumber());
    EXPECT_EQ(release->playStoreVersion(), original->playStoreVersion());
    EXPECT_EQ(release->playStoreBuildNumber(), original->playStoreBuildNumber());
    EXPECT_EQ(release->whatsNew(), original->whatsNew());
    EXPECT_TRUE(release->whatsNewSeparated());
    EXPECT_EQ(release->whatsNewPlay(), original->whatsNewPlay());
    EXPECT_EQ(release->promoText(), original->promoText());
    EXPECT_EQ(release->templateID(), original->templateID());
    EXPECT_EQ(release->status(), ReleaseStatus::uploadedToASC);
    EXPECT_EQ(release->createdAt(), at(8, 0, 0));
    EXPECT_EQ(release->updatedAt(), at(8, 5, 0));
    EXPECT_EQ(release->appleDevicePlans(), original->appleDevicePlans());
    EXPECT_FALSE(release->numberingRaw()) << "the numbering choice is no part of a backup";
    EXPECT_FALSE(release->project());

    // The written form: sorted, pretty, whole seconds, upper-case ids, locale maps as flat arrays.
    const QString text = QString::fromUtf8(bytes);
    // Matches a time followed by a fraction, such as 09:30:00.2. The project and its first release
    // carry milliseconds, so a writer that kept them would be caught.
    EXPECT_FALSE(text.contains(QRegularExpression("\\d{2}:\\d{2}:\\d{2}\\.\\d")));
    EXPECT_TRUE(text.contains("\"2025-03-01T09:30:00Z\""));
    EXPECT_TRUE(text.contains("\"6F1D2C8A-9E3B-4F7A-8C0D-1E2F3A4B5C6D\""));
    // Sorted keys put "brief" before "bundleID", because r comes before u.
    EXPECT_LT(text.indexOf("\"brief\""), text.indexOf("\"bundleID\""));
    // Compact JSON would have no line breaks, so this many means the text is indented.
    EXPECT_GT(text.count('\n'), 40);
    const QJsonObject written = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(written.value("formatVersion").toInteger(), 1);
    const QJsonValue whatsNew = written.value("releases").toArray().at(0).toObject().value("whatsNew");
    ASSERT_TRUE(whatsNew.isArray());
    // Two locales become four elements, each locale followed by its text.
    EXPECT_EQ(whatsNew.toArray().size(), 4);
}

TEST(ProjectBackupFormat, AbsentOptionalsAreLeftOutAndReadBackAbsent)
{
    const auto project = Project::make("Bare", {TargetPlatform::ios}, {loc("en-US")}, loc("en-US"), "");
    Release::make("1.0")->setProject(project);
    const QJsonObject written = ProjectBackup::capture(*project).encode();
    // An unset optional is left out altogether and not written as null. The one exception is
    // platformOrientations, checked below: its key is present and holds null.
    for (const char *key : {"iconRelativePath", "bundleID", "packageName", "ascAppID", "ascCredentialID",
             "playCredentialID", "templateID", "templateIDByScreen", "screenNames", "templateOverrides",
             "templateOverridesByDeviceScreen", "headlineByScreenLocale", "subtitleByScreenLocale",
             "creativeLineByPlacementLocale", "marketingTextByScreenLocale"})
        EXPECT_FALSE(written.contains(key)) << key;
    ASSERT_TRUE(written.contains("platformOrientations"));
    EXPECT_TRUE(written.value("platformOrientations").isNull());
    const QJsonObject release = written.value("releases").toArray().at(0).toObject();
    // The numbering choice is listed here too, though it is not written even when it is set.
    for (const char *key : {"buildNumber", "appStoreVersion", "appStoreBuildNumber", "playStoreVersion",
             "playStoreBuildNumber", "templateID", "appleDevicePlansData", "numberingRaw"})
        EXPECT_FALSE(release.contains(key)) << key;

    const ProjectBackup decoded = throughJson(ProjectBackup::capture(*project));
    const auto made = decoded.makeProject(true);
    EXPECT_FALSE(made->iconRelativePath());
    EXPECT_FALSE(made->bundleID());
    EXPECT_FALSE(made->templateIDByScreen());
    EXPECT_FALSE(made->templateOverrides());
    EXPECT_FALSE(made->marketingTextByScreenLocale());
    EXPECT_FALSE(made->platformOrientations());
    EXPECT_FALSE(decoded.releases.at(0).appleDevicePlansData);
}

// Each case changes one thing in the minimal document. Unknown top-level keys, platforms and
// orientations are passed over, while a missing required key, a value of the wrong kind or an
// unknown release status refuses the whole document with a JsonDecodeError.
TEST(ProjectBackupFormat, DecodingFollowsTheTolerantAndStrictRules)
{
    using Check = std::function<void(const ProjectBackup &)>;
    // The check is optional and runs only for an accepted document, on the decoded backup. A case
    // without one shows just that decoding does or does not throw.
    struct Case
    {
        const char *name;
        QJsonObject document;
        bool accepted;
        Check check = {};
    };
    const QJsonObject base = minimalDocument();
    using TP = TargetPlatform;
    // Undefined as a value stands for a missing key, so absent and null can be told apart: a null
    // bundleID counts as absent, a null name is refused. Dates need whole seconds and a zone, and
    // an offset is converted, so 10:30:00+01:00 equals 09:30:00 UTC.
    const QList<Case> cases {
        {"minimal document, no extra keys (an older writer)", base, true,
            [](const ProjectBackup &b) {
                EXPECT_FALSE(b.platformOrientations);
                EXPECT_FALSE(b.marketingTextByScreenLocale);
                EXPECT_FALSE(b.releases.at(0).appleDevicePlansData);
            }},
        {"unknown platform skipped, duplicates kept", with(base, "platforms", QJsonArray {"ios", "wearOS", "ios"}),
            true,
            [](const ProjectBackup &b) {
                // The backup keeps the list as written apart from the unknown name, so ios,
                // wearOS, ios gives ios twice. Only making the project reduces it to a single ios.
                EXPECT_EQ(b.platforms, (QList<TP> {TP::ios, TP::ios}));
                EXPECT_EQ(b.makeProject(true)->platforms(), QList<TP> {TP::ios});
            }},
        {"no recognised platform", with(base, "platforms", QJsonArray {"palmOS"}), true,
            [](const ProjectBackup &b) { EXPECT_TRUE(b.platforms.isEmpty()); }},
        {"platforms not an array", with(base, "platforms", "ios"), false},
        {"platforms holding a number", with(base, "platforms", QJsonArray {"ios", 3}), false},
        {"orientations: trailing unpaired element ignored",
            with(base, "platformOrientations", QJsonArray {"ios", "portrait", "tvos"}), true,
            [](const ProjectBackup &b) {
                // The array is read in pairs: ios and portrait form one, and the lone "tvos" is
                // dropped. Release texts use the same flat layout but are stricter, as an odd
                // count there is refused.
                EXPECT_EQ(b.platformOrientations, (QMap<TP, Orientation> {{TP::ios, Orientation::portrait}}));
            }},
        {"orientations: unknown pair skipped",
            with(base, "platformOrientations", QJsonArray {"ios", "sideways", "macos", "landscape"}), true,
            [](const ProjectBackup &b) {
                // One unknown half drops its pair only; reading goes on with macos and landscape.
                EXPECT_EQ(b.platformOrientations, (QMap<TP, Orientation> {{TP::macos, Orientation::landscape}}));
            }},
        {"orientations: later pair wins",
            with(base, "platformOrientations", QJsonArray {"ios", "portrait", "ios", "landscape"}), true,
            [](const ProjectBackup &b) {
                EXPECT_EQ(b.platformOrientations, (QMap<TP, Orientation> {{TP::ios, Orientation::landscape}}));
            }},
        {"orientations: empty array is an empty map", with(base, "platformOrientations", QJsonArray {}), true,
            [](const ProjectBackup &b) {
                // Stops this check before the map is dereferenced. An empty array is a value that
                // was set, unlike null or a missing key, which both give no map at all.
                ASSERT_TRUE(b.platformOrientations);
                EXPECT_TRUE(b.platformOrientations->isEmpty());
            }},
        {"orientations key absent", with(base, "platformOrientations", QJsonValue::Undefined), true,
            [](const ProjectBackup &b) { EXPECT_FALSE(b.platformOrientations); }},
        {"orientations an object", with(base, "platformOrientations", QJsonObject {{"ios", "portrait"}}), false},
        {"formatVersion 2 read as this format", with(base, "formatVersion", 2), true,
            [](const ProjectBackup &b) { EXPECT_EQ(b.formatVersion, 2); }},
        {"formatVersion as text", with(base, "formatVersion", "1"), false},
        {"formatVersion not whole", with(base, "formatVersion", 1.5), false},
        {"formatVersion missing", with(base, "formatVersion", QJsonValue::Undefined), false},
        {"brief missing", with(base, "brief", QJsonValue::Undefined), false},
        {"releases missing", with(base, "releases", QJsonValue::Undefined), false},
        {"listing missing", with(base, "listing", QJsonValue::Undefined), false},
        {"name null", with(base, "name", QJsonValue::Null), false},
        {"optional key null counts as absent", with(base, "bundleID", QJsonValue::Null), true,
            [](const ProjectBackup &b) { EXPECT_FALSE(b.bundleID); }},
        {"optional key of the wrong kind", with(base, "bundleID", 5), false},
        {"unknown keys ignored", with(base, "futureKey", QJsonObject {{"a", 1}}), true},
        {"id not a UUID", with(base, "id", "not-a-uuid"), false},
        {"date with a fraction", with(base, "createdAt", "2025-03-01T09:30:00.5Z"), false},
        {"date without a zone", with(base, "createdAt", "2025-03-01T09:30:00"), false},
        {"date with an offset", with(base, "createdAt", "2025-03-01T10:30:00+01:00"), true,
            [](const ProjectBackup &b) { EXPECT_EQ(b.createdAt, at(9, 30, 0)); }},
        {"release status unknown", withRelease(base, "status", "archived"), false},
        {"release status missing", withRelease(base, "status", QJsonValue::Undefined), false},
        {"release whatsNew with an odd number of elements", withRelease(base, "whatsNew", QJsonArray {"en-US"}), false},
        {"release whatsNew as an object", withRelease(base, "whatsNew", QJsonObject {{"en-US", "Notes"}}), false},
        {"release whatsNewSeparated not a boolean", withRelease(base, "whatsNewSeparated", "yes"), false},
        {"release promoText missing", withRelease(base, "promoText", QJsonValue::Undefined), false},
        {"release whatsNew pairs", withRelease(base, "whatsNew", QJsonArray {"en-US", "A", "de-DE", "B"}), true,
            [](const ProjectBackup &b) {
                EXPECT_EQ(b.releases.at(0).whatsNew, (LocaleTexts {{loc("en-US"), "A"}, {loc("de-DE"), "B"}}));
            }},
        {"release device plans not Base64", withRelease(base, "appleDevicePlansData", "%%%"), false},
    };
    for (const Case &c : cases) {
        // Adds the case name to each failure reported in this round, including those from inside
        // the check.
        SCOPED_TRACE(c.name);
        const QByteArray bytes = QJsonDocument(c.document).toJson();
        if (!c.accepted) {
            EXPECT_THROW(ProjectBackupService::decode(bytes), JsonDecodeError);
            continue;
        }
        // An unexpected refusal is turned into a failure of this case alone. Left uncaught, it
        // would end the test and the remaining cases would not run.
        try {
            const ProjectBackup backup = ProjectBackupService::decode(bytes);
            if (c.check)
                c.check(backup);
        } catch (const JsonDecodeError &error) {
            ADD_FAILURE() << error.what();
        }
    }
    // Text that is not JSON, and valid JSON whose root is an array, are reported with the same
    // error type as a bad field, so a caller needs one handler.
    EXPECT_THROW(ProjectBackupService::decode("not json"), JsonDecodeError);
    EXPECT_THROW(ProjectBackupService::decode("[1, 2]"), JsonDecodeError);
}

// Two releases made from one stored entry differ from it and from each other in id, so restoring
// the same backup twice cannot produce two releases with one id.
TEST(ProjectBackupFormat, MadeReleasesNeverReuseTheStoredIdentifier)
{
    const ProjectBackup backup = ProjectBackupService::decode(QJsonDocument(minimalDocument()).toJson());
    const ReleaseBackup &stored = backup.releases.at(0);
    const auto first = stored.makeRelease();
    const auto second = stored.makeRelease();
    EXPECT_NE(first->id(), stored.id);
    EXPECT_NE(second->id(), stored.id);
    EXPECT_NE(first->id(), second->id());
    EXPECT_EQ(first->createdAt(), at(9, 30, 0));
    // A release keeps its stored update time, whereas a project made from the backup takes the
    // time passed in.
    EXPECT_EQ(first->updatedAt(), at(9, 31, 0));
}

TEST(ProjectBackupFormat, MakingAProjectKeepsOrRenewsTheIdentifier)
{
    const ProjectBackup backup = ProjectBackupService::decode(QJsonDocument(minimalDocument()).toJson());
    const QDateTime now = at(15, 0, 0);
    const auto kept = backup.makeProject(true, now);
    // False gives the project a new id, which allows a copy beside the original. As the loop below
    // shows, the dates and the empty release list are the same either way.
    const auto fresh = backup.makeProject(false, now);
    EXPECT_EQ(kept->id(), backup.id);
    EXPECT_NE(fresh->id(), backup.id);
    for (const auto &project : {kept, fresh}) {
        EXPECT_EQ(project->createdAt(), backup.createdAt);
        EXPECT_EQ(project->updatedAt(), now);
        EXPECT_TRUE(project->releases().isEmpty());
    }
}

// Works on JSON objects directly, without the text form in between, and looks at the keys a backup
// may or may not carry: marketing texts and device plans are written, the numbering choice is not.
TEST(ProjectBackupFormat, ExtraKeysRoundTrip)
{
    const auto project = fullProject();
    const QJsonObject written = ProjectBackup::capture(*project).encode();
    EXPECT_EQ(
        written.value("marketingTextByScreenLocale").toObject().value("1|en-US|award").toString(), "Best of 2025");
    const QJsonObject release = written.value("releases").toArray().at(0).toObject();
    // The plans are binary data, which JSON cannot hold, so they are written as Base64 text.
    EXPECT_TRUE(release.value("appleDevicePlansData").isString());
    EXPECT_FALSE(release.contains("numberingRaw"));

    const ProjectBackup decoded = ProjectBackup::decode(written);
    EXPECT_EQ(decoded.marketingTextByScreenLocale, project->marketingTextByScreenLocale());
    EXPECT_EQ(decoded.releases.at(0).appleDevicePlansData, project->releases().at(0)->appleDevicePlansData());
    // The release's own version is 1.0, so 2.0 can only come from the Mac plan. This shows that
    // the restored bytes are understood and not merely equal.
    EXPECT_EQ(decoded.releases.at(0).makeRelease()->deviceVersion(AppleDevice::mac), "2.0");
}
