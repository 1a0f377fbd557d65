// Feeds arbitrary bytes to the sidebar's drop rules as the payload of a
// dragged row (first byte even, "R") or as a URI list from another program
// (odd, "U"), over every place of a small outline. A move is only answered
// into the payload's own section, within its rows; a link only into
// Bookmarks; an accepted drop leaves the bookmarks unique and storable.

#include "FuzzSeeds.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarDragPayload.h"
#include "Quillmast/model/sidebar/SidebarDropRules.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace sidebar_drop_fuzzer {

QList<SidebarDropTarget> places(const SidebarModel& model)
{
    QList<SidebarDropTarget> targets{{}};
    for (SidebarSection section : model.visibleSections()) {
        const QList<const SidebarItem*> rows = model.rows(section);
        targets.append({section, nullptr, -1});
        for (int index = 0; index <= rows.size(); ++index)
            targets.append({section, nullptr, index});
        for (const SidebarItem* row : rows)
            targets.append({section, row, -1});
    }
    return targets;
}

void checkAnswer(const SidebarModel& model, const QMimeData& data, const SidebarDropAnswer& answer)
{
    const std::optional<QString> id = SidebarDragPayload::idIn(data);
    const std::optional<SidebarSection> kind = id ? SidebarDragPayload::kindOf(*id) : std::nullopt;
    const SidebarDropTarget& target = answer.target;
    if (answer.operation == Qt::MoveAction
        && (!kind || target.section != kind || target.row || target.childIndex < 0
            || target.childIndex > model.rows(*kind).size()))
        std::abort();
    if (answer.operation == Qt::LinkAction
        && (kind || target.section != SidebarSection::bookmarks || target.row))
        std::abort();
}

void checkBookmarks(const BookmarkManager& store)
{
    QSet<QString> paths;
    for (const Bookmark& bookmark : store.bookmarks()) {
        if (!BookmarkManager::canStore(bookmark.path) || paths.contains(bookmark.path))
            std::abort();
        paths.insert(bookmark.path);
    }
}

void drop(const QByteArray& format, const QByteArray& bytes)
{
    static QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    defaults.remove(BookmarkManager::storageKey);
    defaults.set(SidebarModel::recentFoldersKey,
                 QVariantList{QStringLiteral("/srv/1"), QStringLiteral("/srv/2"), QStringLiteral("/srv/3")});
    NotificationCenter center;
    SidebarConfiguration configuration(defaults, center);
    BookmarkManager store(defaults, center, {}, [](const QString&) { return true; });
    store.addBookmark(QStringLiteral("a"), QStringLiteral("/srv/a"));
    store.addBookmark(QStringLiteral("b"), QStringLiteral("/srv/b"));
    SidebarSources sources;
    sources.bookmarks = [&store] {
        QList<SidebarItemType::Bookmark> rows;
        for (const Bookmark& bookmark : store.bookmarks())
            rows.append({bookmark.path, bookmark.name});
        return rows;
    };
    SidebarModel model(sources, configuration, defaults, center);
    SidebarDropRules rules(model, store, nullptr);
    QMimeData data;
    data.setData(QString::fromLatin1(format), bytes);
    // A drop may rebuild the rows, so the places are read again each time.
    for (int at = 0; at < places(model).size(); ++at) {
        const SidebarDropTarget place = places(model).at(at);
        const SidebarDropAnswer answer = rules.validateDrop(data, place);
        checkAnswer(model, data, answer);
        if (answer.operation != Qt::IgnoreAction)
            rules.acceptDrop(data, answer.target);
        QCoreApplication::sendPostedEvents();
        checkBookmarks(store);
    }
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    writeFuzzSeeds({
        "Rbookmark-/srv/a",
        "Rrecent-/srv/3",
        "Rbookmark-/srv/gone",
        "Rrecent-/srv/caf\xe9",
        "Udevice-/",
        "Ufile:///srv/Projects\r\nfile:///srv/a\r\n# comment\r\nhttps://example.com/x\r\n",
        "Ufile:///srv/caf%E9\nfile://localhost/srv/b%20c\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        drop(SidebarDragPayload::mimeType.toLatin1(), bytes);
    else
        drop(ClipboardCodec::uriListType.toLatin1(), bytes);
    return 0;
}

}  // namespace sidebar_drop_fuzzer
