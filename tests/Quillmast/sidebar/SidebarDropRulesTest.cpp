/*
 * Checks which sidebar rows can be dragged, how a proposed drop is answered, and what an accepted
 * drop does to bookmarks and recent folders. The fixture joins a real bookmark store, a sidebar
 * model that reads it through callbacks, and the drop rules that work on both. A test first calls
 * load(), then hands hand-built mime data and a target to validateDrop() or acceptDrop(). Accepted
 * reorders are queued, so tests run the posted events before they look at the rows. Results are
 * checked in the model's rows and, where it matters, in the store or the saved defaults.
 */
#include "Quillmast/model/sidebar/SidebarDropRules.h"

#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarDragPayload.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/sidebar/SidebarDropSources.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMimeData>

#include <memory>

namespace {

using S = SidebarSection;

// A sidebar whose Bookmarks section reads a real bookmark store holding
// a, b and c, with the recent folders r1, r2 and r3, a device and a
// connection.
class SidebarDropRulesTest : public ::testing::Test
{
protected:
    // The bookmarks callback made here keeps a reference to m_store, which is still null, so it
    // must not run before load() has made a store. The recent folders are saved now so that they
    // are in the defaults when load() builds the model.
    SidebarDropRulesTest()
    {
        m_sources = test::sidebarDropSources(m_dir.mkdir(QStringLiteral("home")), m_store);
        m_defaults.set(
            SidebarModel::recentFoldersKey,
            QVariantList{path(QStringLiteral("r1")), path(QStringLiteral("r2")), path(QStringLiteral("r3"))});
    }

    // Builds store, model and rules in that order, since the model's bookmarks callback reads the
    // store and the rules are given both. It may be called again to start over, but m_defaults is
    // kept, so a test that needs fresh saved state must reset it first. Pointers taken from the
    // old model's rows must not be used afterwards.
    void load(const QStringList& bookmarks = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
    {
        m_store = std::make_unique<BookmarkManager>(m_defaults, m_center, QList<Bookmark>{},
                                                    [](const QString&) { return true; });
        for (const QString& name : bookmarks)
            m_store->addBookmark(name, path(name));
        m_model = std::make_unique<SidebarModel>(m_sources, m_configuration, m_defaults, m_center);
        m_rules = std::make_unique<SidebarDropRules>(*m_model, *m_store, &m_prompter);
    }

    QString path(const QString& name) const { return m_dir(name); }

    // The names of a section's rows, in order.
    QStringList names(S section) const
    {
        // Goes through data() and the display role rather than the items, so the tests compare the
        // text that a view would be given.
        QStringList result;
        for (const SidebarItem* item : m_model->rows(section))
            result.append(m_model->data(rowIndex(section, item->id()), Qt::DisplayRole).toString());
        return result;
    }

    // Turns a row's position in rows() into a child index under its section's heading. An id that
    // the section doesn't hold gives an invalid index.
    QModelIndex rowIndex(S section, const QString& id) const
    {
        const QList<const SidebarItem*> rows = m_model->rows(section);
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row)->id() == id)
                return m_model->index(row, 0, m_model->indexOf(section));
        }
        return {};
    }

    // Needs load() first and an index within the section's rows. The item is borrowed from the
    // model, so it must not be kept across another load().
    const SidebarItem* row(S section, int index) const { return m_model->rows(section).at(index); }

    // Builds the payload from the bare id, without asking the model, so a test can also drag a row
    // that isn't shown, such as "bookmark-" plus the path of "gone".
    static std::unique_ptr<QMimeData> dragOf(const QString& id)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(SidebarDragPayload::mimeType, PathCodec::encode(id));
        return data;
    }

    // Ends each entry with CR LF as a URI list requires. An empty list therefore gives a lone line
    // break, so the format is present but names no file.
    static std::unique_ptr<QMimeData> filesOf(const QList<QByteArray>& urls)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(ClipboardCodec::uriListType, urls.join("\r\n") + "\r\n");
        return data;
    }

    // Row ids are a prefix for the kind followed by the full path, not the name. The prefix lets a
    // payload's kind be told from the id alone.
    QString bookmarkId(const QString& name) const { return QStringLiteral("bookmark-") + path(name); }
    QString recentId(const QString& name) const { return QStringLiteral("recent-") + path(name); }

    // The order of these members matters: m_dir must exist before m_defaults takes its file path
    // from it, and m_defaults and m_center before m_configuration. Destruction runs in reverse, so
    // the rules go before the model, the model before the store, and the store before the sources
    // that refer to it.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    SidebarConfiguration m_configuration{m_defaults, m_center};
    test::ScriptedPrompter m_prompter;
    SidebarSources m_sources;
    std::unique_ptr<BookmarkManager> m_store;
    std::unique_ptr<SidebarModel> m_model;
    std::unique_ptr<SidebarDropRules> m_rules;
};

TEST_F(SidebarDropRulesTest, OnlyBookmarkAndRecentRowsCanBeDragged)
{
    load();
    for (S section : allSidebarSections()) {
        for (const SidebarItem* item : m_model->rows(section)) {
            const bool draggable = section == S::bookmarks || section == S::recentFolders;
            EXPECT_EQ(SidebarDragPayload::canDrag(*item), draggable) << item->id().toStdString();
            EXPECT_EQ(m_model->flags(rowIndex(section, item->id())).testFlag(Qt::ItemIsDragEnabled),
                      draggable);
            // The caller owns the returned data. For a row that can't be dragged it is null, which
            // is why the format and id are looked at only when there is data.
            std::unique_ptr<QMimeData> data(SidebarDragPayload::mimeDataFor(*item));
            EXPECT_EQ(data != nullptr, draggable);
            if (data) {
                EXPECT_EQ(data->formats(), QStringList{SidebarDragPayload::mimeType});
                EXPECT_EQ(SidebarDragPayload::idIn(*data), item->id());
            }
        }
    }
    // The loop covers only the rows, so the heading, which is an index of its own, is checked
    // here.
    EXPECT_FALSE(m_model->flags(m_model->indexOf(S::bookmarks)).testFlag(Qt::ItemIsDragEnabled));
}

TEST_F(SidebarDropRulesTest, AnIdOfANameThatIsNotUtf8TravelsUnchanged)
{
    // The byte 0xE9 opens a three-byte UTF-8 sequence, and nothing follows it, so the name isn't
    // valid UTF-8. PathCodec has to carry it through QString in escaped form.
    const QString id = QStringLiteral("recent-") + PathCodec::decode(QByteArrayView("/tmp/caf\xe9"));
    // Without an escaped byte in the id the round trip below would prove nothing, so the test
    // stops here if there is none.
    ASSERT_TRUE(PathCodec::hasEscapedBytes(id));
    EXPECT_EQ(SidebarDragPayload::idIn(*dragOf(id)), id);
    EXPECT_EQ(SidebarDragPayload::kindOf(id), S::recentFolders);
}

TEST_F(SidebarDropRulesTest, ADragIsAnsweredAndRetargetedByItsKindAndPlace)
{
    load();
    const SidebarItem* bookmarkA = row(S::bookmarks, 0);
    const SidebarItem* bookmarkC = row(S::bookmarks, 2);
    const SidebarItem* recent2 = row(S::recentFolders, 1);
    const SidebarItem* device = row(S::devices, 0);
    const SidebarItem* connection = row(S::connections, 0);
    // A target is a section, an item and a child index. An item with -1 means onto that row, no
    // item with -1 means onto the heading, and an index from 0 up means the gap before that child.
    // An accepted reorder is always answered as a gap: c dropped onto a, which is row 0, becomes
    // gap 0, and a dropped onto the heading becomes gap 3, the end of three rows. Refused drops
    // and links keep the proposed target.
    const struct
    {
        const char* what;
        std::unique_ptr<QMimeData> data;
        SidebarDropTarget proposed;
        Qt::DropAction operation;
        SidebarDropTarget answered;
    } cases[] = {
        {"a bookmark onto a bookmark row goes before it",
         dragOf(bookmarkC->id()),
         {S::bookmarks, bookmarkA, -1},
         Qt::MoveAction,
         {S::bookmarks, nullptr, 0}},
        {"a bookmark onto its heading goes to the end",
         dragOf(bookmarkA->id()),
         {S::bookmarks, nullptr, -1},
         Qt::MoveAction,
         {S::bookmarks, nullptr, 3}},
        {"a bookmark between bookmark rows stays there",
         dragOf(bookmarkA->id()),
         {S::bookmarks, nullptr, 2},
         Qt::MoveAction,
         {S::bookmarks, nullptr, 2}},
        {"a bookmark onto the recent heading",
         dragOf(bookmarkA->id()),
         {S::recentFolders, nullptr, -1},
         Qt::IgnoreAction,
         {S::recentFolders, nullptr, -1}},
        {"a bookmark between recent rows",
         dragOf(bookmarkA->id()),
         {S::recentFolders, nullptr, 1},
         Qt::IgnoreAction,
         {S::recentFolders, nullptr, 1}},
        {"a bookmark onto a recent row",
         dragOf(bookmarkA->id()),
         {S::recentFolders, recent2, -1},
         Qt::IgnoreAction,
         {S::recentFolders, recent2, -1}},
        {"a bookmark onto a device",
         dragOf(bookmarkA->id()),
         {S::devices, device, -1},
         Qt::IgnoreAction,
         {S::devices, device, -1}},
        {"a bookmark onto a connection",
         dragOf(bookmarkA->id()),
         {S::connections, connection, -1},
         Qt::IgnoreAction,
         {S::connections, connection, -1}},
        {"a bookmark between sections", dragOf(bookmarkA->id()), {}, Qt::IgnoreAction, {}},
        {"a recent folder onto the bookmarks heading",
         dragOf(recent2->id()),
         {S::bookmarks, nullptr, -1},
         Qt::IgnoreAction,
         {S::bookmarks, nullptr, -1}},
        {"a recent folder onto a recent row",
         dragOf(row(S::recentFolders, 2)->id()),
         {S::recentFolders, recent2, -1},
         Qt::MoveAction,
         {S::recentFolders, nullptr, 1}},
        {"a recent folder onto its heading",
         dragOf(recent2->id()),
         {S::recentFolders, nullptr, -1},
         Qt::MoveAction,
         {S::recentFolders, nullptr, 3}},
        {"files onto the bookmarks heading",
         filesOf({"file:///x"}),
         {S::bookmarks, nullptr, -1},
         Qt::LinkAction,
         {S::bookmarks, nullptr, -1}},
        {"files between bookmark rows",
         filesOf({"file:///x"}),
         {S::bookmarks, nullptr, 1},
         Qt::LinkAction,
         {S::bookmarks, nullptr, 1}},
        {"files onto a bookmark row",
         filesOf({"file:///x"}),
         {S::bookmarks, bookmarkA, -1},
         Qt::IgnoreAction,
         {S::bookmarks, bookmarkA, -1}},
        {"files onto the recent heading",
         filesOf({"file:///x"}),
         {S::recentFolders, nullptr, -1},
         Qt::IgnoreAction,
         {S::recentFolders, nullptr, -1}},
        {"a row of another kind onto the bookmarks heading",
         dragOf(device->id()),
         {S::bookmarks, nullptr, -1},
         Qt::LinkAction,
         {S::bookmarks, nullptr, -1}},
    };
    // All cases share one load(), because the targets hold item pointers from that model and
    // validateDrop() is only asked for an answer.
    for (const auto& c : cases) {
        const SidebarDropAnswer answer = m_rules->validateDrop(*c.data, c.proposed);
        EXPECT_EQ(answer.operation, c.operation) << c.what;
        EXPECT_TRUE(answer.target == c.answered) << c.what;
    }
}

TEST_F(SidebarDropRulesTest, AnAcceptedReorderHappensOnlyAfterTheDropHasReturned)
{
    load();
    ASSERT_TRUE(m_rules->acceptDrop(*dragOf(bookmarkId(QStringLiteral("c"))), {S::bookmarks, nullptr, 0}));
    // acceptDrop() has already said yes, but the move is only queued, so the rows still have their
    // old order.
    EXPECT_EQ(names(S::bookmarks), (QStringList{"a", "b", "c"}));
    // Runs the queued move without starting an event loop.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(names(S::bookmarks), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(m_store->bookmarks().first().name, QStringLiteral("c"));
}

TEST_F(SidebarDropRulesTest, AcceptedReordersGiveTheNewOrder)
{
    // Child indexes count gaps while the dragged row is still in place. Moving a to 3 in a, b, c
    // takes it out and puts it after c, while 1 is the gap just below a itself and changes
    // nothing. An index of -1 stands for the heading and means the end.
    const struct
    {
        const char* what;
        S section;
        QString dragged;
        int childIndex;
        QStringList order;
    } cases[] = {
        {"a bookmark to the end", S::bookmarks, "a", 3, {"b", "c", "a"}},
        {"the last bookmark to the front", S::bookmarks, "c", 0, {"c", "a", "b"}},
        {"a bookmark just below itself", S::bookmarks, "a", 1, {"a", "b", "c"}},
        {"a bookmark onto the heading", S::bookmarks, "a", -1, {"b", "c", "a"}},
        {"the first of three recent folders to the end", S::recentFolders, "r1", 3, {"r2", "r3", "r1"}},
        {"the last recent folder to the front", S::recentFolders, "r3", 0, {"r3", "r1", "r2"}},
        {"a recent folder onto the heading", S::recentFolders, "r2", -1, {"r1", "r3", "r2"}},
    };
    for (const auto& c : cases) {
        // Each case must start from r1, r2, r3 and a, b, c. Both lists live in the defaults, which
        // outlast load(), so the order left by the previous case is overwritten here before the
        // reload.
        m_defaults.set(
            SidebarModel::recentFoldersKey,
            QVariantList{path(QStringLiteral("r1")), path(QStringLiteral("r2")), path(QStringLiteral("r3"))});
        m_defaults.remove(BookmarkManager::storageKey);
        load();
        const QString id = c.section == S::bookmarks ? bookmarkId(c.dragged) : recentId(c.dragged);
        EXPECT_TRUE(m_rules->acceptDrop(*dragOf(id), {c.section, nullptr, c.childIndex})) << c.what;
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(names(c.section), c.order) << c.what;
    }
    // The last case moved r2 to the end, so the saved list must hold that order too, as full paths
    // rather than names.
    const QStringList stored = m_defaults.value(SidebarModel::recentFoldersKey).toStringList();
    EXPECT_EQ(
        stored,
        (QStringList{path(QStringLiteral("r1")), path(QStringLiteral("r3")), path(QStringLiteral("r2"))}));
}

TEST_F(SidebarDropRulesTest, ReorderingTheStartingRowsOfAnEmptyStoreChangesNothing)
{
    // Must be set before load(), which passes m_sources to the model.
    m_sources.startingFolders = {m_dir.mkdir(QStringLiteral("home/Documents"))};
    load({});
    ASSERT_EQ(names(S::bookmarks), (QStringList{"Home", "Documents"}));
    // With no stored bookmarks, the rows shown are the home folder and the starting folders. Gap 2
    // would put Home after Documents, but neither row is in the store, so the drop is accepted and
    // the order stays, with nothing written to the store.
    EXPECT_TRUE(m_rules->acceptDrop(*dragOf(QStringLiteral("bookmark-") + m_sources.homePath),
                                    {S::bookmarks, nullptr, 2}));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(names(S::bookmarks), (QStringList{"Home", "Documents"}));
    EXPECT_TRUE(m_store->bookmarks().isEmpty());
}

TEST_F(SidebarDropRulesTest, LocalFilesDroppedIntoBookmarksBecomeBookmarksInOrder)
{
    load();
    const QString folder = m_dir.mkdir(QStringLiteral("outside/Projects"));
    const QString file = m_dir.file(QStringLiteral("outside/notes.txt"));
    // Five entries give three new bookmarks: the https address is not a local file and b is
    // already bookmarked, so both are passed over. A plain file is taken as well as a folder, and
    // the root folder gets the name "/".
    const auto data = filesOf({"https://example.com/Projects", ClipboardCodec::fileUrl(folder),
                               ClipboardCodec::fileUrl(path(QStringLiteral("b"))),
                               ClipboardCodec::fileUrl(file), "file:///"});
    EXPECT_TRUE(m_rules->acceptDrop(*data, {S::bookmarks, nullptr, 1}));
    // Added bookmarks go to the end in the order of the list, even though the drop was at gap 1.
    // No posted events are run first, because adding, unlike reordering, is done before
    // acceptDrop() returns.
    EXPECT_EQ(names(S::bookmarks), (QStringList{"a", "b", "c", "Projects", "notes.txt", "/"}));
    EXPECT_EQ(m_store->bookmarks().at(3).path, folder);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(SidebarDropRulesTest, DropsThatCannotBeDoneAnswerNoAndChangeNothing)
{
    load();
    const QByteArray url = ClipboardCodec::fileUrl(m_dir.mkdir(QStringLiteral("outside")));
    // Text that happens to be a path is still not a URI list, so it must be refused.
    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("/tmp"));
    const struct
    {
        const char* what;
        std::unique_ptr<QMimeData> data;
        SidebarDropTarget target;
        bool accepted;
    } cases[] = {
        {"files onto a bookmark row", filesOf({url}), {S::bookmarks, row(S::bookmarks, 0), -1}, false},
        {"files into recent folders", filesOf({url}), {S::recentFolders, nullptr, 0}, false},
        {"files between sections", filesOf({url}), {}, false},
        {"plain text into bookmarks", std::move(text), {S::bookmarks, nullptr, -1}, false},
        {"a recent folder into bookmarks",
         dragOf(recentId(QStringLiteral("r1"))),
         {S::bookmarks, nullptr, 0},
         false},
        {"a bookmark into recent folders",
         dragOf(bookmarkId(QStringLiteral("a"))),
         {S::recentFolders, nullptr, 0},
         false},
        {"a bookmark no longer shown",
         dragOf(bookmarkId(QStringLiteral("gone"))),
         {S::bookmarks, nullptr, 0},
         false},
        {"an empty list", filesOf({}), {S::bookmarks, nullptr, -1}, true},
    };
    // The empty list is the one drop answered with yes, since its format and target are right, yet
    // it has nothing to add. Running the posted events before the checks makes sure that a move
    // queued by mistake would show up.
    for (const auto& c : cases) {
        EXPECT_EQ(m_rules->acceptDrop(*c.data, c.target), c.accepted) << c.what;
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(names(S::bookmarks), (QStringList{"a", "b", "c"})) << c.what;
        EXPECT_EQ(m_model->recentFolders().size(), 3) << c.what;
    }
}

TEST_F(SidebarDropRulesTest, AFolderWhosePathIsNotUtf8IsRefusedWithAMessage)
{
    load();
    // The odd name is joined as bytes and then decoded, so the whole path goes through PathCodec.
    // The folder is never made on disk.
    const QString odd = PathCodec::decode(PathCodec::encode(m_dir.path()) + QByteArray("/caf\xe9"));
    const QString fine = m_dir.mkdir(QStringLiteral("fine"));
    // The answer has to be scripted before the drop that raises the alert.
    m_prompter.expect(QStringLiteral("Cannot Bookmark This Folder"), AlertAnswer::button(0));
    // One refused folder doesn't stop the rest: the odd path comes first, and "fine" is still
    // added and the whole drop accepted.
    EXPECT_TRUE(m_rules->acceptDrop(*filesOf({ClipboardCodec::fileUrl(odd), ClipboardCodec::fileUrl(fine)}),
                                    {S::bookmarks, nullptr, -1}));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(names(S::bookmarks), (QStringList{"a", "b", "c", "fine"}));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    // The message must show the path in its display form, not with the escapes that the string
    // holds internally.
    EXPECT_TRUE(m_prompter.asked().first().informativeText.contains(PathCodec::displayText(odd)));
}

}  // namespace
