#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

struct Alert;
class BookmarkManager;
class DualPaneController;
class UserPrompter;

// A main window's bookmark commands over the store: Add Bookmark keeps the
// active pane's folder, and a bookmark's shortcut key opens it in the
// active pane. GUI thread.
class BookmarkCommands : public QObject
{
    Q_OBJECT

public:
    // window: what the alerts belong to.
    BookmarkCommands(BookmarkManager& store, DualPaneController& panes, UserPrompter& prompter,
                     QObject* window = nullptr, QObject* parent = nullptr);

    // Bookmarks the folder under its last component ("/" for the root);
    // a folder already bookmarked is left as it is. A path that is not
    // UTF-8 cannot be kept, and the user is told so.
    QCoro::Task<> addBookmark(QString folder);
    // Opens the bookmark with the shortcut in the active pane of the moment
    // and answers true at once; false when no bookmark has the shortcut.
    bool navigateToBookmark(const QString& shortcut);

    static QString nameFor(const QString& folder);
    // What the user is told of a folder whose path is not UTF-8.
    static Alert cannotBookmarkAlert(const QString& folder, QObject* window);

private:
    BookmarkManager& m_store;
    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
};
