/*
 * Tests making links beside an item or in the other pane: their names, their targets, undo, and
 * what happens when a link can't be made. Names and the link-making function are tested directly,
 * the rest through registered commands on two panes, waiting until the new links are selected. The
 * last tests make a folder immutable so that the system really refuses the link, and check that a
 * fake admin helper is then offered. They are skipped where the flag can't be set.
 */
#include "Quillmast/model/items/LinkCommands.h"

#include "TessalCore/core/PathCodec.h"
#include "Quillmast/model/admin/AdminError.h"
#include "tests/Quillmast/batch/FakeAdminClient.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QDir>

#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace linkCommandsTest {

namespace {

// What the link at path holds; empty when it is no link.
QString linkTarget(const QString& path)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(PathCodec::encode(path).constData(), buffer, sizeof buffer);
    // readlink adds no closing zero byte, so the length must be passed on. A missing path and an
    // ordinary file both give -1 and so an empty text.
    return length < 0 ? QString() : PathCodec::decode(QByteArray(buffer, length));
}

struct LinkNameCase
{
    LinkCommands::Kind kind;
    // Counts from 1 and goes up while the name is taken.
    int attempt;
    const char* expected;
};

class LinkNameTest : public ::testing::TestWithParam<LinkNameCase>
{
};

TEST_P(LinkNameTest, WordsFollowTheWholeNameAndOnlyTheOtherPaneTriesTheNameItself)
{
    EXPECT_EQ(LinkCommands::linkName(GetParam().kind, "photo.jpg", GetParam().attempt),
              QString::fromUtf8(GetParam().expected));
}

using K = LinkCommands::Kind;
// The words come after the extension, and the number starts at 2. In the other pane the first
// attempt is the bare name, which shifts the rest by one: attempt 3 gives "symlink 2", not
// "symlink 3".
INSTANTIATE_TEST_SUITE_P(Names, LinkNameTest,
                         ::testing::Values(LinkNameCase{K::alias, 1, "photo.jpg alias"},
                                           LinkNameCase{K::alias, 2, "photo.jpg alias 2"},
                                           LinkNameCase{K::symlink, 1, "photo.jpg symlink"},
                                           LinkNameCase{K::symlink, 3, "photo.jpg symlink 3"},
                                           LinkNameCase{K::symlinkInOtherPane, 1, "photo.jpg"},
                                           LinkNameCase{K::symlinkInOtherPane, 2, "photo.jpg symlink"},
                                           LinkNameCase{K::symlinkInOtherPane, 3, "photo.jpg symlink 2"}));

class LinkCommandsTest : public test::PaneToolsFixture
{
protected:
    LinkCommandsTest() { m_commands.registerOn(m_registry); }

    LinkCommands m_commands{*m_window, m_prompter, m_undo, nullptr};
};

TEST_F(LinkCommandsTest, LinksBesideTheItemHoldItsAbsolutePathAreSelectedAndUndoneTogether)
{
    select(pane(), {"a.txt", "sub"});
    const QStringList links{"a.txt symlink", "sub symlink"};
    // Each command leaves its new links selected, which tells the test that it has finished.
    run(CommandId::makeSymlink, [this, &links] { return selectedNames(pane()) == links; });

    // Absolute even in the same folder, so the link still leads there when moved.
    EXPECT_EQ(linkTarget(home("a.txt symlink")), home("a.txt"));
    EXPECT_EQ(linkTarget(home("sub symlink")), home("sub"));

    // The links are selected now, so the items must be selected again or the next command would
    // link to the links.
    select(pane(), {"a.txt", "sub"});
    run(CommandId::makeAlias, [this] { return selectedNames(pane()).contains("a.txt alias"); });
    EXPECT_EQ(linkTarget(home("a.txt alias")), home("a.txt"));
    select(pane(), {"a.txt", "sub"});
    // The plain alias names are taken by the run before, so this one moves on to the number 2.
    run(CommandId::makeAlias, [this] { return selectedNames(pane()).contains("a.txt alias 2"); });
    EXPECT_EQ(linkTarget(home("sub alias 2")), home("sub"));

    // One undo takes back the last command only: its links go, while the earlier alias and the
    // item itself stay.
    QCoro::waitFor(m_undo.undo());
    EXPECT_TRUE(linkTarget(home("a.txt alias 2")).isEmpty());
    EXPECT_EQ(linkTarget(home("a.txt alias")), home("a.txt"));
    EXPECT_TRUE(QFileInfo::exists(home("a.txt")));
}

TEST_F(LinkCommandsTest, InTheOtherPaneALinkTakesTheItemsNameWhereItIsFree)
{
    QDir(m_home.path()).mkpath("there");
    QCoro::waitFor(other().navigate(home("there")));
    QFile taken(home("there/b.txt"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // The file was written directly, so the other pane must list it before the command runs.
    QCoro::waitFor(other().refresh());
    select(pane(), {"a.txt", "b.txt"});

    run(CommandId::makeSymlinkInOtherPane, [this] { return selectedNames(other()).size() == 2; });

    // "a.txt" is free there and is used as it is; "b.txt" is taken, so the second attempt, "b.txt
    // symlink", is used.
    EXPECT_EQ(selectedNames(other()), (QStringList{"a.txt", "b.txt symlink"}));
    EXPECT_EQ(linkTarget(home("there/a.txt")), home("a.txt"));
    EXPECT_EQ(linkTarget(home("there/b.txt symlink")), home("b.txt"));
    // Selecting the links in the other pane must not make it the active one.
    EXPECT_EQ(m_window->activePaneSide(), PaneSide::left);
}

TEST_F(LinkCommandsTest, TwoNamesDifferingInCaseGetDifferentLinkNames)
{
    test::TempDir dir;
    const QList<FileItem> items{FileItem::from(dir.file("Photo")), FileItem::from(dir.file("photo"))};
    const LinkCommands::Outcome outcome = LinkCommands::makeLinksIn(K::symlink, items, dir.path());
    // Names are compared without regard to case: "photo symlink" counts as taken by "Photo
    // symlink", even where the file system would allow both.
    EXPECT_EQ(outcome.created, (QStringList{dir("Photo symlink"), dir("photo symlink 2")}));
    EXPECT_TRUE(outcome.failure.isEmpty());
}

TEST_F(LinkCommandsTest, AFailedLinkStopsTheRunAndKeepsWhatWasMade)
{
    test::TempDir dir;
    const QString folder = dir.mkdir("gone");
    const QList<FileItem> items{FileItem::from(dir.file("one")), FileItem::from(dir.file("two"))};
    // With the folder gone the first link already fails, so nothing is created and the failure
    // text names the folder.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const LinkCommands::Outcome outcome = LinkCommands::makeLinksIn(K::symlink, items, folder);
    EXPECT_TRUE(outcome.created.isEmpty());
    EXPECT_TRUE(outcome.failure.contains(folder)) << outcome.failure.toStdString();
}

TEST_F(LinkCommandsTest, AServerOrArchiveOnEitherSideIsRefusedWithTheCommandsTitle)
{
    // Here the side that would receive the link is at fault; further down it is the side that
    // holds the item.
    showServer(other());
    m_prompter.expect("Make Symlink in Other Pane Isn't Available Here", AlertAnswer::button(0));
    run(CommandId::makeSymlinkInOtherPane, [] { return true; });
    showArchive(pane());
    m_prompter.expect("Make Link Isn't Available Here", AlertAnswer::button(0));
    run(CommandId::makeAlias, [] { return true; });
    EXPECT_FALSE(m_undo.canUndo());
}


// Sets or clears the immutable flag, which stops new entries in a folder even for root, whom mode
// bits would not stop. Returns false when the path can't be opened, the file system has no such
// flags or the process lacks the privilege.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags are read, changed in one bit and written back, so the others keep their
        // values.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Links into a folder that refuses them: each is offered to the helper.
class AdminLinkTest : public test::PaneToolsFixture
{
protected:
    AdminLinkTest()
    {
        m_commands.registerOn(m_registry);
        QDir(m_home.path()).mkpath("locked");
        m_admin.onCreateSymlink = [](const QString& source, const QString& link) {
            ::symlink(PathCodec::encode(source).constData(), PathCodec::encode(link).constData());
        };
    }
    // An immutable folder can't be removed, so the flag must go before the fixture cleans up. This
    // destructor runs before the base class's.
    ~AdminLinkTest() override { setImmutable(home("locked"), false); }

    // Declared before the commands, which keep a pointer to it.
    test::FakeAdminClient m_admin;
    LinkCommands m_commands{*m_window, m_prompter, m_undo, nullptr, &m_admin};
};

TEST_F(AdminLinkTest, EachRefusedLinkIsOfferedAndADismissedPromptSkipsItSilently)
{
    // Go there first; the flag is set once the pane shows the folder.
    QCoro::waitFor(other().navigate(home("locked")));
    if (!setImmutable(home("locked"), true))
        GTEST_SKIP() << "this file system or process cannot set the immutable flag";
    // In the pane's order (folders first): the helper makes the first, the
    // user declines the second, and the third's password prompt is dismissed.
    m_admin.onCreateSymlink = [this](const QString& source, const QString& link) {
        // The fake helper has no more rights than the test, so the flag is lifted for this one
        // link and then set again to have the next ones refused.
        setImmutable(home("locked"), false);
        ::symlink(PathCodec::encode(source).constData(), PathCodec::encode(link).constData());
        setImmutable(home("locked"), true);
        // Set after the first link is made, so the next call to the helper ends like a dismissed
        // password prompt.
        m_admin.failure = AdminError::userCancelled();
    };
    // Button 0 is "Use Admin" and button 1 is "Cancel". The prompts come for "sub", "a.txt" and
    // "b.txt" in that order.
    m_prompter.expect("Permission Denied", AlertAnswer::button(0))
        .expect("Permission Denied", AlertAnswer::button(1))
        .expect("Permission Denied", AlertAnswer::button(0));
    select(pane(), {"a.txt", "b.txt", "sub"});

    // Only the link that was made ends up selected.
    run(CommandId::makeSymlinkInOtherPane, [this] { return selectedNames(other()) == QStringList{"sub"}; });

    EXPECT_EQ(linkTarget(home("locked/sub")), home("sub"));
    EXPECT_TRUE(linkTarget(home("locked/a.txt")).isEmpty());
    EXPECT_TRUE(linkTarget(home("locked/b.txt")).isEmpty());
    // "b.txt" did reach the helper, where its prompt was dismissed; "a.txt" was declined before
    // that and is absent.
    EXPECT_EQ(m_admin.calls, (QStringList{"symlink " + home("locked/sub") + " -> " + home("sub"),
                                          "symlink " + home("locked/b.txt") + " -> " + home("b.txt")}));
    // The second prompt is the one for "a.txt". The 48 characters are the length of the expected
    // opening; the rest is not compared.
    EXPECT_EQ(m_prompter.asked().at(1).informativeText.left(48),
              QStringLiteral("You don't have permission to create 'a.txt' here"));
    EXPECT_EQ(m_prompter.asked().at(1).buttonTitles(), QStringList({"Use Admin", "Cancel"}));
    // One link made is enough to give the run an undo step.
    EXPECT_TRUE(m_undo.canUndo());
}

TEST_F(AdminLinkTest, WithoutAHelperTheRefusalIsToldAndTheRunStops)
{
    QCoro::waitFor(other().navigate(home("locked")));
    if (!setImmutable(home("locked"), true))
        GTEST_SKIP() << "this file system or process cannot set the immutable flag";
    m_admin.available = false;
    // With the helper unavailable the alert has the command's own title instead of the offer to
    // use it.
    m_prompter.expect("Cannot Make Symlink", AlertAnswer::button(0));
    select(pane(), {"a.txt"});
    run(CommandId::makeSymlinkInOtherPane, [] { return true; });
    EXPECT_TRUE(m_admin.calls.isEmpty());
}

}  // namespace

}  // namespace linkCommandsTest
