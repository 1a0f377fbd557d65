/*
 * Drops files on the panes of a real main window and checks the outcome on disk, in the listings
 * and in the undo stack. A drag's data is taken from the left pane's selection or built by hand as
 * a URI list, then sent to a list's viewport as enter, move and drop events. The drop answers at
 * once with an action, while the transfer runs later, so tests first check the action and then
 * wait for the files. Where a question is expected, a scripted prompter supplies the answer and
 * must be primed before the drop.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/clipboard/PaneDrop.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat looks at the entry itself, so a symbolic link counts even when its target is gone. The
// path is encoded back to its raw bytes, which lets names that are not valid UTF-8 be found. A
// failing call of whatever kind reads as absent.
bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

// Must return void, because the ASSERT macros leave the function with a plain return. An existing
// file is cut to zero length before the four bytes are written.
void writeFile(const QString& path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, "text", 4), 4);
    ::close(fd);
}

// A shown main window on a private home holding "alpha.txt", "beta.txt" and
// the folder "docs"; drops are sent to a pane's list as the window system
// would send them.
class PaneDropWindowTest : public test::PaneFixture
{
protected:
    PaneDropWindowTest()
    {
        // Files and folder are created before the window lists the home, since the tests look up
        // their rows straight away.
        QDir(m_home.path()).mkpath("docs");
        writeFile(home("alpha.txt"));
        writeFile(home("beta.txt"));
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.context.prompter = &m_prompter;
        services.undo = &m_undo;
        m_window = std::make_unique<MainWindow>(services);
        m_window->resize(1000, 600);
        showListed(*m_window);
    }

    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    DualPaneViewController& body() const { return m_window->dualPaneController(); }
    PaneManager& left() const { return body().leftPaneManager(); }
    PaneManager& right() const { return body().rightPaneManager(); }
    FileTableView* list(PaneSide side) const
    {
        return (side == PaneSide::left ? body().leftPaneController() : body().rightPaneController())
            .tableView();
    }
    // What a drag of these rows out of the left pane carries.
    std::unique_ptr<QMimeData> dragFromLeft(const QStringList& names)
    {
        // The drag data is built from the selection, so the rows are selected first. The names
        // must be listed in the left pane at that moment.
        QSet<int> rows;
        for (const QString& name : names)
            rows.insert(rowOf(left(), name));
        left().setSelectedIndices(rows);
        return std::unique_ptr<QMimeData>(list(PaneSide::left)->dragData());
    }
    QPoint pointOnRow(PaneSide side, const PaneManager& pane, const QString& name) const
    {
        // visualRect gives viewport coordinates, which is what the events in drop() need, as they
        // are sent to the viewport.
        FileTableView* view = list(side);
        return view->visualRect(view->model()->index(rowOf(pane, name), 0)).center();
    }
    // Below the last row: the pane's own folder.
    QPoint emptySpace(PaneSide side) const { return QPoint(10, list(side)->viewport()->height() - 4); }
    // Hovers and drops as the window system does; the action the drop was
    // taken with, IgnoreAction when refused.
    Qt::DropAction drop(PaneSide side, QPoint at, const QMimeData& data,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Item views take drag events through their viewport, not through the outer widget.
        QWidget* target = list(side)->viewport();
        // Both actions are offered each time, so the choice between copy and move is made by the
        // receiving side.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(target, &move);
        // The marked row has to be read between the move and the drop, because the drop clears it
        // back to -1.
        m_hoverRow = list(side)->dropRow();
        m_hoverAccepted = move.isAccepted();
        QDropEvent dropping(QPointF(at), offered, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(target, &dropping);
        // An event keeps a drop action even when it was refused, so the action counts only
        // together with acceptance.
        return dropping.isAccepted() ? dropping.dropAction() : Qt::IgnoreAction;
    }

    // The window is declared after the objects it was given pointers or references to, and so is
    // destroyed before them.
    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    FileOperationUndoManager m_undo{m_clock};
    std::unique_ptr<MainWindow> m_window;
    int m_hoverRow = -1;
    bool m_hoverAccepted = false;
};

struct BetweenPanesCase
{
    const char* name;
    Qt::KeyboardModifiers modifiers;
    Qt::DropAction action;
};

class DropBetweenPanesTest : public PaneDropWindowTest, public ::testing::WithParamInterface<BetweenPanesCase>
{
};

TEST_P(DropBetweenPanesTest, MovesByDefaultAndCopiesWithTheCopyKey)
{
    // Waits for the navigation to finish, so that the right pane already stands in "docs" when the
    // drop arrives.
    QCoro::waitFor(right().navigate(home("docs")));
    const std::unique_ptr<QMimeData> data = dragFromLeft({"alpha.txt", "beta.txt"});
    ASSERT_TRUE(data);

    ASSERT_EQ(drop(PaneSide::right, emptySpace(PaneSide::right), *data, GetParam().modifiers),
              GetParam().action);
    // Taken at once; nothing has moved yet and the source pane still lists it.
    EXPECT_TRUE(exists(home("alpha.txt")));
    EXPECT_GE(rowOf(left(), "alpha.txt"), 0);
    // Empty space marks no row: the target is the pane's folder and not an entry in it.
    EXPECT_EQ(m_hoverRow, -1);

    // The right pane lists beta.txt only after the transfer has put it there, so the disk is
    // examined after this wait.
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(right(), "beta.txt") >= 0; }));
    EXPECT_TRUE(exists(home("docs/alpha.txt")));
    EXPECT_TRUE(exists(home("docs/beta.txt")));
    // For a move, alpha.txt must vanish from the home folder and from the left list. For a copy
    // both comparisons expect it to remain.
    const bool moved = GetParam().action == Qt::MoveAction;
    EXPECT_EQ(exists(home("alpha.txt")), !moved);
    // The source pane is listed again once the move has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (rowOf(left(), "alpha.txt") < 0) == moved; }));
    // Two files dropped together make one undo entry, not two.
    EXPECT_EQ(m_undo.undoStack().size(), 1);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Drops, DropBetweenPanesTest,
                         ::testing::Values(BetweenPanesCase{"Plain", Qt::NoModifier, Qt::MoveAction},
                                           BetweenPanesCase{"Alt", Qt::AltModifier, Qt::CopyAction},
                                           BetweenPanesCase{"Ctrl", Qt::ControlModifier, Qt::CopyAction}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaneDropWindowTest, FileUrlsFromAnotherApplicationAreCopiedWhateverTheirNames)
{
    test::TempDir outside;
    // The names cover what a URL has to escape: a space, a percent sign, a hash, a line break and
    // bytes that are not UTF-8.
    const QList<QByteArray> names{"two words.txt", "100%.txt", "#hash.txt", "new\nline.txt",
                                  QByteArray("caf\xE9\xFF.bin")};
    QByteArray uris;
    for (const QByteArray& name : names) {
        const QString path = outside.path() + QLatin1Char('/') + PathCodec::decode(name);
        writeFile(path);
        // A URI list has one URL per line, ended by CR LF. The name with a line break can survive
        // only because its URL is escaped; unescaped, it would split into two entries.
        uris += ClipboardCodec::fileUrl(path) + "\r\n";
    }
    QMimeData data;
    data.setData(ClipboardCodec::uriListType, uris);
    QCoro::waitFor(right().navigate(home("docs")));

    // No modifier is held, yet the result is a copy, whereas the same gesture between panes moves.
    ASSERT_EQ(drop(PaneSide::right, emptySpace(PaneSide::right), data), Qt::CopyAction);
    for (const QByteArray& name : names) {
        const QString arrived = home("docs/") + PathCodec::decode(name);
        EXPECT_TRUE(QTest::qWaitFor([&] { return exists(arrived); })) << name.toStdString();
        // The source must still be there, which is what makes it a copy.
        EXPECT_TRUE(exists(outside.path() + QLatin1Char('/') + PathCodec::decode(name)));
    }
}

TEST_F(PaneDropWindowTest, ADropOnAFolderRowGoesIntoThatFolderAndAFileRowRefuses)
{
    const std::unique_ptr<QMimeData> data = dragFromLeft({"alpha.txt"});
    // The refusal must show while hovering too, so the move event is checked as well as the drop.
    ASSERT_EQ(drop(PaneSide::right, pointOnRow(PaneSide::right, right(), "beta.txt"), *data),
              Qt::IgnoreAction);
    EXPECT_FALSE(m_hoverAccepted);

    ASSERT_EQ(drop(PaneSide::right, pointOnRow(PaneSide::right, right(), "docs"), *data, Qt::AltModifier),
              Qt::CopyAction);
    // The folder's row was marked during the hover, and the mark is gone once the drop is over.
    EXPECT_EQ(m_hoverRow, rowOf(right(), "docs"));
    EXPECT_EQ(list(PaneSide::right)->dropRow(), -1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return exists(home("docs/alpha.txt")); }));
}

TEST_F(PaneDropWindowTest, AFolderNeverGoesIntoItselfOrBelowItself)
{
    // Created before the right pane opens "docs", so that "inner" has a row to drop on.
    QDir(home("docs")).mkpath("inner");
    QCoro::waitFor(right().navigate(home("docs")));
    const std::unique_ptr<QMimeData> data = dragFromLeft({"docs"});

    // Three ways to aim a folder at itself: the pane that stands in it, a folder below it, and its
    // own row in the source pane.
    EXPECT_EQ(drop(PaneSide::right, emptySpace(PaneSide::right), *data), Qt::IgnoreAction);
    EXPECT_EQ(drop(PaneSide::right, pointOnRow(PaneSide::right, right(), "inner"), *data), Qt::IgnoreAction);
    EXPECT_EQ(drop(PaneSide::left, pointOnRow(PaneSide::left, left(), "docs"), *data), Qt::IgnoreAction);
    // Gives queued work a turn, so that a transfer started in spite of the refusal could show up
    // in the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(exists(home("docs/inner")));
    EXPECT_FALSE(exists(home("docs/docs")));
    EXPECT_FALSE(exists(home("docs/inner/docs")));
}

struct QuestionCase
{
    const char* name;
    // Index of the button to press, in the order the alert shows them: 0 is Move, 1 is Cancel.
    int answer;
    bool transfers;
};

class DropQuestionTest : public PaneDropWindowTest, public ::testing::WithParamInterface<QuestionCase>
{
};

TEST_P(DropQuestionTest, AsksFirstWhenTheUserWantsIt)
{
    // The setting is turned on before the drop; the drops in the tests above run without it and
    // ask nothing.
    m_defaults.set(PaneDrop::confirmSettingKey, true);
    QCoro::waitFor(right().navigate(home("docs")));
    const std::unique_ptr<QMimeData> data = dragFromLeft({"alpha.txt"});
    // The script must be ready before the drop. The question counts the items and names the target
    // by its last component, while the full path goes into the informative text.
    m_prompter.expect(QStringLiteral("Move 1 item to \u201Cdocs\u201D?"),
                      AlertAnswer::button(GetParam().answer));

    // The drop reports a move even when the answer will be Cancel, because the question is asked
    // after the drop has been taken.
    ASSERT_EQ(drop(PaneSide::right, emptySpace(PaneSide::right), *data), Qt::MoveAction);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(m_prompter.asked().first().informativeText, home("docs"));
    EXPECT_EQ(m_prompter.asked().first().buttonTitles(), QStringList({"Move", "Cancel"}));
    // An arrival can be waited for, but an absence cannot. For Cancel the pending events are
    // processed once and the file must still be missing.
    if (GetParam().transfers)
        EXPECT_TRUE(QTest::qWaitFor([this] { return exists(home("docs/alpha.txt")); }));
    else
        QCoreApplication::processEvents();
    EXPECT_EQ(exists(home("docs/alpha.txt")), GetParam().transfers);
    // Together with the line above, this says the file is in exactly one of the two places.
    EXPECT_NE(exists(home("alpha.txt")), GetParam().transfers);
}

INSTANTIATE_TEST_SUITE_P(Drops, DropQuestionTest,
                         ::testing::Values(QuestionCase{"Move", 0, true}, QuestionCase{"Cancel", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
