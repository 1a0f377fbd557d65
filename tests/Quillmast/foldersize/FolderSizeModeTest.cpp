/*
 * Checks how a stored preference becomes a folder size mode. The integers 0 to 2 map to a mode,
 * and folderSizeModeFromRaw() returns nothing for others. Reading through currentFolderSizeMode()
 * turns an absent, unknown or wrongly typed value into off, so its callers always get a usable
 * mode.
 */
#include "Quillmast/model/foldersize/FolderSizeMode.h"

#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct ModeCase
{
    const char* name;
    QVariant stored;
    FolderSizeMode mode;
};

class FolderSizeModeTest : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(FolderSizeModeTest, readsTheStoredIntegerAndElseOff)
{
    test::TempDir dir;
    // A settings file in a temporary directory of its own keeps the cases apart from each other
    // and from the user's real settings.
    UserDefaults defaults(dir(QStringLiteral("defaults.json")));
    defaults.set(folderSizeModeKey, GetParam().stored);

    EXPECT_EQ(currentFolderSizeMode(defaults), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Stored, FolderSizeModeTest,
                         ::testing::Values(ModeCase{"absent", QVariant(), FolderSizeMode::off},
                                           ModeCase{"off", qint64(0), FolderSizeMode::off},
                                           ModeCase{"onHover", qint64(1), FolderSizeMode::onHover},
                                           ModeCase{"always", qint64(2), FolderSizeMode::always},
                                           ModeCase{"unknown", qint64(3), FolderSizeMode::off},
                                           ModeCase{"negative", qint64(-1), FolderSizeMode::off},
                                           ModeCase{"text", QStringLiteral("2"), FolderSizeMode::off}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FolderSizeModeRawTest, acceptsZeroToTwoOnly)
{
    EXPECT_EQ(folderSizeModeFromRaw(1), FolderSizeMode::onHover);
    EXPECT_EQ(folderSizeModeFromRaw(3), std::nullopt);
    EXPECT_EQ(folderSizeModeFromRaw(-1), std::nullopt);
}

}  // namespace
