/*
 * Checks how file modes are read from octal text, offered in the permissions dialog and applied to
 * items. A scripted dialog takes the place of a real one: the command, registered in the fixture's
 * constructor, asks it, and the tests inspect the recorded requests. Applying is tested on
 * temporary files, whose modes are read back from disk, and on a fake server that records its
 * chmod calls. Answers and expected alerts are set before the command runs, because they are used
 * up while it runs.
 */
#include "Quillmast/model/items/PermissionsCommand.h"

#include "Quillmast/model/items/PermissionMode.h"
#include "Quillmast/model/items/PermissionsPrompter.h"
#include "TessalCore/core/ChmodAbility.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/Unprivileged.h"

#include <algorithm>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat(), so a symbolic link reports its own mode and not that of its target. The mask keeps
// twelve bits, at most 0xFFF, which leaves 0xFFFF free to mean that the path could not be read.
quint16 modeOf(const QString& path)
{
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0 ? quint16(status.st_mode & 07777)
                                                                      : 0xFFFF;
}

// A failed ASSERT leaves just this helper; the calling test goes on with the mode unchanged.
void setMode(const QString& path, quint16 mode)
{
    ASSERT_EQ(::chmod(PathCodec::encode(path).constData(), mode), 0);
}

// Answers the dialog with a given choice and keeps what it was asked.
class ScriptedPermissions : public PermissionsPrompter
{
public:
    QList<PermissionsRequest> asked;
    std::optional<PermissionsChoice> answer;

    QCoro::Task<std::optional<PermissionsChoice>> askPermissions(PermissionsRequest request) override
    {
        asked.append(request);
        co_return answer;
    }
};

struct OctalCase
{
    const char* text;
    std::optional<quint16> mode;
};

class OctalTextTest : public ::testing::TestWithParam<OctalCase>
{
};

TEST_P(OctalTextTest, OnlyOctalDigitsWithinSixteenBitsReadAsAMode)
{
    EXPECT_EQ(PermissionMode::fromOctalText(QString::fromUtf8(GetParam().text)), GetParam().mode)
        << GetParam().text;
}

// 0177777 is 65535, the largest value sixteen bits hold, and 0200000 is one more, so it is
// refused. A leading plus is accepted, while a minus, a leading space and an empty text are not.
INSTANTIATE_TEST_SUITE_P(Texts, OctalTextTest,
                         ::testing::Values(OctalCase{"644", 0644}, OctalCase{"4755", 04755},
                                           OctalCase{"+700", 0700}, OctalCase{"0", 0},
                                           OctalCase{"177777", 0177777}, OctalCase{"200000", std::nullopt},
                                           OctalCase{"9", std::nullopt}, OctalCase{"64a", std::nullopt},
                                           OctalCase{"", std::nullopt}, OctalCase{"-1", std::nullopt},
                                           OctalCase{" 644", std::nullopt}));

TEST(PermissionModeTest, TheOctalTextShowsSpecialBitsWithoutALeadingZero)
{
    EXPECT_EQ(PermissionMode::octalText(0644), "644");
    EXPECT_EQ(PermissionMode::octalText(04755), "4755");
    EXPECT_EQ(PermissionMode::octalText(0), "0");
}

class PermissionsCommandTest : public test::PaneToolsFixture
{
protected:
    PermissionsCommandTest() { m_command.registerOn(m_registry); }

    ScriptedPermissions m_dialog;
    // Declared after m_dialog, which it is given by reference, so the dialog is built first and
    // destroyed last.
    PermissionsCommand m_command{*m_window, m_dialog, m_prompter, nullptr};
};

TEST_F(PermissionsCommandTest, TheDialogStartsFromTheFirstMarkedItemAndOffersRecursionForFolders)
{
    // Two different modes show which item fills the dialog: 04755 has to come from a.txt,
    // set-user-ID bit included.
    setMode(home("a.txt"), 04755);
    setMode(home("b.txt"), 0600);
    select(pane(), {"a.txt", "b.txt"});
    run(CommandId::setPermissions, [this] { return m_dialog.asked.size() == 1; });
    const PermissionsRequest files = m_dialog.asked.first();
    EXPECT_EQ(files.mode, 04755);
    EXPECT_FALSE(files.offersRecursion);
    EXPECT_EQ(files.title, "Permissions for 2 Items");
    EXPECT_FALSE(files.owner.isEmpty());

    select(pane(), {"sub"});
    run(CommandId::setPermissions, [this] { return m_dialog.asked.size() == 2; });
    EXPECT_TRUE(m_dialog.asked.last().offersRecursion);
    EXPECT_EQ(m_dialog.asked.last().title, "Permissions for \"sub\"");
}

TEST_F(PermissionsCommandTest, TheCursorItemAloneOpensNothing)
{
    cursorOn(pane(), "a.txt");
    EXPECT_FALSE(m_registry.isAvailable(CommandId::setPermissions));
    // Calls the command directly, past the registry's availability check, to show that it also
    // asks nothing by itself when no item is marked.
    QCoro::waitFor(m_command.showPermissionsDialog());
    EXPECT_TRUE(m_dialog.asked.isEmpty());
}

TEST_F(PermissionsCommandTest, ARecursiveChangeReachesEverythingInsideButNeverWhatALinkLeadsTo)
{
    test::TempDir outside;
    const QString secret = outside.file("secret", "keep");
    const QString secretFolder = outside.mkdir("folder");
    // Both targets start with modes other than 0751, so a chmod that followed a link would show in
    // the checks below.
    setMode(secret, 0600);
    setMode(secretFolder, 0700);
    test::TempDir tree;
    const QString top = tree.mkdir("top");
    const QString inner = tree.mkdir("top/inner");
    const QString file = tree.file("top/inner/file");
    const QString hidden = tree.file("top/.hidden");
    tree.symlink(secret, "top/link-to-file");
    tree.symlink(secretFolder, "top/inner/link-to-folder");

    PermissionsCommand::applyPermissionsRecursively(0751, top);

    for (const QString& path : {inner, file, hidden})
        EXPECT_EQ(modeOf(path), 0751) << path.toStdString();
    EXPECT_EQ(modeOf(secret), 0600);
    EXPECT_EQ(modeOf(secretFolder), 0700);
}

TEST_F(PermissionsCommandTest, ApplyingChangesEveryItemAndListsTheOnesThatFailed)
{
    select(pane(), {"a.txt", "b.txt", "sub"});
    QList<FileItem> items = pane().selectedItems();
    // A path with no file behind it makes one chmod fail. It goes in at index 1, so the items
    // after it prove that the work carries on.
    FileItem gone;
    gone.setNameInFolder(m_home.path(), "gone.txt");
    items.insert(1, gone);
    m_prompter.expect("Some permissions could not be changed", AlertAnswer::button(0));

    const QStringList failures = QCoro::waitFor(m_command.applyPermissions(0640, items, true));

    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith("gone.txt: ")) << failures.first().toStdString();
    EXPECT_EQ(m_prompter.asked().first().informativeText, failures.join('\n'));
    EXPECT_EQ(modeOf(home("a.txt")), 0640);
    EXPECT_EQ(modeOf(home("b.txt")), 0640);
    EXPECT_EQ(modeOf(home("sub")), 0640);
    // Mode 0640 took the search bit from the folder, so an ordinary user can't reach inner.txt and
    // modeOf() would give 0xFFFF. With 0755 back, the file's own 0640 shows that the recursion
    // changed the contents before it closed the folder.
    setMode(home("sub"), 0755);
    EXPECT_EQ(modeOf(home("sub/inner.txt")), 0640);
}

TEST_F(PermissionsCommandTest, ItemsOfAnotherOwnerFailWithoutStoppingTheOthers)
{
    // Root may change the mode of "/", so the expected failure needs a process without privileges.
    // When the helper returns false, the test ends here.
    if (!test::continueUnprivileged())
        return;
    // The root folder belongs to root: nobody may change its mode.
    const QList<FileItem> items{FileItem::from(home("a.txt")), FileItem::from(QStringLiteral("/")),
                                FileItem::from(home("b.txt"))};
    m_prompter.expect("Some permissions could not be changed", AlertAnswer::button(0));

    const QStringList failures = QCoro::waitFor(m_command.applyPermissions(0600, items, false));

    ASSERT_EQ(failures.size(), 1);
    // Matches the system's text for EPERM, "Operation not permitted", which chmod() gives to a
    // caller who doesn't own the item.
    EXPECT_TRUE(failures.first().contains("not permitted")) << failures.first().toStdString();
    EXPECT_EQ(modeOf(home("a.txt")), 0600);
    EXPECT_EQ(modeOf(home("b.txt")), 0600);
}

// A server that is none of the built-in ones and sets modes by its own call.
class ModeServer : public test::FakeListingProvider, public ChmodAbility
{
public:
    struct Change
    {
        QString path;
        quint16 mode;
        bool recursive;
        bool operator==(const Change&) const = default;
        // GoogleTest finds this by argument-dependent lookup and prints a failed comparison
        // readably, for example "/srv/site 750 recursive". The stream goes back to decimal so that
        // later numbers aren't written in octal.
        friend void PrintTo(const Change& change, std::ostream* os)
        {
            *os << change.path.toStdString() << " " << std::oct << change.mode << std::dec
                << (change.recursive ? " recursive" : "");
        }
    };

    ModeServer() { declaredTraits.setsPermissions = true; }
    void chmod(const QString& path, quint16 permissions, bool recursive) override
    {
        const std::lock_guard lock(m_mutex);
        m_changes.append({path, permissions, recursive});
    }
    // By path, whatever order the items came in.
    QList<Change> changes() const
    {
        const std::lock_guard lock(m_mutex);
        QList<Change> sorted = m_changes;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Change& a, const Change& b) { return a.path < b.path; });
        return sorted;
    }

private:
    mutable std::mutex m_mutex;
    QList<Change> m_changes;
};

TEST_F(PermissionsCommandTest, AServerWithItsOwnChmodGetsEveryChangeAndRecursionOnlyForFolders)
{
    const auto server = std::make_shared<ModeServer>();
    server->setFolder("/srv",
                      test::FakeFolder{{test::fileItem("notes.txt", 3, false, "/srv"),
                                        test::fileItem("site", 0, true, "/srv")},
                                       nullptr,
                                       0,
                                       nullptr});
    QCoro::waitFor(pane().switchProvider(server, "/srv", std::nullopt, false));
    select(pane(), {"notes.txt", "site"});
    m_dialog.answer = PermissionsChoice{0750, true};

    run(CommandId::setPermissions, [&server] { return server->changes().size() == 2; });

    // Recursion was chosen for the whole selection, yet the file must arrive with false: notes.txt
    // as 0750 without recursion, site as 0750 with it.
    EXPECT_EQ(server->changes(),
              (QList<ModeServer::Change>{{"/srv/notes.txt", 0750, false}, {"/srv/site", 0750, true}}));
    EXPECT_TRUE(m_dialog.asked.first().offersRecursion);
}

}  // namespace
