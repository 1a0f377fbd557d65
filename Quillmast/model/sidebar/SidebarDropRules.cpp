/*
 * Decides what a drag over the sidebar may do and carries out the drop. Both steps read a row id
 * from the drag and derive its section from the prefix; a drag without such an id can only go into
 * Bookmarks. validateDrop() turns a position on a row or heading into a child index, acceptDrop()
 * queues the move to it, and dropped files are bookmarked at once.
 */
#include "Quillmast/model/sidebar/SidebarDropRules.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/bookmarks/BookmarkCommands.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/sidebar/SidebarDragPayload.h"
#include "Quillmast/model/sidebar/SidebarModel.h"

#include <QMimeData>

namespace {

// Takes the alert by value so that it lives in the coroutine, which bookmarkFiles() starts without
// waiting for the answer.
QCoro::Task<> tell(UserPrompter& prompter, Alert alert)
{
    co_await prompter.ask(std::move(alert));
}

}  // namespace

SidebarDropRules::SidebarDropRules(SidebarModel& model, BookmarkManager& bookmarks, UserPrompter* prompter,
                                   QPointer<QObject> window)
    : m_model(model)
    , m_bookmarks(bookmarks)
    , m_prompter(prompter)
    , m_window(std::move(window))
{
}

std::optional<int> SidebarDropRules::indexIn(SidebarSection section, const QString& id) const
{
    const QList<const SidebarItem*> rows = m_model.rows(section);
    for (int index = 0; index < rows.size(); ++index) {
        if (rows.at(index)->id() == id)
            return index;
    }
    return std::nullopt;
}

SidebarDropAnswer SidebarDropRules::validateDrop(const QMimeData& data,
                                                 const SidebarDropTarget& proposed) const
{
    const std::optional<QString> id = SidebarDragPayload::idIn(data);
    const std::optional<SidebarSection> kind = id ? SidebarDragPayload::kindOf(*id) : std::nullopt;
    if (!kind) {
        const bool intoBookmarks = !proposed.row && proposed.section == SidebarSection::bookmarks;
        return {intoBookmarks ? Qt::LinkAction : Qt::IgnoreAction, proposed};
    }
    if (proposed.row) {
        if (SidebarDragPayload::kindOf(proposed.row->id()) == kind) {
            // Dropped on the third bookmark, a bookmark is retargeted to child index 2 of the
            // section, which is the gap before that row.
            if (const std::optional<int> index = indexIn(*kind, proposed.row->id()))
                return {Qt::MoveAction, {kind, nullptr, *index}};
        }
        return {Qt::IgnoreAction, proposed};
    }
    // Also refuses the top level between sections, where the section is none and so differs from
    // any kind.
    if (proposed.section != kind)
        return {Qt::IgnoreAction, proposed};
    if (proposed.childIndex < 0)
        return {Qt::MoveAction, {kind, nullptr, int(m_model.rows(*kind).size())}};
    return {Qt::MoveAction, proposed};
}

bool SidebarDropRules::acceptDrop(const QMimeData& data, const SidebarDropTarget& target)
{
    const std::optional<QString> id = SidebarDragPayload::idIn(data);
    const std::optional<SidebarSection> kind = id ? SidebarDragPayload::kindOf(*id) : std::nullopt;
    if (kind && !target.row && target.section == kind) {
        // Looked up at the drop, since the rows may have changed after the drag began.
        if (const std::optional<int> from = indexIn(*kind, *id)) {
            const int count = int(m_model.rows(*kind).size());
            // The target counts gaps in the list that still holds the dragged row: with three
            // rows, moving the first to the end passes from 0 and to 3.
            scheduleMove(*kind, *from, target.childIndex < 0 ? count : target.childIndex);
            return true;
        }
    }
    if (target.row || target.section != SidebarSection::bookmarks)
        return false;
    return bookmarkFiles(data);
}

// The rows are rebuilt by the move, so it waits until the drop has returned.
void SidebarDropRules::scheduleMove(SidebarSection section, int from, int to)
{
    // Either object may be destroyed before the queued call runs, so both are held by guarded
    // pointers.
    const QPointer<SidebarModel> model(&m_model);
    const QPointer<BookmarkManager> bookmarks(&m_bookmarks);
    QMetaObject::invokeMethod(
        &m_model,
        [model, bookmarks, section, from, to] {
            if (section == SidebarSection::bookmarks && bookmarks)
                bookmarks->moveBookmark(from, to);
            else if (section == SidebarSection::recentFolders && model)
                model->moveRecentFolder(from, to);
        },
        Qt::QueuedConnection);
}

bool SidebarDropRules::bookmarkFiles(const QMimeData& data)
{
    if (!data.hasFormat(ClipboardCodec::uriListType))
        return false;
    // An entry that is not a local path is skipped silently and one that cannot be stored is
    // explained, if there is a prompter; neither stops the rest.
    for (const QByteArray& url : ClipboardCodec::uriLines(data.data(ClipboardCodec::uriListType))) {
        const std::optional<QString> path = ClipboardCodec::localPath(url);
        if (!path)
            continue;
        if (!BookmarkManager::canStore(*path)) {
            if (m_prompter)
                tell(*m_prompter, BookmarkCommands::cannotBookmarkAlert(*path, m_window));
            continue;
        }
        m_bookmarks.addBookmark(BookmarkCommands::nameFor(*path), *path);
    }
    return true;
}
