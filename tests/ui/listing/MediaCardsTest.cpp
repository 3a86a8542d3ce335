#include "app/model/Project.h"
#include "app/ui/listing/FeatureGraphicCard.h"
#include "app/ui/listing/IconCards.h"
#include "tests/support/RunTask.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

const LocaleCode en(QStringLiteral("en-US"));
const LocaleCode de(QStringLiteral("de-DE"));

QString picture(const QTemporaryDir &dir, const QString &name, QSize size, const char *format = "PNG")
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200, 128));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

class MediaCardsTest : public ::testing::Test
{
protected:
    QTemporaryDir files;
    QTemporaryDir folder;
    std::shared_ptr<Project> project
        = Project::make(QStringLiteral("Focus"), {TargetPlatform::android}, {en, de}, en, QString());
};

} // namespace

TEST_F(MediaCardsTest, FeatureGraphicIsCopiedPerLanguageAndItsSizeWarned)
{
    FeatureGraphicCard card(project, en, folder.path());
    EXPECT_FALSE(card.graphicFile());
    EXPECT_EQ(card.sizeText(), QString());
    runTask(card.importPicture(picture(files, QStringLiteral("wide.PNG"), {1000, 500})));
    ASSERT_TRUE(card.graphicFile());
    EXPECT_EQ(QFileInfo(*card.graphicFile()).fileName(), QStringLiteral("feature.png"));
    EXPECT_TRUE(card.sizeMismatch());
    EXPECT_EQ(card.sizeText(), QStringLiteral("1000×500 px"));
    EXPECT_EQ(card.refreshToken(), 1);
    runTask(card.importPicture(picture(files, QStringLiteral("right.jpg"), {1024, 500}, "JPEG")));
    EXPECT_EQ(QFileInfo(*card.graphicFile()).fileName(), QStringLiteral("feature.jpg"));
    EXPECT_FALSE(card.sizeMismatch());
    // Another language is untouched; a HEIC picture is refused and the graphic stays.
    EXPECT_FALSE(FeatureGraphicCard(project, de, folder.path()).graphicFile());
    QFile heic(files.filePath(QStringLiteral("photo.heic")));
    ASSERT_TRUE(heic.open(QIODevice::WriteOnly));
    heic.write("not really");
    heic.close();
    runTask(card.importPicture(heic.fileName()));
    ASSERT_TRUE(card.lastError());
    EXPECT_TRUE(card.graphicFile());
    // Removing leaves the error; a good import clears it.
    card.remove();
    EXPECT_FALSE(card.graphicFile());
    EXPECT_TRUE(card.lastError());
    runTask(card.importPicture(picture(files, QStringLiteral("again"), {1024, 500})));
    EXPECT_FALSE(card.lastError());
    EXPECT_EQ(QFileInfo(*card.graphicFile()).fileName(), QStringLiteral("feature.png"));
}

TEST_F(MediaCardsTest, LogoIsSquaredAndTheProjectChangedOnlyOnSuccess)
{
    int scheduled = 0;
    AppStoreIconCard card(project, folder.path(), [&scheduled](const std::shared_ptr<Project> &) { ++scheduled; });
    EXPECT_EQ(card.statusText(), QStringLiteral("No icon yet. Drop one here or choose a picture."));
    QFile text(files.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    runTask(card.setLogo(text.fileName()));
    EXPECT_EQ(card.lastError(), QStringLiteral("That file couldn't be read as an image. Try a PNG or JPEG."));
    EXPECT_FALSE(project->iconRelativePath());
    runTask(card.setLogo(picture(files, QStringLiteral("wide.jpg"), {2048, 1536}, "JPEG")));
    EXPECT_FALSE(card.lastError());
    EXPECT_EQ(project->iconRelativePath(), QStringLiteral("icon.png"));
    EXPECT_TRUE(card.isReady());
    EXPECT_EQ(card.statusText(), QStringLiteral("1024×1024, ready"));
    EXPECT_EQ(scheduled, 1);
    EXPECT_FALSE(QImage(*card.logoFile()).hasAlphaChannel());
    card.removeLogo();
    EXPECT_FALSE(project->iconRelativePath());
    EXPECT_EQ(scheduled, 1);
}

TEST_F(MediaCardsTest, PlayIconFromTheLogoFollowsANewerLogo)
{
    PlayIconCard card(project, folder.path());
    runTask(card.useLogo()); // no logo: nothing happens
    EXPECT_FALSE(card.iconFile());
    AppStoreIconCard logo(project, folder.path(), [](const std::shared_ptr<Project> &) {});
    runTask(logo.setLogo(picture(files, QStringLiteral("a.png"), {300, 300})));
    runTask(card.useLogo());
    ASSERT_TRUE(card.iconFile());
    EXPECT_TRUE(card.isFromLogo());
    EXPECT_EQ(QImage(*card.iconFile()).size(), QSize(512, 512));
    // The logo becomes newer than the icon: the icon is made again.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
    QFile icon(*card.iconFile());
    ASSERT_TRUE(icon.open(QIODevice::ReadWrite));
    icon.setFileTime(past, QFileDevice::FileModificationTime);
    icon.close();
    const int before = card.refreshToken();
    runTask(card.keepInStepWithLogo());
    EXPECT_EQ(card.refreshToken(), before + 1);
    // A custom picture drops the marker and is never replaced from the logo.
    runTask(card.useCustomPicture(picture(files, QStringLiteral("custom.png"), {800, 600})));
    EXPECT_FALSE(card.isFromLogo());
    EXPECT_TRUE(QImage(*card.iconFile()).hasAlphaChannel());
    card.remove();
    EXPECT_FALSE(card.iconFile());
}

// The Play icon and the feature graphic are files of the project folder, which the vault copy
// holds too: every change of them asks for the copy, a refused picture does not.
TEST_F(MediaCardsTest, PlayIconAndFeatureGraphicChangesScheduleTheVaultCopy)
{
    int scheduled = 0;
    const auto count = [&scheduled](const std::shared_ptr<Project> &) { ++scheduled; };
    const QString notAPicture = files.filePath(QStringLiteral("notes.png"));
    QFile text(notAPicture);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just words");
    text.close();

    PlayIconCard play(project, folder.path(), count);
    runTask(play.useCustomPicture(picture(files, QStringLiteral("custom.png"), {600, 600})));
    EXPECT_EQ(scheduled, 1);
    runTask(play.useCustomPicture(notAPicture));
    ASSERT_TRUE(play.lastError());
    EXPECT_EQ(scheduled, 1);
    play.remove();
    EXPECT_EQ(scheduled, 2);

    scheduled = 0;
    FeatureGraphicCard graphic(project, en, folder.path(), count);
    runTask(graphic.importPicture(picture(files, QStringLiteral("wide.png"), {1024, 500})));
    EXPECT_EQ(scheduled, 1);
    runTask(graphic.importPicture(files.filePath(QStringLiteral("photo.heic")))); // not taken
    ASSERT_TRUE(graphic.lastError());
    EXPECT_EQ(scheduled, 1);
    graphic.generated();
    EXPECT_EQ(scheduled, 2);
    graphic.remove();
    EXPECT_EQ(scheduled, 3);
}

// A picked or dropped file that is not a picture is refused in words under the card it was picked
// on, in the window, and the card's state stays as it was.
TEST_F(MediaCardsTest, AFileThatIsNoPictureIsRefusedVisiblyOnEitherIconCard)
{
    const QString fake = files.filePath(QStringLiteral("notes.png"));
    QFile text(fake);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just words");
    text.close();
    const QString expected = QStringLiteral("That file couldn't be read as an image. Try a PNG or JPEG.");

    // In a short scrolling window, as the Listing tab holds them.
    QScrollArea window;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *appStoreModel = new AppStoreIconCard(project, folder.path());
    auto *appStore = new AppStoreIconCardWidget(appStoreModel, content);
    auto *playModel = new PlayIconCard(project, folder.path());
    auto *play = new PlayIconCardWidget(playModel, content);
    column->addWidget(appStore);
    column->addSpacing(400);
    column->addWidget(play);
    window.setWidget(content);
    window.setWidgetResizable(true);
    window.resize(600, 260);
    window.show();

    // The error text, when it is shown and scrolled into the window's view.
    const auto shownError = [](QWidget *card) -> QString {
        for (QLabel *label : card->findChildren<QLabel *>(QStringLiteral("warningText")))
            if (label->isVisible() && !label->visibleRegion().isEmpty())
                return label->text();
        return {};
    };
    EXPECT_EQ(shownError(appStore), QString());
    runTask(appStoreModel->setLogo(fake));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(shownError(appStore), expected);
    EXPECT_EQ(appStore->statusLabel()->text(), QStringLiteral("No icon yet. Drop one here or choose a picture."));
    EXPECT_FALSE(project->iconRelativePath());

    runTask(playModel->useCustomPicture(fake));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(shownError(play), expected);
    EXPECT_FALSE(playModel->iconFile());
}
