/*
 * Drives a shown main window through the system clipboard, a drag and the drop stack, then checks
 * which files are on disk. The fixture creates its files before the window and hands it a scripted
 * prompter and its own stack, so folder questions are answered by the test. A test puts the cursor
 * on a row, sends a key or runs a command, then polls with qWaitFor, because the copy finishes
 * later in the event loop. The clipboard belongs to the whole process, so the fixture clears it
 * before and after.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/dropstack/DropstackManager.h"
#include "Quillmast/ui/dropstack/DropstackPanel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

namespace {

// lstat does not follow links, so a dangling symbolic link still counts as present. Any failure of
// the call reads as absent.
bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

// A shown main window on a private home holding "alpha.txt", "beta.txt" and
// the folder "docs", with a scripted prompter and a drop stack of its own.
class ClipboardWindowTest : public test::PaneFixture
{
protected:
    ClipboardWindowTest()
    {
        QDir(m_home.path()).mkpath("docs");
        for (const char* name : {"alpha.txt", "beta.txt"}) {
            // The QFile closes at the end of its loop pass, so the text is on disk before the
            // window is built.
            QFile file(home(name));
            file.open(QIODevice::WriteOnly);
            file.write("text");
        }
        QGuiApplication::clipboard()->clear();
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        // The services have to be complete here, because the window receives them in its
        // constructor.
        services.context.prompter = &m_prompter;
        services.dropstack = &m_stack;
        m_window = std::make_unique<MainWindow>(services);
        showListed(*m_window);
    }
    ~ClipboardWindowTest() override { QGuiApplication::clipboard()->clear(); }

    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    DualPaneViewController& body() const { return m_window->dualPaneController(); }
    PaneManager& left() const { return body().leftPaneManager(); }
    PaneManager& right() const { return body().rightPaneManager(); }
    FileTableView* list(PaneSide side) const
    {
        return (side == PaneSide::left ? body().leftPaneController() : body().rightPaneController())
            .tableView();
    }
    // Sets the active side as well as the focus, so that the pane the window treats as active is
    // also the one that gets the key.
    void press(PaneSide side, Qt::Key key)
    {
        body().controller().setActivePaneSide(side);
        list(side)->setFocus();
        QTest::keyClick(list(side), key, Qt::ControlModifier);
    }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    DropstackManager m_stack{m_center};
    // Declared last and so destroyed first, while the prompter and stack it was given pointers to
    // still exist.
    std::unique_ptr<MainWindow> m_window;
};

struct KeysCase
{
    const char* name;
    Qt::Key key;
    // Whether the original is still in the home after the paste: true for Ctrl+C, false for
    // Ctrl+X.
    bool sourceStays;
};

class ClipboardKeysTest : public ClipboardWindowTest, public ::testing::WithParamInterface<KeysCase>
{
};

TEST_P(ClipboardKeysTest, AKeyInOnePaneAndCtrlVInTheOtherBringsTheFile)
{
    // Blocks until the right pane is in "docs", so the later paste has a settled target.
    QCoro::waitFor(right().navigate(home("docs")));
    left().setCursorIndex(rowOf(left(), "alpha.txt"));
    press(PaneSide::left, GetParam().key);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(ClipboardCodec::uriListType));
    EXPECT_EQ(data->urls().value(0).toLocalFile(), home("alpha.txt"));

    press(PaneSide::right, Qt::Key_V);
    // Waits for the row in the pane, not just for the file. By then a cut must also have removed
    // the original.
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(right(), "alpha.txt") >= 0; }));
    EXPECT_TRUE(exists(home("docs/alpha.txt")));
    EXPECT_EQ(exists(home("alpha.txt")), GetParam().sourceStays);
}

INSTANTIATE_TEST_SUITE_P(Keys, ClipboardKeysTest,
                         ::testing::Values(KeysCase{"CtrlC", Qt::Key_C, true},
                                           KeysCase{"CtrlX", Qt::Key_X, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipboardWindowTest, ADragFromThePaneCarriesFileUrls)
{
    left().setCursorIndex(rowOf(left(), "beta.txt"));
    // The caller owns the returned data, hence the unique_ptr.
    const std::unique_ptr<QMimeData> data(list(PaneSide::left)->dragData());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls().value(0).toLocalFile(), home("beta.txt"));
    // Five bytes cover the word "copy" and its line feed.
    EXPECT_EQ(data->data(ClipboardCodec::gnomeCopiedFilesType).left(5), QByteArray("copy\n"));
}

TEST_F(ClipboardWindowTest, TheDropstackPanelCollectsAndCopiesToTheChosenFolder)
{
    CommandRegistry& commands = m_window->commands();
    ASSERT_TRUE(commands.run(CommandId::toggleDropstack));
    DropstackPanel& panel = m_window->dropstackPanel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Dropstack"));
    EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("0 items"));

    body().controller().setActivePaneSide(PaneSide::left);
    left().setCursorIndex(rowOf(left(), "alpha.txt"));
    ASSERT_TRUE(commands.run(CommandId::addToDropstack));
    EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("1 item"));
    EXPECT_EQ(panel.list()->count(), 1);

    // The answer is queued before the click that asks for a folder.
    m_prompter.expectFolder(home("docs"));
    panel.copyButton()->click();
    // The stack empties itself once its items are copied, which serves as the signal that the work
    // is done.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_stack.count() == 0; }));
    EXPECT_TRUE(exists(home("docs/alpha.txt")));
    EXPECT_EQ(m_prompter.folderRequests().first().title, QStringLiteral("Choose destination for 1 item(s)"));
    EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("0 items"));

    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
}

}  // namespace
