/*
 * Checks the alert that describes the selected item or items. The first tests run the registered
 * command on a pane, with a prompter that answers the alert and a lambda that records reveals. The
 * last one builds alerts straight from items made in memory, so that sizes and flags can be chosen
 * freely.
 */
#include "Quillmast/model/items/ItemInfoCommand.h"

#include "TessalCore/core/ByteCountFormatter.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

namespace {

// No file is needed on disk: name, kind and size are set directly on the item.
FileItem itemWith(const QString& name, bool folder, qint64 size)
{
    FileItem item;
    item.setNameInFolder(QStringLiteral("/data"), name);
    item.setDirectory(folder);
    item.setSize(size);
    return item;
}

class ItemInfoCommandTest : public test::PaneToolsFixture
{
protected:
    ItemInfoCommandTest() { m_command.registerOn(m_registry); }

    QStringList m_revealed;
    ItemInfoCommand m_command{*m_window, m_prompter, [this](const QString& path) { m_revealed.append(path); },
                              nullptr};
};

TEST_F(ItemInfoCommandTest, OneLocalItemShowsItsDetailsAndCanBeShownInItsFolder)
{
    cursorOn(pane(), "a.txt");
    // Kept from before the command runs, to compare the permissions line with it.
    const FileItem item = *pane().cursorItem();
    // Buttons count from 0, so this answers with "Show in Folder".
    m_prompter.expect("a.txt", AlertAnswer::button(1));
    // The reveal follows the answer to the alert, so it is what to wait for.
    run(CommandId::fileInfo, [this] { return !m_revealed.isEmpty(); });

    EXPECT_EQ(m_revealed, QStringList{home("a.txt")});
    const Alert& alert = m_prompter.asked().first();
    EXPECT_EQ(alert.buttonTitles(), (QStringList{"OK", "Show in Folder"}));
    const QStringList lines = alert.informativeText.split('\n');
    // The exact count also shows that a plain file gets no symlink or hidden line.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Path: " + home("a.txt"));
    EXPECT_EQ(lines[2], "Size: " + formatByteCount(4));
    EXPECT_TRUE(lines[3].startsWith("Modified: "));
    EXPECT_TRUE(lines[4].startsWith("Created: "));
    EXPECT_EQ(lines[5], "Permissions: " + item.permissionsString());
}

TEST_F(ItemInfoCommandTest, AServerItemOffersNoRevealOfTheSamePathOnThisComputer)
{
    showServer(pane());
    cursorOn(pane(), "remote.txt");
    m_prompter.expect("remote.txt", AlertAnswer::button(0));
    // With no reveal to come, the condition holds at once.
    run(CommandId::fileInfo, [] { return true; });
    EXPECT_EQ(m_prompter.asked().first().buttonTitles(), QStringList{"OK"});
    EXPECT_TRUE(m_revealed.isEmpty());
}

TEST_F(ItemInfoCommandTest, NothingToDescribeShowsNothing)
{
    QCoro::waitFor(pane().navigate(home("empty")));
    // The command counts as run even though there is nothing to show.
    ASSERT_TRUE(m_registry.run(CommandId::fileInfo));
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST(ItemInfoTextsTest, KindsFlagsAndCountsReadAsTheyShould)
{
    FileItem folder = itemWith("Docs", true, 0);
    // The newlines around the text pin whole lines: a folder shows a word in place of its size.
    EXPECT_TRUE(ItemInfoCommand::singleItemAlert(folder, std::nullopt)
                    .informativeText.contains("\nType: Folder\nSize: Folder\n"));
    FileItem link = itemWith(".hidden link", false, 3);
    link.setSymlink(true);
    link.setHidden(true);
    const QString linkText = ItemInfoCommand::singleItemAlert(link, std::nullopt).informativeText;
    // A link is described by its directory flag, here a file; that it is a link gets a line of its
    // own.
    EXPECT_TRUE(linkText.contains("\nType: File\n"));
    EXPECT_TRUE(linkText.endsWith("\nSymlink: Yes\nHidden: Yes"));

    const Alert several
        = ItemInfoCommand::multipleItemsAlert({itemWith("a", false, 1000), itemWith("b", false, 500),
                                               itemWith("c", false, 0), itemWith("d", true, 4096)});
    EXPECT_EQ(several.title, "4 Items Selected");
    // 1000 + 500 + 0 + 4096 = 5596: the folder's own size field is added too. A count of one takes
    // the singular.
    EXPECT_EQ(several.informativeText, "3 files\n1 folder\nTotal Size: " + formatByteCount(5596));
    const Alert one = ItemInfoCommand::multipleItemsAlert(
        {itemWith("a", false, 1), itemWith("d", true, 0), itemWith("e", true, 0)});
    // The reverse case, one file and two folders, so both words are seen in both forms.
    EXPECT_EQ(one.informativeText.split('\n').mid(0, 2), (QStringList{"1 file", "2 folders"}));
}

}  // namespace
