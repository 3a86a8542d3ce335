/*
 * Steps a TutorialView through its pages with next, back and skip, and reads its page, controls
 * and labels after each step. The callback given to the view counts finishes, so the tests can
 * tell moving between pages apart from ending the tutorial.
 */
#include "app/ui/core/TutorialView.h"

#include <gtest/gtest.h>

TEST(TutorialViewTest, PagesAndControlsAlongTheWay)
{
    int finished = 0;
    TutorialView view([&] { ++finished; });
    struct Row
    {
        int index;
        const char *title;
        const char *symbol;
        bool back;
        bool skip;
        const char *next;
        const char *dots;
    };
    const Row rows[] = {
        {0, "Welcome to Brevano", "sparkles", false, true, "Next", "Page 1 of 5"},
        {1, "Start with a project", "square.grid.2x2.fill", true, true, "Next", "Page 2 of 5"},
        {2, "Connect your stores", "key.fill", true, true, "Next", "Page 3 of 5"},
        {3, "Let AI write the copy", "wand.and.stars", true, true, "Next", "Page 4 of 5"},
        {4, "Design and publish", "photo.on.rectangle.angled", true, false, "Get Started", "Page 5 of 5"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(view.index(), row.index);
        EXPECT_EQ(view.page().title, QString::fromUtf8(row.title));
        EXPECT_EQ(view.page().symbol, QString::fromUtf8(row.symbol));
        EXPECT_EQ(view.canGoBack(), row.back);
        EXPECT_EQ(view.canSkip(), row.skip);
        EXPECT_EQ(view.nextTitle(), QString::fromUtf8(row.next));
        EXPECT_EQ(view.dotsLabel(), QString::fromUtf8(row.dots));
        // The last row must not call next: at index 4 that would finish the tutorial, and the
        // count of 0 checked after the loop would fail.
        if (row.index < 4)
            view.next();
    }
    EXPECT_EQ(finished, 0);
    // Get Started finishes and leaves the page as it was; the presenter decides what follows.
    view.next();
    view.next();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(view.index(), 4);
    // In keeping with canSkip being false on the last page, skip leaves the count at the 2 made by
    // the two next calls.
    view.skip();
    EXPECT_EQ(finished, 2);
}

TEST(TutorialViewTest, BackOnTheFirstPageDoesNothingAndSkipFinishes)
{
    int finished = 0;
    TutorialView view([&] { ++finished; });
    view.back();
    EXPECT_EQ(view.index(), 0);
    view.next();
    view.back();
    EXPECT_EQ(view.index(), 0);
    // Unlike back at index 0, skip from the same page does finish, once, and without moving to
    // another page.
    view.skip();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(view.index(), 0);
}
