// Full Search's hits sent to the other pane (Ctrl+Return) are acted on
// where they were found: on the file system searched, never on a file of
// this computer that merely has a hit's path.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/search/SearchEngine.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/search/FullSearchManager.h"
#include "Quillmast/ui/search/FullSearchWindow.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/viewer/FileViewerManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Says yes to every question, skips what fails instead of retrying it,
// and keeps what was asked.
class ConfirmingPrompter : public UserPrompter
{
public:
    QCoro::Task<AlertAnswer> ask(Alert alert) override
    {
        m_titles.append(alert.title);
        for (int index = 0; index < alert.buttons.size(); ++index) {
            if (alert.buttons[index].title == QLatin1String("Skip"))
                co_return AlertAnswer::button(index);
        }
        co_return AlertAnswer::button(0);
    }
    QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest) override { co_return std::nullopt; }
    const QStringList& titles() const { return m_titles; }

private:
    QStringList m_titles;
};

// A shown main window on a private home whose questions are all confirmed.
class SentResultsTest : public test::PaneFixture
{
protected:
    SentResultsTest()
    {
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.context.prompter = &m_prompter;
        services.undo = &m_undo;
        m_window = std::make_unique<MainWindow>(services);
        showListed(*m_window);
    }
    ~SentResultsTest() override
    {
        if (FileViewerWindow* viewer = FileViewerManager::shared().window())
            viewer->close();
    }

    DualPaneViewController& body() const { return m_window->dualPaneController(); }
    PaneManager& left() const { return body().leftPaneManager(); }
    PaneManager& right() const { return body().rightPaneManager(); }
    FileTableView* rightList() const { return body().rightPaneController().tableView(); }

    // Searches the active (left) pane's folder for query and sends every hit
    // to the right pane with Ctrl+Return.
    void sendHitsOf(const QString& query, bool inArchives = false)
    {
        m_window->commands().run(CommandId::fullSearch);
        QPointer<FullSearchWindow> search = FullSearchManager::searchPanel();
        ASSERT_TRUE(search);
        search->searchArchivesBox()->setChecked(inArchives);
        search->searchField()->setText(query);
        search->doSearch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !search->searchEngine().isSearching(); }, 60000));
        search->updateUI();
        ASSERT_FALSE(search->searchEngine().results().empty());
        QTest::keyClick(search->resultsTable(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return right().isVirtualView(); }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !search; }));
        body().controller().activatePane(PaneSide::right);
        rightList()->setFocus();
    }

    // Presses key on the right list with the cursor on the row named name,
    // and waits until its question was asked and its work has ended.
    void pressOn(const QString& name, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const int row = rowOf(right(), name);
        ASSERT_GE(row, 0) << name.toStdString();
        right().setCursorIndex(row);
        const qsizetype asked = m_prompter.titles().size();
        QTest::keyClick(rightList(), key, modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_prompter.titles().size() > asked; }, 30000))
            << "no question for key " << key;
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_activities.hasActiveOperations(); }, 30000));
    }

    // F3 shows name's own bytes, read through the pane's provider, not the file at other.
    void expectViewerShows(const QString& name, const QByteArray& content, const QString& other)
    {
        const int row = rowOf(right(), name);
        ASSERT_GE(row, 0);
        right().setCursorIndex(row);
        // The viewer window is shared: a path it kept from an earlier view is
        // not this one's.
        const FileViewerWindow* before = FileViewerManager::shared().window();
        const QString previous = before ? before->filePath() : QString();
        QTest::keyClick(rightList(), Qt::Key_F3);
        ASSERT_TRUE(QTest::qWaitFor(
            [&previous] {
                FileViewerWindow* viewer = FileViewerManager::shared().window();
                return viewer && !viewer->filePath().isEmpty() && viewer->filePath() != previous;
            },
            30000));
        const QString shown = FileViewerManager::shared().window()->filePath();
        EXPECT_NE(shown, other);
        EXPECT_EQ(contentOf(shown), content);
    }

    // F5 of name in the right pane into an empty folder of this computer
    // that the left pane then shows, then F8 until gone() holds or the
    // deletion failed, then, while it is not gone, Shift+Delete likewise;
    // each confirmed. The copy's bytes.
    QByteArray copyTrashAndDelete(const QString& name, const std::function<bool()>& gone)
    {
        const QString destination = m_copies.path();
        QCoro::waitFor(left().switchProvider(std::make_shared<LocalProvider>(QStringLiteral("/")),
                                             destination, std::nullopt, true));
        body().controller().activatePane(PaneSide::right);
        rightList()->setFocus();
        pressOn(name, Qt::Key_F5);
        const QString copy = m_copies(name);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(copy); }, 30000));
        pressOn(name, Qt::Key_F8);
        EXPECT_TRUE(QTest::qWaitFor([&] { return gone() || failures() == 1; }, 30000));
        if (!gone()) {
            pressOn(name, Qt::Key_Delete, Qt::ShiftModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return gone() || failures() == 2; }, 30000));
        }
        return contentOf(copy);
    }

    qsizetype failures() const { return m_prompter.titles().count(QStringLiteral("Delete Failed")); }

    test::ScopedHome m_home;
    test::TempDir m_files;
    test::TempDir m_copies;
    ActivityManager m_activities{m_clock};
    FileOperationUndoManager m_undo{m_clock};
    ConfirmingPrompter m_prompter;
    std::unique_ptr<MainWindow> m_window;
};

// An archive whose member is named like the decoy's path less its "/".
TEST_F(SentResultsTest, HitsOfAnArchivePaneAreActedOnInsideTheArchive)
{
    const QString decoy = m_files.file(QStringLiteral("decoy-hit.txt"), "the decoy");
    const QString tar = m_files(QStringLiteral("member.tar"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import io,sys,tarfile\n"
                                                "with tarfile.open(sys.argv[1], 'w') as t:\n"
                                                "    data = b'the member'\n"
                                                "    info = tarfile.TarInfo(sys.argv[2].lstrip('/'))\n"
                                                "    info.size = len(data)\n"
                                                "    t.addfile(info, io.BytesIO(data))"),
                                 tar, decoy}),
              0);
    auto archive = std::make_shared<TarArchiveProvider>(tar);
    archive->connect();
    QCoro::waitFor(left().switchProvider(archive, QStringLiteral("/"), std::nullopt, true));

    sendHitsOf(QStringLiteral("decoy-hit"));
    EXPECT_EQ(right().provider(), archive);
    EXPECT_EQ(test::names(right().listedItems()), QStringList{QStringLiteral("decoy-hit.txt")});
    EXPECT_EQ(right().listedItems()[0].path(), decoy) << "the member's path in the archive";

    expectViewerShows(QStringLiteral("decoy-hit.txt"), "the member", decoy);
    EXPECT_EQ(copyTrashAndDelete(QStringLiteral("decoy-hit.txt"), [] { return false; }),
              QByteArray("the member"));
    EXPECT_EQ(failures(), 2) << "an archive's member cannot be deleted";
    EXPECT_EQ(contentOf(decoy), QByteArray("the decoy"));
}

// A local search's hits inside a zip go to the pane as the zip itself.
TEST_F(SentResultsTest, HitsInsideAZipOfALocalSearchGoAsTheZipFile)
{
    const QString zip = m_files(QStringLiteral("bundle.zip"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys,zipfile\n"
                                                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                "    z.writestr('docs/zipped-hit.txt', 'one')\n"
                                                "    z.writestr('zipped-hit-2.txt', 'two')"),
                                 zip}),
              0);
    const QString plain = m_files.file(QStringLiteral("plain-zipped-hit.txt"), "plain");
    QCoro::waitFor(left().navigate(m_files.path()));

    sendHitsOf(QStringLiteral("zipped-hit"), true);
    EXPECT_TRUE(right().isLocalProvider());
    QStringList paths;
    for (const FileItem& item : right().listedItems())
        paths.append(item.path());
    paths.sort();
    EXPECT_EQ(paths,
              (QStringList{m_files(QStringLiteral("bundle.zip")),
                           m_files(QStringLiteral("plain-zipped-hit.txt"))}));

    expectViewerShows(QStringLiteral("plain-zipped-hit.txt"), "plain", zip);
    const QByteArray zipped = contentOf(zip);
    EXPECT_EQ(copyTrashAndDelete(QStringLiteral("bundle.zip"), [&] { return !QFile::exists(zip); }), zipped);
    EXPECT_FALSE(QFile::exists(zip)) << "the zip itself was trashed";
    EXPECT_TRUE(QFile::exists(m_home.path() + QStringLiteral("/.local/share/Trash/files/bundle.zip")));
    EXPECT_EQ(contentOf(plain), QByteArray("plain"));
}

// The private sshd as qmpass, whose files this computer reaches by the same
// paths: sent hits are read and changed as the server's user, through the
// server, never as this computer's files.
class SFTPServerSentResultsTest : public SentResultsTest
{
protected:
    void SetUp() override
    {
        if (!m_account.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_account.failure());
        m_account.write(QStringLiteral("served-hit.txt"), "on the server");
        m_account.handOver();
    }
    // The panes hold the account's provider, which goes with it.
    void TearDown() override { m_window.reset(); }

    test::PeerAccount m_account{QStringLiteral("qmpass"),
                                test::currentTestFolderName(QStringLiteral("sent-"))};
};

TEST_F(SFTPServerSentResultsTest, HitsOfAServerPaneAreActedOnThroughTheServer)
{
    const std::shared_ptr<TessalProvider> server(&m_account.provider(), [](TessalProvider*) {});
    QCoro::waitFor(left().switchProvider(server, m_account.folder(), std::nullopt, false));
    const QString hit = m_account.path(QStringLiteral("served-hit.txt"));

    sendHitsOf(QStringLiteral("served-hit"));
    EXPECT_EQ(right().provider(), server);
    ASSERT_EQ(right().listedItems().size(), 1);
    EXPECT_EQ(right().listedItems()[0].path(), hit);

    expectViewerShows(QStringLiteral("served-hit.txt"), "on the server", hit);
    const QString localTrash = m_home.path() + QStringLiteral("/.local/share/Trash/files/served-hit.txt");
    const auto gone = [this] { return !m_account.exists(QStringLiteral("served-hit.txt")); };
    EXPECT_EQ(copyTrashAndDelete(QStringLiteral("served-hit.txt"), gone), QByteArray("on the server"));
    EXPECT_TRUE(gone()) << "deleted through the server";
    EXPECT_FALSE(QFile::exists(localTrash)) << "trashed as a file of this computer";
}

}  // namespace
