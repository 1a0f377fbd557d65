/*
 * Runs copy, cut, paste and local transfers on files in a private home, with a clipboard in
 * memory, scripted answers and an in-memory provider as the server. The usual path is a command
 * that puts the left pane's selection on the clipboard, then a paste into the right pane's folder,
 * after which the tests look at the files, the undo stack and the clipboard. Tests that aren't
 * about the clipboard call transferLocalFiles directly. The target folder or provider, the answers
 * and any signal spy have to be in place before the batch starts.
 */
#include "Quillmast/model/clipboard/PasteAndDrop.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/clipboard/ClipboardAccess.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/clipboard/ProviderInstances.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/model/items/ClipboardCommands.h"
#include "Quillmast/model/transfer/TransferEngine.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"
#include "tests/support/FaultyMemoryProvider.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace pasteAndDropTest {

namespace {

using test::MenuFixture;

// Uses lstat so that a link counts as an item itself, even when its target is gone. Any failure of
// the call reads as "not there".
bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

// The marker keeps a file that can't be opened apart from one that is empty.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces any earlier content. The file is closed when the function returns, so the bytes are
// there for the code under test. A failed ASSERT leaves only this helper; the calling test runs
// on.
void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class MemoryClipboard : public ClipboardAccess
{
public:
    // Public so that tests can plant what another program would have written and inspect what a
    // command left behind.
    ClipboardFormats formats;

    ClipboardFormats read() const override { return formats; }
    void write(const ClipboardFormats& written) override { formats = written; }
    void clear() override { formats = {}; }
};

// Counts the progress windows a batch opens and closes.
class CountingProgress : public ProgressPresenter
{
public:
    int shown = 0;
    int dismissed = 0;
    QStringList files;

    std::unique_ptr<OperationProgressView> show(FileOperationType, int, std::optional<qint64>,
                                                QPointer<QObject>) override
    {
        ++shown;
        return std::make_unique<View>(*this);
    }

private:
    // Each view reports back to the presenter through a reference, so the presenter has to outlive
    // it. The counts stay readable after the batch has destroyed its view.
    class View : public OperationProgressView
    {
    public:
        explicit View(CountingProgress& owner)
            : m_owner(owner)
        {
        }
        void updateProgress(const QString& file, qint64, qint64, int, int) override
        {
            m_owner.files.append(file);
        }
        // No batch is cancelled here, so an item that is left out was left out for another reason.
        bool isCancelled() const override { return false; }
        void dismiss() override { ++m_owner.dismissed; }

    private:
        CountingProgress& m_owner;
    };
};

// Both panes over the private home ("a.txt", "b.txt", "sub/inner.txt",
// "empty"), the left one active, and a clipboard of their own.
class PasteAndDropTest : public MenuFixture
{
protected:
    // The initialisers run in the order the members are declared, whatever the order here. The
    // commands are registered in the body, once the registry and everything the commands refer to
    // exist.
    PasteAndDropTest()
        : m_window(makeWindow())
        , m_paste(*m_window, {&m_context})
        , m_commands(*m_window, m_clipboard, m_paste, ProviderInstances::shared())
    {
        m_commands.registerOn(m_registry);
    }

    PaneManager& left() { return m_window->leftPaneManager(); }
    PaneManager& right() { return m_window->rightPaneManager(); }
    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }

    // Copies (or cuts) the named items of the left pane.
    void copyInLeftPane(const QStringList& names, bool cut = false)
    {
        // The commands act on the active pane, so the side has to be set before the command runs.
        m_window->setActivePaneSide(PaneSide::left);
        select(left(), names);
        ASSERT_TRUE(m_registry.run(cut ? CommandId::cutToClipboard : CommandId::copyToClipboard));
    }
    // Pastes into the right pane's folder and waits for the batch to end.
    void pasteInRightPane()
    {
        // The paste is given no target; the active side decides where it goes.
        m_window->setActivePaneSide(PaneSide::right);
        // Keeps the event loop running until the coroutine has finished, so the checks that follow
        // see the final state.
        QCoro::waitFor(m_commands.pasteFromClipboard());
        // Fails if a question the test scripted was never asked.
        EXPECT_TRUE(m_prompter.isDone());
    }
    void showRightAt(const QString& folder) { QCoro::waitFor(right().navigate(folder)); }
    std::shared_ptr<test::FaultyMemoryProvider> serverWithRemoteFile()
    {
        auto server = std::make_shared<test::FaultyMemoryProvider>();
        server->addFolder("/srv");
        server->addFile("/srv/remote.txt", "remote");
        return server;
    }

    // The order of these members matters. The context stores the addresses of the prompter,
    // progress, undo manager and engine, and the paste and the commands refer to the window.
    // Destruction runs backwards, so the users go before the things they point to.
    test::ScriptedPrompter m_prompter;
    CountingProgress m_progress;
    MemoryClipboard m_clipboard;
    FileOperationUndoManager m_undo{m_clock};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
    WindowContext m_context{.prompter = &m_prompter,
                            .progress = &m_progress,
                            .defaults = &m_defaults,
                            .undo = &m_undo,
                            .transfer = &m_engine};
    std::unique_ptr<DualPaneController> m_window;
    PasteAndDrop m_paste;
    CommandRegistry m_registry;
    ClipboardCommands m_commands;
};

TEST_F(PasteAndDropTest, CopyInOnePaneAndPasteInTheOther)
{
    showRightAt(home("empty"));
    copyInLeftPane({"a.txt", "sub"});
    // In the pane's order: folders first.
    EXPECT_EQ(ClipboardCodec::decode(m_clipboard.formats).localPaths,
              (QStringList{home("sub"), home("a.txt")}));

    pasteInRightPane();
    EXPECT_EQ(contentOf(home("empty/a.txt")), "text");
    EXPECT_EQ(contentOf(home("empty/sub/inner.txt")), "text");
    EXPECT_TRUE(exists(home("a.txt")));
    // Two items, one of them a folder, still share a single progress window, and it is closed
    // again.
    EXPECT_EQ(m_progress.shown, 1);
    EXPECT_EQ(m_progress.dismissed, 1);
    EXPECT_GE(rowOf(right(), "a.txt"), 0) << "the pane shows what arrived";
    // One copy entry, no group; the clipboard keeps the copy for another paste.
    ASSERT_EQ(m_undo.undoStack().size(), 1);
    EXPECT_TRUE(std::holds_alternative<CopyOperation>(m_undo.undoStack().first().operation.value));
    EXPECT_FALSE(m_clipboard.formats.isEmpty());
}

TEST_F(PasteAndDropTest, CutAndPasteMovesAndEmptiesTheClipboard)
{
    showRightAt(home("empty"));
    copyInLeftPane({"a.txt"}, true);
    pasteInRightPane();
    EXPECT_EQ(contentOf(home("empty/a.txt")), "text");
    EXPECT_FALSE(exists(home("a.txt")));
    EXPECT_EQ(rowOf(left(), "a.txt"), -1) << "the pane the item left is refreshed";
    EXPECT_TRUE(m_clipboard.formats.isEmpty());
    // With the clipboard emptied there is nothing left to paste. A second paste of the same cut
    // would look for a file that has already moved away.
    EXPECT_FALSE(m_registry.isAvailable(CommandId::pasteFromClipboard));
}

TEST_F(PasteAndDropTest, PastingIntoAServerPaneUploadsAndRecordsNoUndo)
{
    auto server = serverWithRemoteFile();
    QCoro::waitFor(right().switchProvider(server, "/srv", std::nullopt, false));
    copyInLeftPane({"a.txt", "sub"});
    pasteInRightPane();
    // The folder arrives with its contents, not just as an entry of its own.
    EXPECT_EQ(server->contentOf("/srv/a.txt"), QByteArray("text"));
    EXPECT_EQ(server->contentOf("/srv/sub/inner.txt"), QByteArray("text"));
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(PasteAndDropTest, AServersItemsGoOnTheClipboardAsThatConnectionsAndPasteFromIt)
{
    auto server = serverWithRemoteFile();
    QCoro::waitFor(left().switchProvider(server, "/srv", std::nullopt, false));
    showRightAt(home("empty"));
    copyInLeftPane({"remote.txt"});
    // Never a file URL: "/srv/remote.txt" on this machine is another file.
    EXPECT_FALSE(m_clipboard.formats.data.contains(ClipboardCodec::uriListType));
    EXPECT_EQ(ClipboardCodec::decode(m_clipboard.formats).providerItems.paths,
              QStringList{"/srv/remote.txt"});

    pasteInRightPane();
    EXPECT_EQ(contentOf(home("empty/remote.txt")), "remote");
    // A copy leaves the server's file alone; compare the cut below.
    EXPECT_EQ(server->contentOf("/srv/remote.txt"), QByteArray("remote"));

    // A cut moves it through the engine: the server's copy goes only after the local one is there.
    QFile::remove(home("empty/remote.txt"));
    copyInLeftPane({"remote.txt"}, true);
    pasteInRightPane();
    EXPECT_EQ(contentOf(home("empty/remote.txt")), "remote");
    EXPECT_FALSE(server->contentOf("/srv/remote.txt"));
}

TEST_F(PasteAndDropTest, ItemsOfAClosedConnectionPasteNothing)
{
    auto server = serverWithRemoteFile();
    // The clipboard holds a name for the connection, not the provider. It has to be asked for
    // while the server is still alive.
    m_clipboard.formats = ClipboardCodec::encodeProviderItems(
        {ProviderInstances::shared().nameOf(server), {"/srv/remote.txt"}}, false);
    // Drops this test's hold on the server, as closing the connection would. The paste must then
    // find nothing behind the name and stop before a progress window opens.
    server.reset();
    showRightAt(home("empty"));
    pasteInRightPane();
    EXPECT_EQ(m_progress.shown, 0);
    EXPECT_FALSE(exists(home("empty/remote.txt")));
}

// Another file manager's clipboard: the verb decides copy or move.
class ForeignClipboardTest : public PasteAndDropTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ForeignClipboardTest, TheGnomeVerbDecidesBetweenCopyAndMove)
{
    const bool cut = GetParam();
    // Only the GNOME type is planted, so neither a KDE mark nor the private type can influence the
    // result.
    m_clipboard.formats.data.insert(ClipboardCodec::gnomeCopiedFilesType,
                                    (cut ? "cut\n" : "copy\n") + ClipboardCodec::fileUrl(home("b.txt")));
    showRightAt(home("empty"));
    pasteInRightPane();
    EXPECT_EQ(contentOf(home("empty/b.txt")), "text");
    // With "cut" the source is gone and the clipboard is empty; with "copy" both stay as they
    // were.
    EXPECT_EQ(exists(home("b.txt")), !cut);
    EXPECT_EQ(m_clipboard.formats.isEmpty(), cut);
}

INSTANTIATE_TEST_SUITE_P(Verbs, ForeignClipboardTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "cut" : "copy"; });

TEST_F(PasteAndDropTest, ReplaceTrashesTheOldItemAndOneUndoRestoresBoth)
{
    write(home("empty/a.txt"), "old");
    showRightAt(home("empty"));
    copyInLeftPane({"a.txt"});
    m_prompter.expect("File Already Exists", AlertAnswer::button(0));
    pasteInRightPane();
    EXPECT_EQ(contentOf(home("empty/a.txt")), "text");
    // Trashing the old file and copying the new one are two steps on disk but one entry on the
    // stack, so a single undo reverts both.
    ASSERT_EQ(m_undo.undoStack().size(), 1);
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Copy 1 Item"));

    QCoro::waitFor(m_undo.undo());
    // The old file is back in its place, and the source of the copy was not touched.
    EXPECT_EQ(contentOf(home("empty/a.txt")), "old");
    EXPECT_EQ(contentOf(home("a.txt")), "text");
}

// The answer is the index of the button pressed in the trash question, and the last member is what
// the target file holds afterwards.
struct TrashRefusedCase
{
    const char* name;
    int answer;
    QByteArray kept;
};

class TrashRefusedTest : public PasteAndDropTest, public ::testing::WithParamInterface<TrashRefusedCase>
{
};

TEST_P(TrashRefusedTest, AReplaceTheTrashRefusesAsksBeforeOverwriting)
{
    // A separate instance, because the fixture's own has no replacement for the trash step. This
    // one throws for every path. The return type is spelt out since the body only throws and would
    // otherwise be deduced as void.
    PasteAndDrop paste(*m_window, {&m_context, [](const QString& path) -> QString {
                                       throw TessalError::permissionDenied(path);
                                   }});
    write(home("empty/a.txt"), "old");
    showRightAt(home("empty"));
    // Agreeing to replace is not enough to lose the old file for good: once the trash has refused,
    // a second question comes. Button 0 there overwrites, so the target holds "text"; button 1
    // skips, and it keeps "old".
    m_prompter.expect("File Already Exists", AlertAnswer::button(0))
        .expect("Cannot Move to Trash", AlertAnswer::button(GetParam().answer));
    QCoro::waitFor(paste.transferLocalFiles({home("a.txt")}, home("empty"), right(), false));
    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_EQ(contentOf(home("empty/a.txt")), GetParam().kept);
    EXPECT_TRUE(m_prompter.asked().last().informativeText.contains("\"a.txt\""));
}

INSTANTIATE_TEST_SUITE_P(Answers, TrashRefusedTest,
                         ::testing::Values(TrashRefusedCase{"Replace", 0, "text"},
                                           TrashRefusedCase{"Skip", 1, "old"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasteAndDropTest, AServerReplaceOverwritesInPlace)
{
    auto server = serverWithRemoteFile();
    server->addFile("/srv/a.txt", "old");
    QCoro::waitFor(right().switchProvider(server, "/srv", std::nullopt, false));
    copyInLeftPane({"a.txt"});
    // The script has the conflict question alone, with none about the trash, unlike a local
    // replace that the trash refuses.
    m_prompter.expect("File Already Exists", AlertAnswer::button(0));
    pasteInRightPane();
    EXPECT_EQ(server->contentOf("/srv/a.txt"), QByteArray("text"));
}

TEST_F(PasteAndDropTest, AFolderPastedIntoItselfIsSkippedWithAMessage)
{
    // A spy records only what is emitted after it was made, so it comes before the paste.
    QSignalSpy messages(m_window.get(), &DualPaneController::temporaryMessageRequested);
    // The target is the very folder being copied. Copying it there would create "sub/sub" inside
    // the tree that is still being read.
    showRightAt(home("sub"));
    copyInLeftPane({"sub", "b.txt"});
    pasteInRightPane();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().first().toString(), QStringLiteral("Can't put \u201Csub\u201D inside itself"));
    EXPECT_FALSE(exists(home("sub/sub")));
    // One refused item doesn't end the batch; its neighbour still arrives.
    EXPECT_EQ(contentOf(home("sub/b.txt")), "text");
}

TEST_F(PasteAndDropTest, ACopyIntoItsOwnFolderTakesAFreeNameAndAMoveThereDoesNothing)
{
    // Source and target are the same file, so this is no conflict to ask about. The copy gets its
    // number before the extension, "a (1).txt". The move below would end where it began, so it
    // neither renames the file nor makes a second one.
    QCoro::waitFor(m_paste.transferLocalFiles({home("a.txt")}, m_home.path(), right(), false));
    EXPECT_EQ(contentOf(home("a (1).txt")), "text");
    QCoro::waitFor(m_paste.transferLocalFiles({home("b.txt")}, m_home.path(), right(), true));
    EXPECT_TRUE(exists(home("b.txt")));
    EXPECT_FALSE(exists(home("b (1).txt")));
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(PasteAndDropTest, ASkipPolicySkipsInSilenceAndSaysSoAtTheEnd)
{
    // The policy is written to the defaults that the context and the engine also refer to, so it
    // has to be set before the transfer starts.
    TransferSettings(m_defaults).setFileConflictPolicy(FileConflictPolicy::skip);
    write(home("empty/a.txt"), "old");
    QSignalSpy messages(m_window.get(), &DualPaneController::temporaryMessageRequested);
    QCoro::waitFor(m_paste.transferLocalFiles({home("a.txt"), home("b.txt")}, home("empty"), right(), false));
    EXPECT_EQ(contentOf(home("empty/a.txt")), "old");
    EXPECT_EQ(contentOf(home("empty/b.txt")), "text");
    // The skipped file is reported in one message with a count, and no question is asked along the
    // way.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().first().toString(), QStringLiteral("Skipped 1 existing item"));
}

TEST_F(PasteAndDropTest, AFailedItemAsksAndTheOthersStillArrive)
{
    auto server = serverWithRemoteFile();
    // The failure hits "a.txt", the first item of the batch.
    server->failWrite(1);
    QCoro::waitFor(right().switchProvider(server, "/srv", std::nullopt, false));
    // Button 1 lets the batch go on after the failure. "a.txt" leaves nothing under its name on
    // the server, and "b.txt" is still uploaded.
    m_prompter.expect("Copy Failed", AlertAnswer::button(1));
    QCoro::waitFor(m_paste.transferLocalFiles({home("a.txt"), home("b.txt")}, "/srv", right(), false));
    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_FALSE(server->contentOf("/srv/a.txt"));
    EXPECT_EQ(server->contentOf("/srv/b.txt"), QByteArray("text"));
}

TEST_F(PasteAndDropTest, VanishedItemsOpenNothing)
{
    QCoro::waitFor(m_paste.transferLocalFiles({home("gone.txt")}, home("empty"), right(), false));
    // With no item left to transfer, not even a progress window may appear.
    EXPECT_EQ(m_progress.shown, 0);
}

TEST_F(PasteAndDropTest, CopyAndCutNeedAnItem)
{
    m_window->setActivePaneSide(PaneSide::right);
    // An empty folder, so there is nothing in the active pane to select.
    showRightAt(home("empty"));
    // Planted so that a stray clear or write would show; an empty clipboard would hide a clear.
    m_clipboard.formats = ClipboardCodec::encodeLocal({home("b.txt")}, false);
    const ClipboardFormats before = m_clipboard.formats;
    EXPECT_FALSE(m_registry.isAvailable(CommandId::copyToClipboard));
    // Called directly as well, because the command's availability alone wouldn't prove that the
    // method itself refuses.
    EXPECT_FALSE(m_commands.copySelectedToClipboard(true));
    EXPECT_EQ(m_clipboard.formats, before);
}

}  // namespace

}  // namespace pasteAndDropTest
