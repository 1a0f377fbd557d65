/*
 * Sends drag and drop events straight to the viewport of a sidebar outline and checks the answered
 * operation, the resulting rows and the drop indicator. Each call of the fixture's open() builds a
 * fresh bookmark store, model and view over the same settings file. A test then makes drag data,
 * either from a row or as a folder from elsewhere, and passes it through enter, hover and drop in
 * the order Qt would. Results are read back from the model, so they show what the sidebar displays
 * after queued work has run.
 */
#include "Quillmast/ui/sidebar/SidebarOutlineView.h"

#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarDragPayload.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/sidebar/SidebarDropSources.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using S = SidebarSection;

// An outline over Devices (one row), Bookmarks from a real store (a, b, c),
// Recent Folders (r1, r2, r3) and Connections (one row), taking drops
// through its viewport as a drag from anywhere would.
class SidebarOutlineDropTest : public ::testing::Test
{
protected:
    // The store is still null here. It is handed over as the member itself, and open() creates the
    // object before the model starts asking the sources.
    SidebarOutlineDropTest()
    {
        m_sources = test::sidebarDropSources(m_dir.mkdir(QStringLiteral("home")), m_store);
    }

    // names: the bookmarks the store holds.
    void open(const QStringList& names = {"a", "b", "c"})
    {
        // View and model go first, since the view refers to the model and the model's sources to
        // the store. The stored bookmarks are then removed, because the settings outlive each call
        // and the previous ones would otherwise be loaded again.
        m_view.reset();
        m_model.reset();
        m_defaults.remove(BookmarkManager::storageKey);
        m_defaults.set(SidebarModel::recentFoldersKey,
                       QVariantList{m_dir(QStringLiteral("r1")), m_dir(QStringLiteral("r2")),
                                    m_dir(QStringLiteral("r3"))});
        m_store = std::make_unique<BookmarkManager>(m_defaults, m_center, QList<Bookmark>{},
                                                    [](const QString&) { return true; });
        // With an empty list the store stays empty, which is the case the starting rows need.
        for (const QString& name : names)
            m_store->addBookmark(name, m_dir(name));
        m_model = std::make_unique<SidebarModel>(m_sources, m_configuration, m_defaults, m_center);
        m_view = std::make_unique<SidebarOutlineView>(*m_model, m_shortcuts);
        // The rules refer to both model and store, so they are made after them, and anew for each
        // view.
        m_view->setDropRules(std::make_unique<SidebarDropRules>(*m_model, *m_store, nullptr));
        m_view->resize(240, 700);
        m_view->show();
        // A failed assertion returns from open() only; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    QModelIndex heading(S section) const { return m_model->indexOf(section); }
    QModelIndex row(S section, int index) const { return m_model->index(index, 0, heading(section)); }
    QRect rectOf(const QModelIndex& index) const { return m_view->visualRect(index); }

    // Reads the display text from the model and not from the store, so a change that was saved but
    // never reached the rows is noticed.
    QStringList names(S section) const
    {
        QStringList result;
        for (int index = 0; index < m_model->rowCount(heading(section)); ++index)
            result.append(row(section, index).data().toString());
        return result;
    }

    // The payload describes a row of the current model, so it has to be made after open(), and the
    // row must exist because the item is dereferenced. The caller owns the data.
    std::unique_ptr<QMimeData> dragOf(S section, int index) const
    {
        return std::unique_ptr<QMimeData>(
            SidebarDragPayload::mimeDataFor(*m_model->itemAt(row(section, index))));
    }

    std::unique_ptr<QMimeData> folderFromOutside(const QString& path) const
    {
        auto data = std::make_unique<QMimeData>();
        // The URI list format ends each line with CR LF. The data holds nothing but this one type,
        // so the outline cannot mistake it for one of its own rows.
        data->setData(ClipboardCodec::uriListType, ClipboardCodec::fileUrl(path) + "\r\n");
        return data;
    }

    // All three operations are offered, so the one that comes back is the outline's own choice:
    // move for reordering, link for bookmarking a folder.
    static constexpr Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    // The drag comes in at the top of the viewport, where the first heading is.
    void enter(const QMimeData& data)
    {
        QDragEnterEvent entering(QPoint(4, 2), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &entering);
        // Qt sends no move events to a widget that refuses the enter event. The data must
        // therefore be accepted here whatever the place; refusing a place is left to the move.
        ASSERT_TRUE(entering.isAccepted());
    }

    // The operation the outline answers while the drag hovers at point.
    Qt::DropAction hover(const QMimeData& data, const QPoint& point)
    {
        QDragMoveEvent move(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &move);
        // An ignored event may still carry a drop action, so acceptance is tested first and a
        // refusal is reported as IgnoreAction.
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }

    // Hovers, drops and lets the queued work run; the operation of the drop.
    Qt::DropAction drop(const QMimeData& data, const QPoint& point)
    {
        enter(data);
        hover(data, point);
        // The drop is sent even if the hover was refused, so the drop handler has to turn down a
        // bad place by itself.
        QDropEvent dropped(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &dropped);
        // Changes queued during the drop are delivered here; without this the rows could be read
        // before they are updated.
        QCoreApplication::sendPostedEvents();
        return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    SidebarConfiguration m_configuration{m_defaults, m_center};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    SidebarSources m_sources;
    std::unique_ptr<BookmarkManager> m_store;
    std::unique_ptr<SidebarModel> m_model;
    std::unique_ptr<SidebarOutlineView> m_view;
};

TEST_F(SidebarOutlineDropTest, DropsReorderOrBookmarkOrAreRefusedByPlace)
{
    const QStringList abc{"a", "b", "c"};
    const QStringList recents{"r1", "r2", "r3"};
    using Data = std::function<std::unique_ptr<QMimeData>()>;
    using Place = std::function<QPoint()>;
    // Data and places are functions because each case rebuilds model and view. An index, payload
    // or rectangle taken now would belong to objects that are gone by the time the case runs.
    const Data bookmarkA = [this] { return dragOf(S::bookmarks, 0); };
    const Data projects
        = [this] { return folderFromOutside(m_dir.mkdir(QStringLiteral("outside/Projects"))); };
    const Place ontoC = [this] { return rectOf(row(S::bookmarks, 2)).center(); };
    const Place bookmarksHeading = [this] { return rectOf(heading(S::bookmarks)).center(); };
    // A row's centre means onto that row, and one pixel below its top edge means between rows.
    // Dropping a onto c takes a out of a, b, c and puts it before c, giving b, a, c; dropping it
    // on the heading gives b, c, a. A folder from outside is added at the end even when dropped
    // between rows, and one already bookmarked is accepted as a link but leaves the list as it
    // was.
    const struct
    {
        const char* what;
        Data data;
        Place place;
        Qt::DropAction operation;
        QStringList bookmarks;
        QStringList recentFolders;
    } cases[] = {
        {"a bookmark onto another goes before it",
         bookmarkA,
         ontoC,
         Qt::MoveAction,
         {"b", "a", "c"},
         recents},
        {"a bookmark onto the heading goes to the end",
         bookmarkA,
         bookmarksHeading,
         Qt::MoveAction,
         {"b", "c", "a"},
         recents},
        {"a bookmark over Recent Folders", bookmarkA,
         [this] { return rectOf(row(S::recentFolders, 1)).center(); }, Qt::IgnoreAction, abc, recents},
        {"a bookmark over the Recent Folders heading", bookmarkA,
         [this] { return rectOf(heading(S::recentFolders)).center(); }, Qt::IgnoreAction, abc, recents},
        {"a bookmark over a device", bookmarkA, [this] { return rectOf(row(S::devices, 0)).center(); },
         Qt::IgnoreAction, abc, recents},
        {"a bookmark over a connection", bookmarkA,
         [this] { return rectOf(row(S::connections, 0)).center(); }, Qt::IgnoreAction, abc, recents},
        {"a folder from outside on the heading",
         projects,
         bookmarksHeading,
         Qt::LinkAction,
         {"a", "b", "c", "Projects"},
         recents},
        {"a folder from outside between bookmark rows",
         projects,
         [this] { return rectOf(row(S::bookmarks, 1)).topLeft() + QPoint(20, 1); },
         Qt::LinkAction,
         {"a", "b", "c", "Projects"},
         recents},
        {"a folder from outside onto a bookmark row", projects, ontoC, Qt::IgnoreAction, abc, recents},
        {"a folder already bookmarked", [this] { return folderFromOutside(m_dir(QStringLiteral("b"))); },
         bookmarksHeading, Qt::LinkAction, abc, recents},
        {"the first of three recent folders to the end",
         [this] { return dragOf(S::recentFolders, 0); },
         [this] { return rectOf(heading(S::recentFolders)).center(); },
         Qt::MoveAction,
         abc,
         {"r2", "r3", "r1"}},
    };
    for (const auto& c : cases) {
        // Starting over for each case undoes the order left by the one before.
        open();
        const std::unique_ptr<QMimeData> data = c.data();
        EXPECT_EQ(drop(*data, c.place()), c.operation) << c.what;
        EXPECT_EQ(names(S::bookmarks), c.bookmarks) << c.what;
        EXPECT_EQ(names(S::recentFolders), c.recentFolders) << c.what;
        // No indicator may remain, whether the drop was carried out or refused.
        EXPECT_TRUE(m_view->dropIndicator().isNull()) << c.what;
    }
}

TEST_F(SidebarOutlineDropTest, TheIndicatorShowsWhereTheDropWouldLand)
{
    open();
    const std::unique_ptr<QMimeData> bookmark = dragOf(S::bookmarks, 0);
    enter(*bookmark);
    EXPECT_EQ(hover(*bookmark, rectOf(row(S::bookmarks, 2)).center()), Qt::MoveAction);
    // A line of two pixels on the boundary between rows.
    EXPECT_EQ(m_view->dropIndicator().height(), 2);
    // QRect::bottom() is the last row of pixels inside the rectangle, so a line two pixels high
    // straddles the boundary. With the top of c at 100, it covers 99 and 100.
    EXPECT_EQ(m_view->dropIndicator().bottom(), rectOf(row(S::bookmarks, 2)).top());
    EXPECT_EQ(hover(*bookmark, rectOf(heading(S::bookmarks)).center()), Qt::MoveAction);
    // The heading stands for the end of the section, so the line moves below the last row. With
    // the bottom of c at 123, it covers 123 and 124.
    EXPECT_EQ(m_view->dropIndicator().bottom(), rectOf(row(S::bookmarks, 2)).bottom() + 1);
    EXPECT_EQ(hover(*bookmark, rectOf(row(S::devices, 0)).center()), Qt::IgnoreAction);
    EXPECT_TRUE(m_view->dropIndicator().isNull());

    const std::unique_ptr<QMimeData> folder = folderFromOutside(m_dir.mkdir(QStringLiteral("outside")));
    enter(*folder);
    EXPECT_EQ(hover(*folder, rectOf(heading(S::bookmarks)).center()), Qt::LinkAction);
    // A folder from outside lights up the whole heading and shows no line, as it has no chosen
    // position among the rows.
    EXPECT_EQ(m_view->dropIndicator(), rectOf(heading(S::bookmarks)));
    // Leaving clears the indicator, and since nothing was dropped the order has to be unchanged.
    QDragLeaveEvent leave;
    QApplication::sendEvent(m_view->viewport(), &leave);
    EXPECT_TRUE(m_view->dropIndicator().isNull());
    EXPECT_EQ(names(S::bookmarks), (QStringList{"a", "b", "c"}));
}

TEST_F(SidebarOutlineDropTest, TheStartingRowsOfAnEmptyStoreDoNotReorder)
{
    // Set before open(), which builds the model from these sources.
    m_sources.startingFolders = {m_dir.mkdir(QStringLiteral("home/Documents"))};
    open({});
    ASSERT_EQ(names(S::bookmarks), (QStringList{"Home", "Documents"}));
    const std::unique_ptr<QMimeData> home = dragOf(S::bookmarks, 0);
    // The drop is answered as a move, yet it changes nothing: these rows are shown while the store
    // is empty and are not entries in it. The last check makes sure that the attempt does not
    // write them into the store either.
    EXPECT_EQ(drop(*home, rectOf(heading(S::bookmarks)).center()), Qt::MoveAction);
    EXPECT_EQ(names(S::bookmarks), (QStringList{"Home", "Documents"}));
    EXPECT_TRUE(m_store->bookmarks().isEmpty());
}

}  // namespace
