#include "app/ui/kit/FilePicker.h"
#include "app/ui/localrelease/LocalReleaseSectionWidget.h"
#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QUrl>

using localreleasetest::SectionTest;

namespace {

class LocalReleaseSectionWidgetTest : public SectionTest
{
protected:
    void TearDown() override
    {
        FilePicker::setHandler(std::move(previous));
        widget.reset();
        SectionTest::TearDown();
    }

    LocalReleaseSectionWidget &shown()
    {
        googleEnabled = false;
        // The widget owns the model from here on.
        auto *model = new LocalReleaseSection(context(), project, release, credentials, [](ReleasePlatform) {}, [] {}, services());
        widget = std::make_unique<LocalReleaseSectionWidget>(model);
        widget->resize(760, 900);
        widget->show();
        return *widget;
    }

    // The one on screen: a rebuilt page leaves the old one hidden until it is deleted.
    template <typename T> T *named(const QString &name)
    {
        QCoreApplication::processEvents();
        for (T *found : widget->findChildren<T *>(name)) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }

    std::unique_ptr<LocalReleaseSectionWidget> widget;
    FilePicker::Handler previous;
};

} // namespace

TEST_F(LocalReleaseSectionWidgetTest, ChoosingAFolderOpensThePanelAndARefusalShowsUnderTheRows)
{
    QTemporaryDir plain;
    FilePicker::Request asked;
    previous = FilePicker::setHandler([&](QWidget *, const FilePicker::Request &request, FilePicker::Picked picked) {
        asked = request;
        picked({QUrl::fromLocalFile(plain.path())});
    });
    auto &pane = shown();
    auto *choose = named<QAbstractButton>(QStringLiteral("chooseFolder"));
    ASSERT_TRUE(choose);
    choose->click();
    EXPECT_EQ(asked.mode, FilePicker::Mode::folders);
    EXPECT_EQ(asked.title, QStringLiteral("Choose the folder with the App Store code for Lumen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.model()->chooseProblem().has_value(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return named<QWidget>(QStringLiteral("chooseProblem")) != nullptr; }, 5000));
    const auto labels = named<QWidget>(QStringLiteral("chooseProblem"))->findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.last()->text().startsWith(QStringLiteral("That folder isn't a git repository.")));
    EXPECT_FALSE(pane.model()->source(ReleasePlatform::ios)) << "nothing is remembered";
}

TEST_F(LocalReleaseSectionWidgetTest, AProblemKeepsReleaseDisabledAndAProblemWithoutAStoreShowsInTheCard)
{
    addSource(ReleasePlatform::ios, storeDir.filePath(QStringLiteral("gone")));
    auto &pane = shown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.model()->checkedOnce() && !pane.model()->checking(); }, 20000));
    QCoreApplication::processEvents();
    auto *button = named<QAbstractButton>(QStringLiteral("release"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Release to App Store"));
    EXPECT_FALSE(button->isEnabled()) << "a folder that is gone is a problem to fix first";
    pane.model()->setFailure(LocalRelease::Problem(QStringLiteral("Old"), QStringLiteral("Problem")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(named<QWidget>(QStringLiteral("problemBox"))) << "no store releasing: the box is in the card";
}
