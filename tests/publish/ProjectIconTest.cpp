/*
 * Checks the project icon and the Play icon with one generated picture, whose transparent stripe
 * and coloured bands make cropping, scaling and alpha visible in single pixels. SetUp builds a
 * project in memory and saves the picture in a temporary folder, and the tests then let the stores
 * work on a project folder beside it. Files, the stored path and the change time are compared
 * after each step, including after imports that must fail.
 */
#include "MediaFixtures.h"
#include "app/model/Project.h"
#include "app/publish/PlayIconStore.h"
#include "app/publish/ScreenshotImport.h"

#include <QImageReader>
#include <QTemporaryDir>

using namespace mediafixtures;
namespace SI = ScreenshotImport;

namespace {

// A fixed time, so that updatedAt can be compared exactly, both when it must move and when it must
// not.
const QDateTime created = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

class ProjectIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const LocaleCode en("en-US");
        project = Project::make(
            "Hiker", {TargetPlatform::ios}, {en}, en, "", Listing::empty(), QUuid::createUuid(), created);
        // 1200 × 800: transparent up to x 300, then red, and a blue band from x 1000; the centre
        // square (x 200 to 1000) starts with a transparent stripe.
        QImage image(1200, 800, QImage::Format_ARGB32);
        // A new QImage holds arbitrary memory, so the part left of the red band is transparent
        // only through this fill.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(300, 0, 700, 800, Qt::red);
        painter.fillRect(1000, 0, 200, 800, Qt::blue);
        painter.end();
        picture = saveImage(dir.filePath("pictures"), "logo.png", image, "png");
    }

    // SetUp only names this folder and does not create it, so some calls run before it exists.
    QString folder() const { return dir.filePath("project"); }

    QTemporaryDir dir;
    std::shared_ptr<Project> project;
    QString picture;
};

} // namespace

TEST_F(ProjectIconTest, ProjectIconIsTheCentreSquareOverBlackWithoutAlpha)
{
    // An older icon with another extension must disappear, or the folder would hold two icons
    // afterwards.
    write(folder(), "icon.jpg", "older icon");
    const QDateTime now = created.addSecs(30);
    SI::setProjectIcon(picture, *project, folder(), now);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList {"icon.png"});
    EXPECT_EQ(project->iconRelativePath(), QString("icon.png"));
    EXPECT_EQ(project->updatedAt(), now);
    EXPECT_EQ(SI::projectIconURL(*project, folder()), QDir(folder()).filePath("icon.png"));

    const QImage icon(QDir(folder()).filePath("icon.png"));
    // The 800 pixel square grows by 1.28, so its transparent 100 pixels cover x 0 to 128. Pixel 40
    // lies in that stripe, and pixel 512 comes from x 600 of the picture, in the red.
    EXPECT_EQ(icon.size(), QSize(1024, 1024));
    EXPECT_FALSE(icon.hasAlphaChannel());
    EXPECT_TRUE(near(icon.pixel(40, 512), Qt::black)); // the cut-out stripe, flattened
    EXPECT_TRUE(near(icon.pixel(512, 512), Qt::red));
}

// The picture has to be read before anything is replaced: the old file, and with it the change
// time, must survive the exception.
TEST_F(ProjectIconTest, AnUnreadableIconChangesNothing)
{
    write(folder(), "icon.png", "older icon");
    project->setIconRelativePath(QString("icon.png"));
    const QString fake = write(dir.filePath("pictures"), "fake.png", "text");
    EXPECT_THROW(SI::setProjectIcon(fake, *project, folder()), PlayIconStore::ImportError);
    EXPECT_EQ(read(QDir(folder()).filePath("icon.png")), QByteArray("older icon"));
    EXPECT_EQ(project->updatedAt(), created);
}

TEST_F(ProjectIconTest, RemovingClearsThePathEvenWithoutAFile)
{
    const QDateTime now = created.addSecs(5);
    SI::removeProjectIcon(*project, folder(), now);
    EXPECT_FALSE(project->iconRelativePath().has_value());
    EXPECT_EQ(project->updatedAt(), now);

    // A stored path that leads outside the project folder is never resolved, so never deleted.
    write(dir.path(), "outside.png", "keep");
    // From the project folder this path leads exactly to the file written above, so a removal that
    // followed it would delete that file.
    project->setIconRelativePath(QString("../outside.png"));
    EXPECT_FALSE(SI::projectIconURL(*project, folder()).has_value());
    SI::removeProjectIcon(*project, folder());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("outside.png")));
}

TEST_F(ProjectIconTest, PlayIconKeepsAlphaAndKnowsWhereItCameFrom)
{
    EXPECT_FALSE(PlayIconStore::isFromLogo(folder()));
    PlayIconStore::importFromLogo(picture, folder());
    EXPECT_TRUE(PlayIconStore::isFromLogo(folder()));
    const QImage icon(*PlayIconStore::iconURL(folder()));
    EXPECT_EQ(icon.size(), QSize(512, 512));
    // The square shrinks by 0.64 here, which puts the transparent stripe at x 0 to 64. Unlike in
    // the project icon, it must stay transparent.
    EXPECT_EQ(qAlpha(icon.pixel(20, 256)), 0);
    EXPECT_TRUE(near(icon.pixel(256, 256), Qt::red));

    // The same picture imported as an ordinary icon must also clear the marker, which is why only
    // icon.png may remain in the folder.
    PlayIconStore::importIcon(picture, folder());
    EXPECT_FALSE(PlayIconStore::isFromLogo(folder()));
    EXPECT_EQ(QDir(folder() + "/play-icon").entryList(QDir::Files), QStringList {"icon.png"});

    // An unreadable picture leaves the stored icon.
    const QByteArray before = read(*PlayIconStore::iconURL(folder()));
    EXPECT_THROW(PlayIconStore::importIcon(write(dir.filePath("pictures"), "x.png", "text"), folder()),
        PlayIconStore::ImportError);
    EXPECT_EQ(read(*PlayIconStore::iconURL(folder())), before);

    // A marker without an icon reads as false.
    PlayIconStore::remove(folder());
    write(folder() + "/play-icon", "from-logo", "");
    EXPECT_FALSE(PlayIconStore::isFromLogo(folder()));
}
