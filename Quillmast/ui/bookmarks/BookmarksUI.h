#pragma once

#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"

#include <QObject>
#include <QPointer>

class BookmarkCommands;
class BookmarkManager;
class BookmarksWindow;
class QWidget;

// The main window's way to its bookmarks window: Show Bookmarks opens a new
// one for the active pane's folder and closes the one before; a chosen
// bookmark opens in the active pane, or in the other one when asked.
// GUI thread.
class BookmarksUI : public QObject, public WindowPart
{
    Q_OBJECT

public:
    BookmarksUI(BookmarkManager& store, BookmarkCommands& commands, QWidget* window,
                QObject* parent = nullptr);

    // The opener of Show Bookmarks.
    void addOpenersTo(ToolEntryPoints& entries) override;

    void showBookmarks(const QString& currentPath, ToolReporter report);
    // The window of the last Show Bookmarks while it is open.
    BookmarksWindow* bookmarksPanel() const;

private:
    BookmarkManager& m_store;
    QPointer<BookmarkCommands> m_commands;
    QPointer<QWidget> m_window;
    QPointer<BookmarksWindow> m_panel;
};
