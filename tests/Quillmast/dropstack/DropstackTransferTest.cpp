/*
 * Copies or moves paths from a drop stack into a folder and checks the files on disk, the alerts
 * shown and what stays on the stack. The fixture joins a real transfer engine with a prompter
 * whose answers are scripted beforehand, so expected alerts must be queued before run is called.
 * Each transfer is a coroutine that QCoro::waitFor drives to its end before anything is checked.
 * The last test reaches the stack through registered commands instead.
 */
#include "Quillmast/model/dropstack/DropstackTransfer.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/dropstack/DropstackManager.h"
#include "Quillmast/model/items/DropstackCommands.h"
#include "Quillmast/model/transfer/TransferEngine.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

bool exists(const QString& path)
{
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

// Two panes over the private home ("a.txt", "b.txt", "sub/inner.txt",
// "empty"), a drop stack of their own and a target folder "target" that
// already holds a "b.txt".
class DropstackTransferTest : public test::MenuFixture
{
protected:
    DropstackTransferTest()
        : m_window(makeWindow())
        , m_transfer(*m_window, m_stack, m_engine, m_prompter, nullptr)
    {
        QDir(m_home.path()).mkpath("target");
        // This file makes a transfer of "b.txt" into "target" collide, which is how the tests get
        // one failing item.
        QFile taken(home("target/b.txt"));
        taken.open(QIODevice::WriteOnly);
    }

    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }

    // The order of these members matters, as they are built from top to bottom: the engine uses
    // the log, and the transfer uses the window, stack, engine and prompter. The transfer stands
    // last, so it is also destroyed before them.
    test::ScriptedPrompter m_prompter;
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
    DropstackManager m_stack{m_center};
    std::unique_ptr<DualPaneController> m_window;
    DropstackTransfer m_transfer;
};

class DropstackOperationTest : public DropstackTransferTest,
                               public ::testing::WithParamInterface<FileOperationType>
{
};

TEST_P(DropstackOperationTest, OneFailedItemGetsOneAlertTheOthersGoAndTheStackEmpties)
{
    const bool move = GetParam() == FileOperationType::move;
    for (const char* name : {"a.txt", "b.txt", "sub"})
        m_stack.add(home(name));
    // The transfer works from this copy of the paths, so later additions to the stack do not join
    // it.
    const QStringList snapshot = m_stack.paths();
    // Added while the folder chooser was open: not part of this transfer.
    m_stack.add(home("empty"));
    m_prompter.expect(move ? "Move Failed" : "Copy Failed", AlertAnswer::button(0));

    QCoro::waitFor(m_transfer.run(GetParam(), snapshot, home("target")));
    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_TRUE(m_prompter.asked().first().informativeText.startsWith(
        move ? QStringLiteral("Failed to move b.txt: ") : QStringLiteral("Failed to copy b.txt: ")));
    EXPECT_TRUE(exists(home("target/a.txt")));
    EXPECT_TRUE(exists(home("target/sub/inner.txt")));
    // A move takes the source away and a copy leaves it. The failed "b.txt" stays in place either
    // way.
    EXPECT_EQ(exists(home("a.txt")), !move);
    EXPECT_EQ(exists(home("sub")), !move);
    EXPECT_TRUE(exists(home("b.txt")));
    // The failed path leaves the stack along with the others; what remains is the item that was
    // not in the snapshot.
    EXPECT_EQ(m_stack.paths(), QStringList{home("empty")});
}

INSTANTIATE_TEST_SUITE_P(Operations, DropstackOperationTest,
                         ::testing::Values(FileOperationType::copy, FileOperationType::move),
                         [](const auto& info) {
                             return info.param == FileOperationType::move ? "move" : "copy";
                         });

TEST_F(DropstackTransferTest, AGoneItemAndAFolderIntoItselfFailOnTheirOwn)
{
    // Two of the three paths fail, one because it is gone and one because "sub" would land inside
    // itself. Each needs its own answer, and "a.txt" after them is still copied.
    m_prompter.expect("Copy Failed", AlertAnswer::button(0)).expect("Copy Failed", AlertAnswer::button(0));
    QCoro::waitFor(
        m_transfer.run(FileOperationType::copy, {home("gone.txt"), home("sub"), home("a.txt")}, home("sub")));
    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_TRUE(m_prompter.asked().first().informativeText.contains(home("gone.txt")));
    EXPECT_FALSE(exists(home("sub/sub")));
    EXPECT_TRUE(exists(home("sub/a.txt")));
}

TEST_F(DropstackTransferTest, ACopyRefreshesThePaneShowingTheDestination)
{
    // The pane lists the folder before the copy, so "a.txt" can show up in it only if the transfer
    // brings about a refresh.
    QCoro::waitFor(m_window->rightPaneManager().navigate(home("target")));
    QCoro::waitFor(m_transfer.run(FileOperationType::copy, {home("a.txt")}, home("target")));
    EXPECT_GE(rowOf(m_window->rightPaneManager(), "a.txt"), 0);
}

TEST_F(DropstackTransferTest, OnlyLocalItemsGoOnTheStack)
{
    CommandRegistry registry;
    int toggles = 0;
    DropstackCommands commands(*m_window, m_stack, [&toggles] { ++toggles; });
    commands.registerOn(registry);
    PaneManager& pane = m_window->activePaneManager();
    select(pane, {"a.txt", "sub"});
    ASSERT_TRUE(registry.run(CommandId::addToDropstack));
    // The folder comes first on the stack although the selection named "a.txt" first.
    EXPECT_EQ(m_stack.paths(), (QStringList{home("sub"), home("a.txt")}));

    // The spy starts after the local items were added, so the single message it counts comes from
    // the server item.
    QSignalSpy messages(m_window.get(), &DualPaneController::temporaryMessageRequested);
    showServer(pane);
    select(pane, {"remote.txt"});
    // The command counts as run even though it adds nothing: the refusal shows as a message and
    // the stack keeps its two items.
    ASSERT_TRUE(registry.run(CommandId::addToDropstack));
    EXPECT_EQ(m_stack.count(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().first().toString(), DropstackCommands::localItemsOnlyMessage);

    ASSERT_TRUE(registry.run(CommandId::toggleDropstack));
    EXPECT_EQ(toggles, 1);
    ASSERT_TRUE(registry.run(CommandId::clearDropstack));
    EXPECT_EQ(m_stack.count(), 0);
}

}  // namespace
