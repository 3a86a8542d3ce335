#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/ui/listing/StoreFormWiring.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace StoreFormWiring;
const LocaleCode en("en-US");

class StoreFormWiringTest : public testsupport::TempProfileTest
{
};

TEST_F(StoreFormWiringTest, IdentityRowsPerStoreAndBothStores)
{
    struct Case
    {
        QList<TargetPlatform> platforms;
        bool both;
    };
    for (const Case &c : {Case {{TargetPlatform::ios}, false}, Case {{TargetPlatform::android}, false},
             Case {{TargetPlatform::ipados, TargetPlatform::chromeOS}, true}}) {
        auto project = Project::make("A", c.platforms, {en}, en, "");
        const auto apple = identityRows(Form::appStore, *project);
        const auto play = identityRows(Form::playStore, *project);
        ASSERT_EQ(apple.size(), 2);
        ASSERT_EQ(play.size(), 2);
        EXPECT_EQ(apple[0], (IdentityRow {Listing::Field::name, PlatformFamily::apple, c.both, false, 30}));
        EXPECT_EQ(apple[1], (IdentityRow {Listing::Field::subtitle, PlatformFamily::apple, c.both, false, 30}));
        EXPECT_EQ(play[0], (IdentityRow {Listing::Field::name, PlatformFamily::google, c.both, false, 30}));
        EXPECT_EQ(play[1], (IdentityRow {Listing::Field::shortDescription, PlatformFamily::google, c.both, true, 70}));
        EXPECT_FALSE(play[1].hint);
        EXPECT_TRUE(play[1].dictation && play[1].followsDefaultLanguage);
    }
}

TEST_F(StoreFormWiringTest, RemoveDeletesTheRightFilesAndAlwaysReloads)
{
    auto project = Project::make("A", {TargetPlatform::ios, TargetPlatform::android}, {en}, en, "");
    const QString folder = ProfileStore::projectFolder(*project);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    // No Play icon folder at all: nothing happens but the reload.
    IconCardState play;
    removeIcon(IconCard::play, *project, folder, play, now);
    EXPECT_EQ(play.refreshToken, 1);
    QDir().mkpath(folder + "/play-icon");
    QFile(folder + "/play-icon/icon.png").open(QIODevice::WriteOnly);
    QFile(folder + "/icon.png").open(QIODevice::WriteOnly);
    project->setIconRelativePath(QStringLiteral("icon.png"));
    removeIcon(IconCard::play, *project, folder, play, now);
    EXPECT_TRUE(QDir(folder + "/play-icon").isEmpty());
    EXPECT_EQ(project->iconRelativePath(), QStringLiteral("icon.png")); // the project is not touched

    // The App Store card clears the path and stamps the project even without a file.
    IconCardState apple;
    removeIcon(IconCard::appStore, *project, folder, apple, now);
    EXPECT_FALSE(QFile::exists(folder + "/icon.png"));
    EXPECT_FALSE(project->iconRelativePath());
    removeIcon(IconCard::appStore, *project, folder, apple, now);
    EXPECT_EQ(project->updatedAt(), now);
    EXPECT_EQ(apple.refreshToken, 2);
    importIcon(apple);
    EXPECT_TRUE(apple.isImporting);
}

} // namespace
