/*
 * Ties the Show Bookmarks command to a panel and turns the panel's callbacks into a tool report or
 * a call to add a bookmark.
 */
#include "Quillmast/ui/bookmarks/BookmarksUI.h"

#include "Quillmast/model/bookmarks/BookmarkCommands.h"
#include "Quillmast/ui/bookmarks/BookmarksWindow.h"

#include <QWidget>

BookmarksUI::BookmarksUI(BookmarkManager& store, BookmarkCommands& commands, QWidget* window, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_commands(&commands)
    , m_window(window)
{
}

void BookmarksUI::addOpenersTo(ToolEntryPoints& entries)
{
    entries.setOpener(CommandId::bookmarks, [this](const ToolRequest& request, ToolReporter report) {
        // With no folder in the request this is an empty path, which Add Current ignores.
        showBookmarks(request.folders.value(0), std::move(report));
    });
}

void BookmarksUI::showBookmarks(const QString& currentPath, ToolReporter report)
{
    // The old panel deletes itself on closing, so it is only closed here.
    if (m_panel)
        m_panel->close();
    // The callback holds its own guarded pointer, so adding does nothing once the commands object
    // is gone.
    const QPointer<BookmarkCommands> commands = m_commands;
    m_panel = new BookmarksWindow(
        m_store, currentPath,
        [report = std::move(report)](const QString& path, bool otherPane) {
            ToolReport chosen;
            chosen.path = path;
            chosen.otherPane = otherPane;
            report(chosen);
        },
        [commands](const QString& folder) {
            if (commands)
                commands->addBookmark(folder);
        },
        m_window);
    m_panel->showCentered();
}

BookmarksWindow* BookmarksUI::bookmarksPanel() const
{
    return m_panel;
}
