/*
 * Tests the SQLite-backed model store through real files: objects are inserted into a
 * ModelContext, saved, let go and read again from a reopened container. The fixture switches
 * autosave off, so a test decides when a write happens, and a second raw connection changes or
 * reads the file behind the context's back. Checks of stored data come after reopen(), since
 * before it the context still answers with the live objects. Beyond the round trip, the tests
 * cover undo, failed and retried saves, deletions by another writer, and files the program must
 * refuse.
 */
#include "app/model/CredentialSet.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/PersistenceError.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Dates are given in whole milliseconds and in UTC, so a stored date can be compared exactly,
// independent of the machine's time zone.
QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

LocaleTexts texts(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    LocaleTexts map;
    for (const auto &[code, text] : pairs)
        map.insert(LocaleCode(QString::fromUtf8(code)), QString::fromUtf8(text));
    return map;
}

// Records the property names an object announces.
struct ChangeLog
{
    // The slot captures this log while the connection belongs to the object. The log must
    // therefore stay at its address and outlive the last change the object announces.
    explicit ChangeLog(PersistentObject *object)
    {
        QObject::connect(object, &PersistentObject::changed, object, [this](const QString &p) { names << p; });
    }
    QStringList names;
};

class Persistence : public ::testing::Test
{
protected:
    // Takes the same path as a restart, so the first opening and later ones are set up alike.
    void SetUp() override { reopen(); }

    // Closes the store (as a restart does) and opens it again.
    void reopen()
    {
        // The old container has to go first. In the assignment alone, the new one would be opened
        // while the old still held the file, because the right side is evaluated before the old
        // value is released.
        container.reset();
        container = ModelContainer::open(dir.filePath("VandrelStore.store"));
        // A new container brings a new context, so autosave has to be switched off again after
        // each opening.
        context()->setAutosaveDelay(std::nullopt);
    }
    // Asks the container on each call, because reopen() replaces the context; a pointer kept
    // across it would dangle.
    ModelContext *context() const { return container->mainContext(); }

    // Runs a raw statement on the store file behind the context's back.
    void rawExec(const QString &statement)
    {
        {
            // The inner scope destroys the connection and query objects before removeDatabase(),
            // which otherwise warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
            db.setDatabaseName(dir.filePath("VandrelStore.store"));
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase("raw");
    }
    // Returns the JSON text in the row's data column, or an empty string when no row has this id.
    // It reads through its own connection, so it shows what was committed and not what the context
    // holds in memory.
    QString rawData(const QString &table, const QUuid &id)
    {
        QString data;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
            db.setDatabaseName(dir.filePath("VandrelStore.store"));
            db.open();
            QSqlQuery query(db);
            // Ids are stored as text without braces, so the default form of QUuid::toString()
            // would match no row.
            query.exec(
                QString("SELECT data FROM \"%1\" WHERE id = '%2'").arg(table, id.toString(QUuid::WithoutBraces)));
            if (query.next())
                data = query.value(0).toString();
        }
        QSqlDatabase::removeDatabase("raw");
        return data;
    }

    // Declared before the container and therefore destroyed after it: the store is closed before
    // its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<ModelContainer> container;
};

// Builds a project whose values a careless encoding would change: odd milliseconds, an empty terms
// URL, overrides nested in a map, and an empty map next to filled ones.
std::shared_ptr<Project> fullProject()
{
    Listing listing;
    listing.name = texts({{"en-US", "Hiker"}, {"de-DE", "Wanderer"}});
    listing.supportURL = "https://example.com/support";
    listing.termsURL = "";
    listing.promotionalText = texts({{"en-US", "Now with maps"}});
    TemplateOverrides overrides;
    overrides.backgroundPrimaryHex = "#112233";
    overrides.backgroundImagePath = "backgrounds/one.png";
    TemplateOverrides deviceOverrides;
    deviceOverrides.frameGlowRaw = 0.25;

    auto project = Project::make("Hiker", {TargetPlatform::ios, TargetPlatform::android},
        {LocaleCode("en-US"), LocaleCode("de-DE")}, LocaleCode("en-US"), "A hiking app", listing, QUuid::createUuid(),
        at(1700000000123));
    project->setIconRelativePath(QString("icon.png"));
    project->setBundleID(QString("com.example.hiker"));
    project->setPackageName(QString("com.example.hiker.android"));
    project->setAscAppID(QString("1234567890"));
    project->setAscCredentialID(QUuid::createUuid());
    project->setPlayCredentialID(QUuid::createUuid());
    project->setTemplateID(QUuid::createUuid());
    project->setTemplateIDByScreen(QMap<QString, QUuid> {{"1", QUuid::createUuid()}, {"2", QUuid::createUuid()}});
    project->setScreenNames(QMap<QString, QString> {{"1", "Map"}});
    project->setTemplateOverrides(overrides);
    // Map keys join their parts with '|': platform and screen here, screen and locale for
    // headlines, and a third part such as "cta" for marketing texts.
    project->setTemplateOverridesByDeviceScreen(QMap<QString, TemplateOverrides> {{"ios|1", deviceOverrides}});
    project->setHeadlineByScreenLocale(QMap<QString, QString> {{"1|en-US", "Find trails"}});
    project->setSubtitleByScreenLocale(QMap<QString, QString> {}); // empty stays empty, distinct from absent
    project->setMarketingTextByScreenLocale(QMap<QString, QString> {{"1|en-US|cta", "Go"}});
    project->setCreativeLineByPlacementLocale(QMap<QString, QString> {{"header|en-US", "Walk more"}});
    project->setPlatformOrientations(QMap<TargetPlatform, Orientation> {{TargetPlatform::ios, Orientation::landscape}});
    project->setUpdatedAt(at(1700000999999));
    return project;
}

std::shared_ptr<Release> fullRelease()
{
    Release::Values values;
    values.version = "2.0";
    values.buildNumber = "41";
    values.appStoreVersion = "2.0.1";
    // Empty, not absent; it must come back as an empty text.
    values.appStoreBuildNumber = "";
    values.playStoreVersion = "2.0.2";
    values.playStoreBuildNumber = "43";
    values.whatsNew = texts({{"en-US", "Fixes"}, {"fr-FR", "Corrections"}});
    values.whatsNewSeparated = true;
    values.whatsNewPlay = texts({{"en-US", "Play fixes"}});
    values.promoText = texts({{"en-US", "Promo"}});
    values.templateID = QUuid::createUuid();
    values.status = ReleaseStatus::uploadedToPlay;
    values.createdAt = at(1700000000001);
    values.updatedAt = at(1700000000002);
    auto release = Release::make(values);
    release->setDevicePartLinked(false, Release::DevicePart::numbers, AppleDevice::mac);
    release->setNumberingRaw(QString("semver"));
    release->setUpdatedAt(at(1700000000003));
    return release;
}

std::shared_ptr<CredentialSet> fullCredential()
{
    auto set = CredentialSet::make("GitHub", CredentialType::github, at(1600000000000));
    set->setAscKeyID(QString("KEY"));
    // A single space must come back untrimmed.
    set->setAscIssuerID(QString(" "));
    set->setAscTeamName(QString("Team"));
    set->setGithubLogin(QString("octo"));
    // The largest 64-bit value, 9223372036854775807. Passing through a double would round it up to
    // 2 to the power of 63, which no longer fits.
    set->setGithubUserID(std::numeric_limits<qint64>::max());
    set->setGithubAuthModeRaw(QString("pat"));
    set->setGithubTokenExpiresAt(at(1800000000000));
    set->setLastVerifiedAt(at(-1000)); // before 1970
    return set;
}

// A target refers to its project by id, so it is inserted on its own, unlike a release, which
// hangs on the project object.
std::shared_ptr<ReleaseTarget> fullTarget(const QUuid &projectID)
{
    ReleaseTarget::Setup setup;
    setup.platform = ReleasePlatform::android;
    setup.displayName = "Android";
    setup.projectID = projectID;
    setup.githubAccountID = QUuid::createUuid();
    setup.repoFullName = "octo/hiker";
    setup.repoOwner = "octo";
    setup.repoName = "hiker";
    setup.defaultBranch = "main";
    setup.subPath = "app";
    setup.scheme = "Hiker";
    setup.bundleID = "com.example.hiker";
    setup.teamID = "TEAM1";
    setup.moduleGradlePath = ":app";
    setup.packageName = "com.example.hiker";
    setup.androidKeyAlias = "upload";
    setup.storeCredentialID = QUuid::createUuid();
    setup.createdAt = at(1650000000000);
    auto target = ReleaseTarget::make(setup);
    target->setReleaseBranch(QString(" release "));
    target->setUsesXcodeGen(true);
    target->setGradleRoot(QString("android"));
    // The length is needed: the data begins with a zero byte, at which a plain C string would
    // already end.
    target->setLocalFolderBookmark(QByteArray("\x00\x01\xff", 3));
    target->setLocalFolderPath(QString("/home/me/code/hiker"));
    target->setSigningRaw(QString("manual"));
    target->setLastSetupAt(at(1650000001000));
    target->setLastBuildNumber(-7);
    target->setPlayPermissionConfirmedFor(QUuid::createUuid());
    target->setReleaseTriggerRaw(QString("tag"));
    target->setReleaseSubmissionRaw(QString("testFlight"));
    target->setAppStoreReleaseRaw(QString("scheduled"));
    target->setAppStoreReleaseDate(at(1650000002000));
    target->setAppStorePhasedRelease(true);
    target->setLastRunURL(QString("https://github.com/octo/hiker/actions/runs/1"));
    target->setLastRunStatus(QString("completed"));
    // One more than 2 to the power of 53; as a double it would become 9007199254740992.
    target->setLastRunID(9007199254740993LL); // beyond a double's exact range
    target->setLastRunConclusion(QString("success"));
    target->setLastRunRequestedAt(at(1650000003000));
    target->setLocalPackages({{"../Packages/Kit", "octo/kit", "main", true}});
    return target;
}

// Also refers to its project by id. The empty run conclusion set below is a value of its own and
// must not come back as absent.
std::shared_ptr<LocalReleaseSource> fullSource(const QUuid &projectID)
{
    auto source = LocalReleaseSource::make(
        projectID, ReleasePlatform::ios, QByteArray("bookmark"), "/home/me/hiker", "octo/hiker");
    source->setLastTag(QString("v2.0"));
    source->setLastTagPushedAt(at(1700000005000));
    source->setLastRunID(77);
    source->setLastRunURL(QString("https://github.com/octo/hiker/actions/runs/77"));
    source->setLastRunStatus(QString("queued"));
    source->setLastRunConclusion(QString(""));
    return source;
}

// Every persisted property of an object, as the store writes it.
QJsonObject snapshot(const PersistentObject &object)
{
    return object.propertiesJson();
}

TEST_F(Persistence, EveryPropertyOfEveryClassSurvivesARestart)
{
    auto project = fullProject();
    auto release = fullRelease();
    // The release is not inserted separately below; inserting the project has to take it along.
    project->appendRelease(release);
    auto credential = fullCredential();
    auto target = fullTarget(project->id());
    auto source = fullSource(project->id());

    context()->insert(project);
    context()->insert(credential);
    context()->insert(target);
    context()->insert(source);
    ASSERT_TRUE(context()->hasChanges());
    context()->save();
    EXPECT_FALSE(context()->hasChanges());

    struct Expectation
    {
        const char *name;
        EntityKind kind;
        QUuid id;
        QJsonObject row;
    };
    // Taken while the objects are alive, so the ids and rows remain for comparison after the
    // pointers are dropped.
    const std::vector<Expectation> expected {
        {"Project", EntityKind::project, project->id(), snapshot(*project)},
        {"Release", EntityKind::release, release->id(), snapshot(*release)},
        {"CredentialSet", EntityKind::credentialSet, credential->id(), snapshot(*credential)},
        {"ReleaseTarget", EntityKind::releaseTarget, target->id(), snapshot(*target)},
        {"LocalReleaseSource", EntityKind::localReleaseSource, source->id(), snapshot(*source)},
    };
    // Lets go of the old objects, so that what is found after reopening can't be one of them.
    project.reset();
    release.reset();
    credential.reset();
    target.reset();
    source.reset();
    reopen();

    auto loadedProject = context()->find<Project>(expected[0].id);
    auto loadedRelease = context()->find<Release>(expected[1].id);
    // Must list the objects in the order of the expected rows, because the loop pairs the two by
    // index.
    std::vector<std::shared_ptr<PersistentObject>> loaded {loadedProject, loadedRelease,
        context()->find<CredentialSet>(expected[2].id), context()->find<ReleaseTarget>(expected[3].id),
        context()->find<LocalReleaseSource>(expected[4].id)};
    for (size_t i = 0; i < expected.size(); ++i) {
        // Ends the test for an object that wasn't found, since the next line dereferences it.
        ASSERT_TRUE(loaded[i]) << expected[i].name;
        EXPECT_EQ(snapshot(*loaded[i]), expected[i].row) << expected[i].name << "\n"
                                                         << QJsonDocument(snapshot(*loaded[i])).toJson().toStdString();
        // A property that failed to decode would load as a default value; this shows that none
        // did.
        EXPECT_TRUE(loaded[i]->unreadableProperties().isEmpty()) << expected[i].name;
    }

    // Typed spot checks of the values the JSON comparison would not make obvious.
    EXPECT_EQ(loadedRelease->project(), loadedProject);
    // Both ends of the relation must lead to the very same objects, not to equal copies. The
    // assertion keeps first() away from an empty list.
    ASSERT_EQ(loadedProject->releases().size(), 1);
    EXPECT_EQ(loadedProject->releases().first(), loadedRelease);
    // Compares an optional with a map, so it holds just when a value is present and empty; an
    // absent one would be unequal.
    EXPECT_EQ(loadedProject->subtitleByScreenLocale(), (QMap<QString, QString>()));
    EXPECT_FALSE(loadedProject->screenNames()->isEmpty());
    EXPECT_EQ(loadedProject->listing().termsURL, QString(""));
    EXPECT_EQ(loadedProject->createdAt(), at(1700000000123));
    EXPECT_EQ(loadedRelease->appStoreBuildNumber(), QString(""));
    EXPECT_EQ(context()->find<CredentialSet>(expected[2].id)->githubUserID(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(context()->find<CredentialSet>(expected[2].id)->lastVerifiedAt(), at(-1000));
    EXPECT_EQ(context()->find<ReleaseTarget>(expected[3].id)->lastRunID(), 9007199254740993LL);
    // The zero byte at the front and 0xFF, which is not valid UTF-8, show that the bytes were not
    // stored as plain text.
    EXPECT_EQ(context()->find<ReleaseTarget>(expected[3].id)->localFolderBookmark(), QByteArray("\x00\x01\xff", 3));
}

TEST_F(Persistence, AbsentAndEmptyStayDistinct)
{
    auto project = Project::make("P", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "");
    // Set to an empty map, whereas the properties checked for absence below are left alone.
    project->setScreenNames(QMap<QString, QString> {});
    context()->insert(project);
    context()->save();
    const QUuid id = project->id();
    project.reset();
    reopen();
    auto loaded = context()->find<Project>(id);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->screenNames().has_value());
    EXPECT_FALSE(loaded->headlineByScreenLocale().has_value());
    EXPECT_FALSE(loaded->iconRelativePath().has_value());
    EXPECT_FALSE(loaded->templateOverrides().has_value());
    EXPECT_TRUE(loaded->releases().isEmpty());
    EXPECT_EQ(loaded->createdAt(), loaded->updatedAt());
}

TEST_F(Persistence, SameIdGivesTheSameObject)
{
    auto project = Project::make("P", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "");
    context()->insert(project);
    context()->save();
    const QUuid id = project->id();
    // Before any restart, find() hands out the inserted object itself.
    EXPECT_EQ(context()->find<Project>(id), project);
    project.reset();
    reopen();
    auto first = context()->find<Project>(id);
    auto second = context()->fetch<Project>().first();
    // Two ways of asking give one object, so an edit made through one pointer is seen through the
    // other.
    EXPECT_EQ(first.get(), second.get());
    // Same values but an id of its own: identity rests on the id, not on the contents.
    auto other = Project::make("P", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "");
    EXPECT_NE(first.get(), other.get());

    // A second object with a stored id is refused rather than silently merged or duplicated.
    auto twin
        = Project::make("Twin", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "", Listing::empty(), id);
    EXPECT_THROW(context()->insert(twin), PersistenceError);
}

TEST_F(Persistence, PropertiesNotifyOnlyRealChanges)
{
    auto set = CredentialSet::make("Key", CredentialType::appStoreConnect);
    context()->insert(set);
    context()->save();
    // Connected after the insert and save, so the log records just the edits below.
    ChangeLog log(set.get());
    set->setName("Key");
    // The key ID was absent already, so clearing it is no change.
    set->setAscKeyID(std::nullopt);
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_FALSE(context()->hasChanges());
    set->setName("Renamed");
    // From absent to empty is a real change and is announced, although both look blank to a
    // reader.
    set->setAscKeyID(QString(""));
    EXPECT_EQ(log.names, QStringList({"name", "ascKeyID"}));
    EXPECT_TRUE(context()->hasChanges());
}

TEST_F(Persistence, DeletingAProjectDeletesItsReleasesAndUndoBringsThemBack)
{
    auto project = Project::make("P", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "");
    for (const char *version : {"1.0", "1.1", "2.0"})
        project->appendRelease(Release::make(version));
    auto keep = Project::make("Other", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "");
    keep->appendRelease(Release::make("9.0"));
    context()->insert(project);
    context()->insert(keep);
    context()->save();
    context()->undoStack()->clear();
    const QUuid id = project->id();

    // Takes a raw pointer; the test's own shared pointer keeps the object alive, so its state can
    // still be asked afterwards.
    context()->remove(project.get());
    EXPECT_TRUE(project->isDeleted());
    // The removal takes the releases along in memory, before any save: of four, the other
    // project's one is left.
    EXPECT_EQ(context()->fetch<Release>().size(), 1);
    context()->save();
    reopen();
    EXPECT_FALSE(context()->find<Project>(id));
    ASSERT_EQ(context()->fetch<Release>().size(), 1);
    EXPECT_EQ(context()->fetch<Release>().first()->version(), "9.0");

    // Undo in the same session restores the project with all three releases, stored again.
    auto again = Project::make("Q", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "");
    for (const char *version : {"1.0", "1.1", "2.0"})
        again->appendRelease(Release::make(version));
    // Uses a second project, because reopen() replaced the context and with it the undo stack that
    // knew about the first removal.
    context()->insert(again);
    context()->save();
    context()->undoStack()->clear();
    context()->remove(again.get());
    // Saving between the removal and the undo means the rows are already gone, so the undo has to
    // lead to new rows and not just cancel a pending deletion.
    context()->save();
    ASSERT_TRUE(context()->undoStack()->canUndo());
    context()->undoStack()->undo();
    EXPECT_FALSE(again->isDeleted());
    EXPECT_EQ(again->releases().size(), 3);
    context()->save();
    const QUuid againID = again->id();
    again.reset();
    reopen();
    auto restored = context()->find<Project>(againID);
    ASSERT_TRUE(restored);
    QStringList versions;
    for (const auto &release : restored->releases())
        versions << release->version();
    // Sorted because the order in which releases come back is not what is tested here.
    versions.sort();
    EXPECT_EQ(versions, QStringList({"1.0", "1.1", "2.0"}));
}

TEST_F(Persistence, GroupedEditsUndoAndRedoAsOneStep)
{
    auto project = Project::make("Before", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "brief");
    context()->insert(project);
    context()->save();
    // Forgets the insertion, so the count below covers the edits alone.
    context()->undoStack()->clear();
    {
        // The group lasts until the end of this block; the three edits inside it become one step.
        ModelContext::UndoGroup group(context(), "Rename");
        project->setName("After");
        project->setBrief("new brief");
        project->setScreenNames(QMap<QString, QString> {{"1", "One"}});
    }
    project->setBundleID(QString("com.example"));
    // Four edits but two steps: the group of three and the lone one after it.
    EXPECT_EQ(context()->undoStack()->count(), 2);
    // The Edit menu shows a group's name; a lone property edit is plain "Undo", never "Undo bundleID".
    EXPECT_EQ(context()->undoStack()->undoText(), QString());
    EXPECT_EQ(context()->undoStack()->text(0), "Rename");

    ChangeLog log(project.get());
    // Steps come back last first, so this one reverts the bundle ID and the next one the whole
    // group.
    context()->undoStack()->undo();
    EXPECT_EQ(project->bundleID(), std::nullopt);
    context()->undoStack()->undo();
    EXPECT_EQ(project->name(), "Before");
    EXPECT_EQ(project->brief(), "brief");
    EXPECT_FALSE(project->screenNames().has_value());
    // Within the group the edits are reverted backwards as well: made as name, brief, screenNames,
    // undone as screenNames, brief, name.
    EXPECT_EQ(log.names, QStringList({"bundleID", "screenNames", "brief", "name"}));
    // Writes the reverted values, so the redo below must itself count as a change to be stored
    // again.
    context()->save();

    // Redoes the group alone; the bundle ID was a second step and therefore stays absent to the
    // end.
    context()->undoStack()->redo();
    EXPECT_EQ(project->name(), "After");
    EXPECT_EQ(project->screenNames(), (QMap<QString, QString> {{"1", "One"}}));
    context()->save();
    const QUuid id = project->id();
    project.reset();
    reopen();
    EXPECT_EQ(context()->find<Project>(id)->name(), "After");
    EXPECT_EQ(context()->find<Project>(id)->bundleID(), std::nullopt);
}

TEST_F(Persistence, UndoingAnInsertRemovesTheObject)
{
    auto set = CredentialSet::make("Key", CredentialType::googlePlay);
    context()->insert(set);
    context()->undoStack()->undo();
    EXPECT_TRUE(context()->fetch<CredentialSet>().isEmpty());
    // Nothing was saved yet, so the insertion and its undo cancel out and leave nothing to write.
    EXPECT_FALSE(context()->hasChanges());
    // Now the object is new again, and the save below must write it although an undo came in
    // between.
    context()->undoStack()->redo();
    EXPECT_EQ(context()->fetch<CredentialSet>().size(), 1);
    context()->save();
    reopen();
    EXPECT_EQ(context()->fetch<CredentialSet>().size(), 1);
}

TEST_F(Persistence, UnreadableStoredValuesLoadEmptyAndAreKeptUntilEdited)
{
    auto release = Release::make("1.0");
    release->setWhatsNew(texts({{"en", "Notes"}}));
    auto project = Project::make("P", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "");
    project->appendRelease(release);
    context()->insert(project);
    context()->save();
    const QUuid id = release->id();
    project.reset();
    release.reset();
    // Closes the store so that the row is changed with no context open, as if another version had
    // written it.
    container.reset();

    // An unknown status text, a locale map stored as an object, and a key of a later version.
    QJsonObject row = QJsonDocument::fromJson(rawData("Release", id).toUtf8()).object();
    row["status"] = "shipped";
    // A locale map is stored as an alternating array, so an object in its place can't be decoded.
    row["promoText"] = QJsonObject {{"en", "not an array"}};
    row["futureKey"] = 42;
    // The JSON goes into an SQL text literal, in which a single quote is written twice.
    const QString text = QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)).replace("'", "''");
    rawExec(QString("UPDATE \"Release\" SET data = '%1' WHERE id = '%2'").arg(text, id.toString(QUuid::WithoutBraces)));
    reopen();

    auto loaded = context()->find<Release>(id);
    ASSERT_TRUE(loaded);
    // A status that can't be read shows as draft, the unreadable map as empty, and the notes
    // beside them load normally.
    EXPECT_EQ(loaded->status(), ReleaseStatus::draft);
    EXPECT_TRUE(loaded->promoText().isEmpty());
    EXPECT_EQ(loaded->whatsNew(), texts({{"en", "Notes"}}));
    // The unknown key is not reported here: it belongs to no property, so there was nothing to
    // decode.
    EXPECT_EQ(loaded->unreadableProperties(), (QSet<QString> {"status", "promoText"}));

    // Editing another property keeps the unreadable texts and the unknown key as stored.
    loaded->setVersion("1.1");
    context()->save();
    // Read through the raw connection, because the context would report the defaults it loaded and
    // not the stored text.
    QJsonObject stored = QJsonDocument::fromJson(rawData("Release", id).toUtf8()).object();
    EXPECT_EQ(stored["status"], QJsonValue("shipped"));
    EXPECT_EQ(stored["promoText"], QJsonValue(QJsonObject {{"en", "not an array"}}));
    EXPECT_EQ(stored["futureKey"], QJsonValue(42));
    EXPECT_EQ(stored["version"], QJsonValue("1.1"));

    // Editing the property itself replaces the stored text.
    loaded->setStatus(ReleaseStatus::rendered);
    context()->save();
    stored = QJsonDocument::fromJson(rawData("Release", id).toUtf8()).object();
    EXPECT_EQ(stored["status"], QJsonValue("rendered"));
    // Once edited, the property holds a value of this program and no longer counts as unreadable.
    EXPECT_FALSE(loaded->unreadableProperties().contains("status"));
}

TEST_F(Persistence, AFailedSaveKeepsTheChanges)
{
    auto set = CredentialSet::make("Key", CredentialType::github);
    auto other = CredentialSet::make("Other", CredentialType::github);
    context()->insert(set);
    context()->save();
    set->setName("Changed");
    // The failing save now has two things to do, an update and an insertion; neither may be lost.
    context()->insert(other);
    // The store refuses the write half-way: nothing of the save lands, nothing in memory is lost.
    rawExec("ALTER TABLE \"CredentialSet\" RENAME TO \"Moved\"");
    EXPECT_THROW(context()->save(), PersistenceError);
    EXPECT_TRUE(context()->hasChanges());
    // With the table back, the same save goes through without the edits being made again.
    rawExec("ALTER TABLE \"Moved\" RENAME TO \"CredentialSet\"");
    context()->save();
    EXPECT_FALSE(context()->hasChanges());
    const QUuid id = set->id();
    set.reset();
    other.reset();
    reopen();
    EXPECT_EQ(context()->find<CredentialSet>(id)->name(), "Changed");
    // Both pending changes arrived: the new name checked above and the second object.
    EXPECT_EQ(context()->fetch<CredentialSet>().size(), 2);
}

// Another writer on the same file deleted the object. Its deletion here meets no row and counts as
// done; a change to it is dropped, told once, never makes the row again and holds back no other
// change.
TEST_F(Persistence, AChangeToARowAnotherWriterDeletedIsToldOnceAndHoldsBackNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(Project &, ModelContext &)> change;
        // Whether the loss is announced: a dropped rename loses an edit, while a deletion of a row
        // already gone has reached its aim.
        bool told;
    };
    const Case cases[] = {
        {"update", [](Project &p, ModelContext &) { p.setName("Renamed"); }, true},
        {"delete", [](Project &p, ModelContext &c) { c.remove(&p); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto project = Project::make("Shared", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "");
        auto key = CredentialSet::make("Key", CredentialType::github);
        context()->insert(project);
        context()->insert(key);
        context()->save();

        // A second container on the same file plays the other writer; it has its own context and
        // therefore its own object for the same id.
        auto other = ModelContainer::open(dir.filePath("VandrelStore.store"));
        other->mainContext()->setAutosaveDelay(std::nullopt);
        auto theirs = other->mainContext()->find<Project>(project->id());
        ASSERT_TRUE(theirs);
        other->mainContext()->remove(theirs.get());
        other->mainContext()->save();
        // Closed before the first context saves, so a save that fails could not be blamed on a
        // lock it still holds.
        other.reset();

        QList<PersistenceError> told;
        // The slot refers to the local list. reopen() below destroys the context, and the
        // connection with it, before the list goes out of scope.
        QObject::connect(
            context(), &ModelContext::changesDropped, context(), [&](const PersistenceError &error) { told << error; });
        c.change(*project, *context());
        // An unrelated change in the same save; the missing project row must not keep it from
        // being stored.
        key->setName("Renamed key");
        ASSERT_NO_THROW(context()->save());
        EXPECT_FALSE(context()->hasChanges());
        // A dropped change is no failed save, so there is nothing to retry.
        EXPECT_FALSE(context()->saveFailure());
        ASSERT_EQ(told.size(), c.told ? 1 : 0);
        if (c.told) {
            EXPECT_EQ(told.first().cause(), PersistenceError::Cause::rowMissing);
            EXPECT_EQ(told.first().storePath(), dir.filePath("VandrelStore.store"));
            EXPECT_TRUE(told.first().message().contains(project->id().toString(QUuid::WithoutBraces)));
        }
        // Later edits save, and the dropped change is not told again.
        key->setName("Later");
        context()->save();
        EXPECT_EQ(told.size(), c.told ? 1 : 0);

        const QUuid keyID = key->id();
        project.reset();
        key.reset();
        reopen();
        EXPECT_TRUE(context()->fetch<Project>().isEmpty()) << "the deleted project came back";
        ASSERT_TRUE(context()->find<CredentialSet>(keyID));
        EXPECT_EQ(context()->find<CredentialSet>(keyID)->name(), "Later");
        // Empties the store again, so the next case starts without a key left over from this one.
        context()->remove(context()->find<CredentialSet>(keyID).get());
        context()->save();
    }
}

// A failed save is kept as the context's failure and tried again on its own, with no further
// edit, until the store takes it; then the failure is gone.
TEST_F(Persistence, AFailedSaveIsTriedAgainUntilItSucceeds)
{
    auto set = CredentialSet::make("Key", CredentialType::github);
    context()->insert(set);
    context()->save();
    // Counts changes of the failure state: one when a failure appears and one when it goes, but
    // none for repeated failures in between.
    int failureChanges = 0;
    QObject::connect(context(), &ModelContext::saveFailureChanged, context(), [&] { ++failureChanges; });
    // Short delays keep the test quick; both the first attempt and the retries now run by
    // themselves in the event loops below.
    context()->setRetryDelay(std::chrono::milliseconds(1));
    context()->setAutosaveDelay(std::chrono::milliseconds(1));

    rawExec("ALTER TABLE \"CredentialSet\" RENAME TO \"Moved\"");
    // The one edit of this test after the table is gone; all later attempts must come from the
    // retry.
    set->setName("Changed");
    {
        QEventLoop loop;
        QObject::connect(context(), &ModelContext::saveFailed, &loop, &QEventLoop::quit);
        // Ends the wait after ten seconds, so a signal that doesn't come makes a check fail
        // instead of hanging the test.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(context()->saveFailure());
    EXPECT_TRUE(context()->hasChanges());
    EXPECT_EQ(failureChanges, 1);

    // Failing again and again, it stays one failure; once the store takes writes, a retry saves.
    int failures = 0;
    // Connected before the slot in the loop below. Slots run in the order they were connected, so
    // the count already includes the current failure when it is compared with 3.
    QObject::connect(context(), &ModelContext::saveFailed, context(), [&] { ++failures; });
    {
        QEventLoop loop;
        QObject::connect(context(), &ModelContext::saveFailed, &loop, [&] {
            if (failures == 3)
                loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(failureChanges, 1);
    // Done outside an event loop, so no retry can run in the middle of the rename.
    rawExec("ALTER TABLE \"Moved\" RENAME TO \"CredentialSet\"");
    {
        QEventLoop loop;
        QObject::connect(context(), &ModelContext::saved, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_FALSE(context()->saveFailure());
    EXPECT_FALSE(context()->hasChanges());
    // The second change is the failure being cleared; the failures in between added none.
    EXPECT_EQ(failureChanges, 2);
    // Switches the timed saves off before the context is replaced.
    context()->setAutosaveDelay(std::nullopt);
    reopen();
    EXPECT_EQ(context()->find<CredentialSet>(set->id())->name(), "Changed");
}

// A project deleted with its releases in one save meets every row once, whatever the order of
// the deletions.
TEST_F(Persistence, DeletingAProjectAndItsReleasesInOneSaveSucceeds)
{
    auto project = Project::make("P", {TargetPlatform::ios}, {LocaleCode("en")}, LocaleCode("en"), "");
    project->appendRelease(Release::make("1.0"));
    project->appendRelease(Release::make("1.1"));
    context()->insert(project);
    context()->save();
    // The project and its releases now come from the file, so the removal meets stored rows and
    // not objects inserted in this session.
    reopen();
    auto loaded = context()->fetch<Project>().first();
    context()->remove(loaded.get());
    EXPECT_NO_THROW(context()->save());
    reopen();
    EXPECT_TRUE(context()->fetch<Project>().isEmpty());
    EXPECT_TRUE(context()->fetch<Release>().isEmpty());
}

TEST_F(Persistence, AnUnreadableClassIsAnErrorForCheckedFetchesAndIsReadAgainLater)
{
    context()->insert(
        Project::make(QStringLiteral("Orbit"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
            LocaleCode(QStringLiteral("en-US")), QStringLiteral("A brief"), Listing::empty()));
    context()->save();
    // Gives a fresh context that hasn't read any projects yet; one that had could answer from
    // memory.
    reopen();
    rawExec("ALTER TABLE \"Project\" RENAME TO \"Moved\"");
    EXPECT_THROW(context()->fetchChecked<Project>(), PersistenceError);
    // The release table itself is intact, yet this fails too: reading releases depends on the
    // projects they belong to.
    EXPECT_THROW(context()->fetchChecked<Release>(), PersistenceError);
    // The plain fetch still answers empty, but the failure is not remembered as "no projects".
    EXPECT_TRUE(context()->fetch<Project>().isEmpty());
    rawExec("ALTER TABLE \"Moved\" RENAME TO \"Project\"");
    // Asked of the same context without reopening, so the class must really be read again.
    EXPECT_EQ(context()->fetchChecked<Project>().size(), 1);
}

TEST_F(Persistence, AutosaveWritesAfterTheLastChange)
{
    // Runs the save ten milliseconds after the change, once an event loop is running to let the
    // timer fire.
    context()->setAutosaveDelay(std::chrono::milliseconds(10));
    auto set = CredentialSet::make("Key", CredentialType::github);
    context()->insert(set);
    QEventLoop loop;
    // Connecting after the insertion loses nothing, because the delayed save can't run before
    // loop.exec().
    QObject::connect(context(), &ModelContext::saved, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    // Also what fails when no save came and the two-second limit ended the loop.
    EXPECT_FALSE(context()->hasChanges());
}

// Undo and redo from the Edit menu change the store like any edit: they are written too.
TEST_F(Persistence, AutosaveWritesUndoAndRedo)
{
    auto set = CredentialSet::make("Key", CredentialType::github);
    context()->insert(set);
    // A separate step on the undo stack, so one undo takes back the name and leaves the object in
    // place.
    set->setName("Renamed");
    context()->save();
    // Switched on after the save, when nothing is pending: the writes awaited below can come just
    // from the undo and the redo.
    context()->setAutosaveDelay(std::chrono::milliseconds(10));
    // A new loop for each wait, connected anew, so a signal from an earlier step can't end a later
    // one.
    auto waitForSave = [this] {
        QEventLoop loop;
        QObject::connect(context(), &ModelContext::saved, &loop, &QEventLoop::quit);
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
    };
    for (const char *step : {"undo", "redo"}) {
        // Compares the text; two char pointers would be compared by address.
        if (QByteArray(step) == "undo")
            context()->undoStack()->undo();
        else
            context()->undoStack()->redo();
        waitForSave();
        EXPECT_FALSE(context()->hasChanges()) << step;
    }
    context()->setAutosaveDelay(std::nullopt);
    reopen();
    ASSERT_TRUE(context()->find<CredentialSet>(set->id()));
    EXPECT_EQ(context()->find<CredentialSet>(set->id())->name(), "Renamed");
}

TEST_F(Persistence, ChangesStillInTheWriteAheadLogSurviveACrash)
{
    auto set = CredentialSet::make("Logged", CredentialType::github);
    context()->insert(set);
    context()->save();
    // Copy the files while the store is open, as a crash would leave them.
    QTemporaryDir crashed;
    // SQLite keeps recent commits in the "-wal" file until they are moved into the main one;
    // "-shm" is an index of that log.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString from = dir.filePath(QString("VandrelStore.store") + suffix);
        if (QFileInfo::exists(from)) {
            ASSERT_TRUE(QFile::copy(from, crashed.filePath(QString("VandrelStore.store") + suffix)));
        }
    }
    // Without a copied log the data could have come from the main file, and the test would prove
    // nothing about the log.
    ASSERT_TRUE(QFileInfo::exists(crashed.filePath("VandrelStore.store-wal")));
    // Opens the copies while the original is still in use, so the data must be recovered from the
    // copied files alone.
    auto reopened = ModelContainer::open(crashed.filePath("VandrelStore.store"));
    reopened->mainContext()->setAutosaveDelay(std::nullopt);
    ASSERT_TRUE(reopened->mainContext()->find<CredentialSet>(set->id()));
    EXPECT_EQ(reopened->mainContext()->find<CredentialSet>(set->id())->name(), "Logged");
}

TEST(ModelContainer, RefusesFilesThatAreNotItsStore)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath("garbage.store");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Long enough to be read as a database page, but without the header that marks an SQLite file.
    file.write(QByteArray(4096, 'x'));
    file.close();
    // Returns the cause of the refusal. An opening that succeeds gives "other", which differs from
    // the cause expected below and so fails the check.
    auto causeOf = [](const QString &path) {
        try {
            ModelContainer::open(path);
        } catch (const PersistenceError &error) {
            return error.cause();
        }
        return PersistenceError::Cause::other;
    };
    // Both are shown to be no store of this program: the only failures that may set a file aside.
    EXPECT_EQ(causeOf(garbage), PersistenceError::Cause::damaged);

    const QString other = dir.filePath("other.store");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(other);
        ASSERT_TRUE(db.open());
        // A well-formed database, but with a foreign table and none of the store's own.
        QSqlQuery(db).exec("CREATE TABLE notes (x TEXT)");
    }
    QSqlDatabase::removeDatabase("other");
    EXPECT_EQ(causeOf(other), PersistenceError::Cause::damaged);
    // Neither file was touched.
    EXPECT_EQ(QFileInfo(garbage).size(), 4096);
}

// A store whose schema is later than this program's was written by a newer Brevano: it is neither
// damaged nor touched. An earlier or unreadable version stays a store this program cannot use.
TEST_F(Persistence, AStoreOfALaterSchemaIsANewerVersionsNotDamaged)
{
    // The versions compare by number, with "0.9.9" below the program's own and "1.0.1" above it.
    // "1.1" shows that two parts are enough to be read as later; a suffix or an empty text can't
    // be read and counts as damaged.
    const struct
    {
        const char *stored;
        PersistenceError::Cause cause;
    } cases[] = {
        {"1.0.1", PersistenceError::Cause::newerVersion},
        {"1.1", PersistenceError::Cause::newerVersion},
        {"2.0.0", PersistenceError::Cause::newerVersion},
        {"0.9.9", PersistenceError::Cause::damaged},
        {"1.0.0-beta", PersistenceError::Cause::damaged},
        {"", PersistenceError::Cause::damaged},
    };
    // No connection may stay open: the raw statements must be the last writers before the bytes
    // are compared.
    container.reset();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        rawExec(QString("UPDATE brevano_meta SET value = '%1' WHERE key = 'schemaVersion'").arg(c.stored));
        // Read after rawExec() closed its connection. The last connection to close moves the log
        // into the main file, so these bytes already contain the changed version.
        const QByteArray before = [&] {
            QFile file(dir.filePath("VandrelStore.store"));
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        // Stays empty when the opening succeeds, which then differs from either expected cause.
        std::optional<PersistenceError::Cause> cause;
        try {
            ModelContainer::open(dir.filePath("VandrelStore.store"));
        } catch (const PersistenceError &error) {
            cause = error.cause();
        }
        EXPECT_EQ(cause, c.cause);
        QFile file(dir.filePath("VandrelStore.store"));
        file.open(QIODevice::ReadOnly);
        // The refusal must come before anything is written: the whole file is compared, not just
        // its size.
        EXPECT_EQ(file.readAll(), before);
    }
}

} // namespace
