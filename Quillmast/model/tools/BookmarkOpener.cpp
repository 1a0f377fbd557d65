/*
 * Connects the Add Bookmark command to the bookmark commands; it reports nothing back, so the
 * panes have nothing to follow.
 */
#include "Quillmast/model/tools/BookmarkOpener.h"

#include "Quillmast/model/bookmarks/BookmarkCommands.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"

#include <QPointer>

namespace BookmarkOpener {

void addTo(ToolEntryPoints& entries, BookmarkCommands& bookmarks)
{
    // The table keeps the opener, perhaps longer than the bookmark commands live, so it holds a
    // guarded pointer.
    const QPointer<BookmarkCommands> self(&bookmarks);
    entries.setOpener(CommandId::addBookmark, [self](const ToolRequest& request, ToolReporter) {
        if (self && !request.folders.isEmpty())
            self->addBookmark(request.folders.first());
    });
}

}  // namespace BookmarkOpener
