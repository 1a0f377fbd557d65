/*
 * Tests saving a window's frame in the defaults under a name that one object at a time can hold.
 * An object that finds the name taken neither reads nor writes the frame; destroying the holder
 * frees the name and keeps the stored bytes.
 */
#include "Quillmast/model/window/WindowFrameAutosave.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowFrameAutosave, OnlyOneWindowAtATimeHoldsTheName)
{
    test::TempDir dir;
    UserDefaults defaults(dir("defaults.json"));
    {
        WindowFrameAutosave first(defaults, "Frame");
        EXPECT_TRUE(first.holdsName());
        EXPECT_EQ(first.savedFrame(), std::nullopt);
        first.save("frame-1");
        EXPECT_EQ(first.savedFrame(), QByteArray("frame-1"));

        WindowFrameAutosave second(defaults, "Frame");
        EXPECT_FALSE(second.holdsName());
        EXPECT_EQ(second.savedFrame(), std::nullopt);
        second.save("frame-2");
        // Read straight from the defaults, because second would answer nothing either way.
        EXPECT_EQ(defaults.data(first.key()), QByteArray("frame-1"));
    }
    // The name is free again once its holder is gone, and the frame is there.
    WindowFrameAutosave later(defaults, "Frame");
    EXPECT_TRUE(later.holdsName());
    EXPECT_EQ(later.savedFrame(), QByteArray("frame-1"));
}

}  // namespace
