/*
 * Checks which step Enter takes on a row, judged by its kind, its name and whether archives count
 * as folders. The table runs each name with that setting on and off, and a separate test covers
 * the parent row.
 */
#include "Quillmast/model/keyboard/dispatch/EnterItemRule.h"

#include "TessalCore/core/FileItem.h"

#include <gtest/gtest.h>

namespace {

// Builds the item in memory only; the path under "/data/" is just text and no file is created.
FileItem row(const QString& name, bool isDirectory = false)
{
    FileItem item;
    item.setName(name);
    item.setPath(QStringLiteral("/data/") + name);
    item.setDirectory(isDirectory);
    return item;
}

struct EnterRuleCase
{
    const char* name;
    bool isDirectory;
    EnterStep withArchivesAsFolders;
    EnterStep withoutArchivesAsFolders;
};

class EnterItemRuleTest : public ::testing::TestWithParam<EnterRuleCase>
{
};

TEST_P(EnterItemRuleTest, ChoosesTheStepByKindAndName)
{
    const FileItem item = row(QString::fromUtf8(GetParam().name), GetParam().isDirectory);
    EXPECT_EQ(EnterItemRule::step(item, true), GetParam().withArchivesAsFolders);
    EXPECT_EQ(EnterItemRule::step(item, false), GetParam().withoutArchivesAsFolders);
}

// Shortens the table below, where this is the expected step for each plain file once archives
// don't count as folders.
constexpr EnterStep open = EnterStep::openWithDefaultApp;

// The directory flag wins over the name, so a folder called "photos.zip" is still opened as a
// folder. Case is ignored, and the whole ending counts: "src.tar.gz" is opened as an archive,
// while "dump.gz" and "src.tar.lz" are extracted. "zip" has no dot and ".gz" has nothing before
// it, so neither is taken for an archive.
INSTANTIATE_TEST_SUITE_P(
    Names, EnterItemRuleTest,
    ::testing::Values(EnterRuleCase{"docs", true, EnterStep::openFolder, EnterStep::openFolder},
                      EnterRuleCase{"photos.zip", true, EnterStep::openFolder, EnterStep::openFolder},
                      EnterRuleCase{"notes.txt", false, open, open},
                      EnterRuleCase{"BACKUP.ZIP", false, EnterStep::openArchive, open},
                      EnterRuleCase{"app.apk", false, EnterStep::openArchive, open},
                      EnterRuleCase{"old.rar", false, EnterStep::openArchive, open},
                      EnterRuleCase{"src.tar", false, EnterStep::openArchive, open},
                      EnterRuleCase{"src.tar.gz", false, EnterStep::openArchive, open},
                      EnterRuleCase{"src.TAR.ZST", false, EnterStep::openArchive, open},
                      EnterRuleCase{"src.tbz2", false, EnterStep::openArchive, open},
                      EnterRuleCase{"set.7z", false, EnterStep::openArchive, open},
                      EnterRuleCase{"dump.gz", false, EnterStep::extractArchive, open},
                      EnterRuleCase{"dump.bz2", false, EnterStep::extractArchive, open},
                      EnterRuleCase{"src.tar.lz", false, EnterStep::extractArchive, open},
                      EnterRuleCase{"zip", false, open, open}, EnterRuleCase{".gz", false, open, open}));

// The parent row must be recognized before the other rules, since the setting for archives may not
// change its step.
TEST(EnterItemRule, TheParentRowGoesUpWhateverItsName)
{
    FileItem parent = FileItem::parentDirectoryEntry(QStringLiteral("/"));
    EXPECT_EQ(EnterItemRule::step(parent, true), EnterStep::goUp);
    EXPECT_EQ(EnterItemRule::step(parent, false), EnterStep::goUp);
}

}  // namespace
