/*
 * Constructs and shows the main window, then checks its title and visibility.
 */
#include "Quillmast/ui/window/MainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, OpensWithItsTitle)
{
    MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillmast"));
    EXPECT_TRUE(window.isVisible());
}
