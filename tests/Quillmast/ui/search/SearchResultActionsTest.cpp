/*
 * Checks the actions offered on a search hit: which menu items are enabled, which row they work on
 * and what they do to files, the clipboard and the window. A test searches, calls prepare() with a
 * row or -1 to set the target and the enabled items, then triggers an action. The desktop
 * functions are replaced by lambdas that log to m_calls, so no real application or dialog opens.
 * The derived fixtures add an opener for hits in archives and on a server, which have to be opened
 * as private copies in a temporary folder.
 */
#include "Quillmast/ui/search/SearchResultActions.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/opening/FileOpener.h"
#include "Quillmast/model/search/SearchEngine.h"
#include "Quillmast/ui/search/FullSearchWindow.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/opening/RecordingDesktopOpener.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SearchResultActionsTest : public ::testing::Test
{
protected:
    SearchResultActionsTest()
    {
        // Both names contain "report", so that query gives two hits; the folder "elsewhere" is the
        // target for moves.
        m_dir.file(QStringLiteral("report.txt"), "x");
        m_dir.file(QStringLiteral("sub/report-2.md"), "y");
        m_dir.mkdir(QStringLiteral("elsewhere"));
        m_window = new FullSearchWindow(
            m_dir.path(), nullptr, [this](const QString& path) { m_taken.append(path); },
            [](const FullSearchWindow::SentResults&) {}, m_defaults);
        SearchResultActions::Desktop desktop;
        desktop.open = [this](const QString& path) { m_calls.append(QStringLiteral("open ") + path); };
        // A coroutine that takes its path by value, so the text lives in the coroutine's own frame
        // and does not depend on the caller's string.
        desktop.openWith = [this](QWidget*, QString path) -> QCoro::Task<bool> {
            m_calls.append(QStringLiteral("openWith ") + path);
            co_return false;
        };
        desktop.chooseApplication = [this](QWidget*, QString name) -> QCoro::Task<std::optional<QString>> {
            m_calls.append(QStringLiteral("choose ") + name);
            // An empty m_application plays a chooser the user cancelled; a test sets it to play a
            // choice.
            co_return m_application;
        };
        desktop.reveal = [this](const QString& path) { m_calls.append(QStringLiteral("reveal ") + path); };
        // As with the application, an empty m_folder means the chooser was cancelled.
        desktop.chooseFolder
            = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return m_folder; };
        // Title and details become one entry, "title: details", which the failure tests match by
        // its beginning.
        desktop.warn = [this](QWidget*, const QString& message, const QString& details) {
            m_calls.append(message + QStringLiteral(": ") + details);
        };
        desktop.showInfo = [this](QWidget*, const FileItem& item) {
            m_calls.append(QStringLiteral("info ") + item.path());
        };
        actions().setDesktop(desktop);
    }
    ~SearchResultActionsTest() override { delete m_window.data(); }

    // Looked up through m_window at each call, so a test that replaces the window gets the actions
    // of the new one. A new window does not have the logging desktop set in the constructor.
    SearchResultActions& actions() { return m_window->resultActions(); }

    // Returns once the engine is idle and the table has been refreshed, so rows and results can be
    // read at once.
    void searchFor(const QString& query)
    {
        m_window->searchField()->setText(query);
        m_window->doSearch();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window->searchEngine().isSearching(); }, 30000));
        m_window->updateUI();
    }

    // The index in the engine's results serves as the table row. An unknown name gives -1, which
    // prepare() takes as "no right-clicked row", so a test that needs the row checks for it first.
    int rowOf(const QString& name) const
    {
        const std::vector<SearchResult>& results = m_window->searchEngine().results();
        for (std::size_t i = 0; i < results.size(); ++i)
            if (results[i].item().name() == name)
                return int(i);
        return -1;
    }

    // Labels of the enabled items in menu order, as the last prepare() left them.
    QStringList enabledItems() const
    {
        QStringList enabled;
        for (QAction* action : m_window->resultActions().menu()->actions())
            if (!action->isSeparator() && action->isEnabled())
                enabled.append(action->text());
        return enabled;
    }

    // Declared before m_defaults, whose path is made from it.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    QPointer<FullSearchWindow> m_window;
    // Paths the window handed back to its opener, from a chosen hit or from Go to Folder.
    QStringList m_taken;
    QStringList m_calls;
    std::optional<QString> m_folder;
    std::optional<QString> m_application;
};

// Hits that are no files of this computer, with an opener for their copies.
class SearchHitCopyTest : public SearchResultActionsTest
{
protected:
    SearchHitCopyTest() { actions().setCopyOpener(&m_opener); }

    // Writes the zip members (a name ending in "/" is a folder) at name in the searched folder.
    QString zip(const QString& name, const QStringList& members)
    {
        const QString archive = m_dir(name);
        // With "-c", sys.argv[0] is the option itself, so argv[1] is the archive and the members
        // start at argv[2]. Each file member holds "bytes of " and its own full name, which lets a
        // test tell from the content which member was copied.
        QStringList arguments{
            QStringLiteral("-c"),
            QStringLiteral(
                "import zipfile,sys\n"
                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                "    for m in sys.argv[2:]: z.writestr(m, '' if m.endswith('/') else 'bytes of ' + m)"),
            archive};
        EXPECT_EQ(QProcess::execute(QStringLiteral("python3"), arguments + members), 0);
        return archive;
    }
    // Waits for at least count openings and returns a snapshot of the list. After a timeout the
    // list may be shorter, so callers assert its size before they index it.
    QList<test::RecordingDesktopOpener::Call> waitForOpenings(qsizetype count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_opened.calls().size() >= count; }, 30000));
        return m_opened.calls();
    }
    // A file that cannot be opened gives an empty array, which fails a comparison with the
    // expected bytes.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The copies go to a folder apart from the searched m_dir, so they cannot turn up as hits.
    test::TempDir m_root;
    test::RecordingDesktopOpener m_opened;
    test::ScriptedPrompter m_prompter;
    // Holds pointers to the prompter and opener above, and m_opener below takes its address, so
    // the order of these members matters.
    WindowContext m_context{
        .prompter = &m_prompter, .desktop = &m_opened, .tempRoot = [this] { return m_root.path(); }};
    FileOpener m_opener{{&m_context}};
};

TEST_F(SearchResultActionsTest, OffersTheResultsMenuInOrderWithItsKeys)
{
    QMenu* menu = actions().menu();
    EXPECT_EQ(menu->title(), QStringLiteral("Results"));
    QStringList texts;
    // Separators are written as "-", so the comparison covers the grouping as well as the order.
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts,
              (QStringList{"Open", "Open With...", "-", "Go to Folder", "Show in File Manager", "-", "Copy",
                           "Move To...", "-", "Move to Trash", "-", "Copy Path", "Get Info"}));
    EXPECT_EQ(actions().action(QStringLiteral("Copy"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(actions().action(QStringLiteral("Get Info"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    // With this policy the table emits a signal on a right click instead of showing a menu by
    // itself.
    EXPECT_EQ(m_window->resultsTable()->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(SearchResultActionsTest, WorksOnTheRightClickedRowOverTheSelectedOne)
{
    searchFor(QStringLiteral("report"));
    const int plain = rowOf(QStringLiteral("report.txt"));
    const int other = rowOf(QStringLiteral("report-2.md"));
    ASSERT_GE(plain, 0);
    ASSERT_GE(other, 0);
    // The selected row and the row given to prepare() differ on purpose: every action below has to
    // pick the second.
    m_window->resultsTable()->setCurrentCell(plain, 1);
    actions().prepare(other);
    const QString otherPath = m_dir(QStringLiteral("sub/report-2.md"));
    actions().copyPath();
    EXPECT_EQ(QApplication::clipboard()->text(), otherPath);
    actions().openSelected();
    actions().revealSelected();
    actions().getInfo();
    actions().openWithSelected();
    EXPECT_EQ(m_calls,
              (QStringList{"open " + otherPath, "reveal " + otherPath, "info " + otherPath,
                           "openWith " + otherPath}));
    // Without a right-clicked row the selected one is used.
    actions().prepare(-1);
    actions().copyPath();
    EXPECT_EQ(QApplication::clipboard()->text(), m_dir(QStringLiteral("report.txt")));
}

TEST_F(SearchResultActionsTest, NoRowMeansEveryItemIsOffAndDoesNothing)
{
    searchFor(QStringLiteral("report"));
    // Clears the current cell, so that neither a selection nor a right click names a row.
    m_window->resultsTable()->setCurrentCell(-1, -1);
    actions().prepare(-1);
    EXPECT_TRUE(enabledItems().isEmpty());
    // Called directly, past the disabled menu items: the methods themselves have to do nothing
    // without a row.
    actions().openSelected();
    actions().goToFolder();
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_TRUE(m_taken.isEmpty());
}

TEST_F(SearchResultActionsTest, CopyPutsTheFileUrlOnTheClipboard)
{
    // The name has a space and a percent sign, both of which have to be escaped in a URL.
    m_dir.file(QStringLiteral("report 100%.txt"), "z");
    searchFor(QStringLiteral("100"));
    actions().prepare(0);
    actions().copySelected();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // A URI list ends its lines with a line break; trimming leaves just the URL.
    EXPECT_EQ(data->data(ClipboardCodec::uriListType).trimmed(),
              ClipboardCodec::fileUrl(m_dir(QStringLiteral("report 100%.txt"))));
}

TEST_F(SearchResultActionsTest, GoToFolderTakesBackTheFolderHoldingTheHitAndCloses)
{
    // Shown first, so that being invisible at the end proves that the action closed it.
    m_window->show();
    searchFor(QStringLiteral("report-2"));
    actions().prepare(0);
    actions().goToFolder();
    EXPECT_EQ(m_taken, QStringList{m_dir(QStringLiteral("sub"))});
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(SearchResultActionsTest, MoveToTrashRemovesTheFileAndItsRow)
{
    searchFor(QStringLiteral("report"));
    const int row = rowOf(QStringLiteral("report.txt"));
    actions().prepare(row);
    actions().trashSelected();
    // The file goes to the trash asynchronously; the hit leaves the results only afterwards.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->searchEngine().results().size() == 1; }, 10000));
    EXPECT_FALSE(QFile::exists(m_dir(QStringLiteral("report.txt"))));
    EXPECT_EQ(m_window->resultsTable()->rowCount(), 1);
    EXPECT_EQ(m_window->searchEngine().results()[0].item().name(), QStringLiteral("report-2.md"));
    // An empty log also means that no warning was given.
    EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(SearchResultActionsTest, AFailedTrashSaysSoAndKeepsTheRow)
{
    searchFor(QStringLiteral("report"));
    // The file is deleted after the search, so its hit is still listed but there is nothing left
    // to move to the trash.
    ASSERT_TRUE(QFile::remove(m_dir(QStringLiteral("report.txt"))));
    actions().prepare(rowOf(QStringLiteral("report.txt")));
    actions().trashSelected();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_calls.isEmpty(); }, 10000));
    EXPECT_TRUE(m_calls[0].startsWith(QStringLiteral("Trash Failed: ")));
    EXPECT_EQ(m_window->searchEngine().results().size(), 2u);
}

TEST_F(SearchResultActionsTest, MoveToHandsTheHitToTheBatchAndDropsItsRowOnlyWhenItMoved)
{
    searchFor(QStringLiteral("report"));
    const int row = rowOf(QStringLiteral("report.txt"));
    actions().prepare(row);
    EXPECT_FALSE(actions().action(QStringLiteral("Move To..."))->isEnabled());  // no batch to move with

    // One pass of moveSelected(): what the chooser answers, whether the batch moves the file, and
    // what is left afterwards. The passes run in order on the same window.
    struct Case
    {
        std::optional<QString> folder;
        bool moves;
        std::size_t rowsAfter;
        // Counted over all passes so far: the cancelled chooser leaves it at 0, the batch that
        // moves nothing makes it 1 and the real move 2.
        int batchRuns;
    };
    const Case cases[] = {
        {std::nullopt, true, 2, 0},  // chooser cancelled
        {m_dir(QStringLiteral("elsewhere")), false, 2, 1},  // the batch moved nothing
        {m_dir(QStringLiteral("elsewhere")), true, 1, 2},  // moved
    };
    int batchRuns = 0;
    bool moves = false;
    QStringList moved;
    // Stands in for the batch. It returns the new paths of what it moved, and an empty list means
    // nothing moved, so the row has to stay.
    actions().setMoveItem([&](FileItem item, QString folder) -> QCoro::Task<QStringList> {
        ++batchRuns;
        if (!moves)
            co_return QStringList();
        const QString target = folder + QLatin1Char('/') + item.name();
        QFile::rename(item.path(), target);
        moved.append(target);
        co_return QStringList{target};
    });
    for (const Case& c : cases) {
        m_folder = c.folder;
        moves = c.moves;
        // The row is looked up by name in each pass; the first two passes leave it in place for
        // the next.
        actions().prepare(rowOf(QStringLiteral("report.txt")));
        EXPECT_TRUE(actions().action(QStringLiteral("Move To..."))->isEnabled());
        actions().moveSelected();
        ASSERT_TRUE(QTest::qWaitFor([&] { return batchRuns == c.batchRuns; }, 10000));
        EXPECT_EQ(m_window->searchEngine().results().size(), c.rowsAfter);
    }
    EXPECT_EQ(moved, QStringList{m_dir(QStringLiteral("elsewhere/report.txt"))});
    // Only the hit that really moved has lost its row.
    EXPECT_EQ(rowOf(QStringLiteral("report.txt")), -1);
}

TEST_F(SearchResultActionsTest, AnArchiveHitOffersOnlyWhatCannotTouchALocalFile)
{
    const QString archive = m_dir(QStringLiteral("docs.zip"));
    // An entry inside a zip has no path of its own on disk, so whatever needs a local file has to
    // stay off for it.
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import zipfile,sys\n"
                                                "with zipfile.ZipFile(sys.argv[1], 'w') as z: "
                                                "z.writestr('src/notes-unique.c', 'x')"),
                                 archive}),
              0);
    m_window->searchArchivesBox()->setChecked(true);
    searchFor(QStringLiteral("notes-unique"));
    const int row = rowOf(QStringLiteral("notes-unique.c"));
    ASSERT_GE(row, 0);
    actions().prepare(row);
    // No copy opener is set in this fixture, so Open and Open With... are off as well.
    EXPECT_EQ(enabledItems(), (QStringList{"Go to Folder", "Copy Path"}));
    actions().openSelected();
    actions().trashSelected();
    actions().getInfo();
    EXPECT_TRUE(m_calls.isEmpty());
    // Trashing an entry must not fall back to the archive that holds it.
    EXPECT_TRUE(QFile::exists(archive));
    actions().goToFolder();
    // Without a handler for archive entries, the window hands back the archive's own path.
    EXPECT_EQ(m_taken, QStringList{archive});
}

TEST_F(SearchResultActionsTest, ControlCAndControlIActOnTheSelectedHit)
{
    m_window->show();
    searchFor(QStringLiteral("report-2"));
    m_window->resultsTable()->setCurrentCell(0, 1);
    // The keys go to the table, where a user would press them after picking a hit.
    m_window->resultsTable()->setFocus();
    QTest::keyClick(m_window->resultsTable(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // An item view copies the text of its current cell on Ctrl+C by itself, so the URI list shows
    // that the action got the key.
    EXPECT_EQ(data->data(ClipboardCodec::uriListType).trimmed(),
              ClipboardCodec::fileUrl(m_dir(QStringLiteral("sub/report-2.md"))));
    QTest::keyClick(m_window->resultsTable(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(m_calls, QStringList{"info " + m_dir(QStringLiteral("sub/report-2.md"))});
}

TEST_F(SearchResultActionsTest, AServerHitIsNeverTakenForTheLocalFileOfTheSamePath)
{
    // A LocalProvider rooted at "/" plays the server, so each of its paths also names a real file
    // here. The window must still treat the hits as remote because it was given a provider.
    FullSearchWindow remote(
        m_dir.path(), std::make_shared<LocalProvider>(QStringLiteral("/")),
        [this](const QString& path) { m_taken.append(path); }, [](const FullSearchWindow::SentResults&) {},
        m_defaults);
    remote.searchField()->setText(QStringLiteral("report-2"));
    remote.doSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !remote.searchEngine().isSearching(); }, 30000));
    remote.updateUI();
    ASSERT_EQ(remote.searchEngine().results().size(), 1u);
    // With a batch set, Move To... can only be off because the hit is on a server.
    remote.resultActions().setMoveItem([](FileItem, QString) -> QCoro::Task<QStringList> { co_return {}; });
    remote.resultActions().prepare(0);
    QStringList enabled;
    for (QAction* action : remote.resultActions().menu()->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabled.append(action->text());
    EXPECT_EQ(enabled, (QStringList{"Go to Folder", "Copy Path"}));
    remote.resultActions().trashSelected();
    // The local file of the same path has to survive the call.
    EXPECT_TRUE(QFile::exists(m_dir(QStringLiteral("sub/report-2.md"))));
    remote.resultActions().copyPath();
    EXPECT_EQ(QApplication::clipboard()->text(), m_dir(QStringLiteral("sub/report-2.md")));
}

TEST_F(SearchHitCopyTest, AnArchivesEntryOpensAsAPrivateCopyOfItsMember)
{
    // The second member is a folder entry whose name matches the query too, so both a file and a
    // folder are among the hits.
    zip(QStringLiteral("docs.zip"), {"src/notes-unique.c", "notes-unique-folder/"});
    m_window->searchArchivesBox()->setChecked(true);
    searchFor(QStringLiteral("notes-unique"));
    const int row = rowOf(QStringLiteral("notes-unique.c"));
    ASSERT_GE(row, 0);
    actions().prepare(row);
    // The copy opener adds Open and Open With... to the two items an archive hit has without one.
    EXPECT_EQ(enabledItems(), (QStringList{"Open", "Open With...", "Go to Folder", "Copy Path"}));

    actions().openSelected();
    // The member is first copied out of the archive, so the opening arrives later.
    waitForOpenings(1);
    m_application = QStringLiteral("org.example.Editor.desktop");
    actions().prepare(row);
    actions().openWithSelected();
    const QList<test::RecordingDesktopOpener::Call> calls = waitForOpenings(2);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].what, QStringLiteral("default"));
    EXPECT_EQ(calls[1].what, QStringLiteral("app:org.example.Editor.desktop"));
    // Both openings get a file below the private root that keeps the member's own name; the
    // content proves it came from src/ in the archive.
    for (const auto& call : calls) {
        EXPECT_TRUE(call.path.startsWith(m_root(QStringLiteral("Quillmast-Open/"))))
            << call.path.toStdString();
        EXPECT_TRUE(call.path.endsWith(QStringLiteral("/notes-unique.c")));
        EXPECT_EQ(contentOf(call.path), QByteArray("bytes of src/notes-unique.c"));
    }
    // Only the chooser was asked: the desktop functions for opening local files were not used.
    EXPECT_EQ(m_calls, QStringList{"choose notes-unique.c"});

    // A cancelled chooser opens nothing; a folder of the archive has nothing to open.
    m_application.reset();
    actions().openWithSelected();
    actions().prepare(rowOf(QStringLiteral("notes-unique-folder")));
    EXPECT_EQ(enabledItems(), (QStringList{"Go to Folder", "Copy Path"}));
    actions().openSelected();
    EXPECT_EQ(m_opened.calls().size(), 2);
}

TEST_F(SearchHitCopyTest, AnArchiveGoneSinceTheSearchSaysItsEntryCannotBeRead)
{
    const QString archive = zip(QStringLiteral("docs.zip"), {"src/notes-unique.c"});
    m_window->searchArchivesBox()->setChecked(true);
    searchFor(QStringLiteral("notes-unique"));
    // The hit stays listed after its archive is gone, so the failure comes only when the entry is
    // read.
    ASSERT_TRUE(QFile::remove(archive));
    actions().prepare(rowOf(QStringLiteral("notes-unique.c")));

    actions().openSelected();

    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_calls.isEmpty(); }, 30000));
    EXPECT_TRUE(
        m_calls[0].startsWith(QStringLiteral("Couldn't Open File: Failed to read 'notes-unique.c': ")))
        << m_calls[0].toStdString();
    EXPECT_TRUE(m_opened.calls().isEmpty());
}

TEST_F(SearchResultActionsTest, AnArchivesEntryTakesThePaneIntoTheArchive)
{
    const QString archive = m_dir(QStringLiteral("docs.zip"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import zipfile,sys\n"
                                                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                "    z.writestr('src/deep-unique.c', 'x')\n"
                                                "    z.writestr('top-unique.txt', 'y')"),
                                 archive}),
              0);
    // Each entry is logged as "archive|path inside it", so one string shows both arguments of the
    // handler.
    QStringList entries;
    struct Case
    {
        const char* query;
        bool goToFolder;
        QStringList entries;
        QStringList taken;
    };
    // Going to the folder of /src/deep-unique.c gives /src inside the archive. The parent of
    // /top-unique.txt is the archive's root, so the plain path callback gets the archive itself
    // and the entry handler is not called.
    const Case cases[] = {
        {"deep-unique", true, {archive + "|/src"}, {}},  // the folder's parent, inside the archive
        {"deep-unique", false, {archive + "|/src/deep-unique.c"}, {}},  // taking the hit
        {"top-unique", true, {}, {archive}},  // the archive's own folder
        {"top-unique", false, {archive + "|/top-unique.txt"}, {}},
    };
    for (const Case& c : cases) {
        entries.clear();
        m_taken.clear();
        // Each closes its window for good.
        delete m_window.data();
        m_window = new FullSearchWindow(
            m_dir.path(), nullptr, [this](const QString& path) { m_taken.append(path); },
            [](const FullSearchWindow::SentResults&) {}, m_defaults);
        // The handler belongs to the window, so each new window needs it set again.
        m_window->setOnArchiveEntrySelected([&](const QString& archivePath, const QString& entryPath) {
            entries.append(archivePath + QLatin1Char('|') + entryPath);
        });
        m_window->searchArchivesBox()->setChecked(true);
        m_window->show();
        searchFor(QString::fromUtf8(c.query));
        ASSERT_EQ(m_window->searchEngine().results().size(), 1u) << c.query;
        m_window->resultsTable()->setCurrentCell(0, 1);
        // No right-clicked row, so Go to Folder works on the selected cell, as doSelectResult()
        // does.
        actions().prepare(-1);
        if (c.goToFolder)
            actions().goToFolder();
        else
            m_window->doSelectResult();
        EXPECT_EQ(entries, c.entries) << c.query;
        EXPECT_EQ(m_taken, c.taken) << c.query;
        EXPECT_FALSE(m_window->isVisible());
    }
}

// A window searching the private sshd as qmpass. The server runs on this
// machine, so its paths name local files too: only a copy may be opened.
class SFTPServerSearchHitTest : public SearchHitCopyTest
{
protected:
    void SetUp() override
    {
        if (!m_account.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_account.failure());
        // The file is written before the account is handed over, so the search finds it in place.
        m_account.write(QStringLiteral("server-unique.txt"), "bytes on the server");
        m_account.handOver();
    }

    test::PeerAccount m_account{QStringLiteral("qmpass"),
                                test::currentTestFolderName(QStringLiteral("search-hit-"))};
};

TEST_F(SFTPServerSearchHitTest, AServersFileOpensAsAPrivateCopyReadThroughTheServer)
{
    // The provider belongs to m_account, so the shared pointer gets a deleter that does nothing;
    // the account outlives the window made here.
    const std::shared_ptr<TessalProvider> server(&m_account.provider(), [](TessalProvider*) {});
    auto* remote = new FullSearchWindow(
        m_account.folder(), server, [](const QString&) {}, [](const FullSearchWindow::SentResults&) {},
        m_defaults);
    // Deletes the window when the test ends, also when an assertion returns early.
    const std::unique_ptr<FullSearchWindow> owner(remote);
    remote->resultActions().setCopyOpener(&m_opener);
    remote->searchField()->setText(QStringLiteral("server-unique"));
    remote->doSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !remote->searchEngine().isSearching(); }, 60000));
    remote->updateUI();
    const std::vector<SearchResult>& results = remote->searchEngine().results();
    ASSERT_EQ(results.size(), 1u);
    // The hit carries the server's path, which on this machine is a local path as well.
    ASSERT_EQ(results[0].item().path(), m_account.path(QStringLiteral("server-unique.txt")));

    remote->resultActions().prepare(0);
    QStringList enabled;
    for (QAction* action : remote->resultActions().menu()->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabled.append(action->text());
    EXPECT_EQ(enabled, (QStringList{"Open", "Open With...", "Go to Folder", "Copy Path"}));
    remote->resultActions().openSelected();
    const QList<test::RecordingDesktopOpener::Call> calls = waitForOpenings(1);
    ASSERT_EQ(calls.size(), 1);
    // Opening the server's path directly would work here and hide a mistake, so the test demands a
    // different path with the same bytes.
    EXPECT_NE(calls[0].path, m_account.path(QStringLiteral("server-unique.txt")));
    EXPECT_TRUE(calls[0].path.startsWith(m_root(QStringLiteral("Quillmast-Open/"))))
        << calls[0].path.toStdString();
    EXPECT_TRUE(calls[0].path.endsWith(QStringLiteral("/server-unique.txt")));
    EXPECT_EQ(contentOf(calls[0].path), QByteArray("bytes on the server"));
}

}  // namespace
