#include "app/ui/core/MainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, OpensAtLeastAtTheMinimumSize)
{
    MainWindow window;
    window.show();
    EXPECT_GE(window.minimumWidth(), 1000);
    EXPECT_GE(window.minimumHeight(), 650);
    EXPECT_GE(window.width(), 1000);
    EXPECT_GE(window.height(), 650);
    window.close();
}
