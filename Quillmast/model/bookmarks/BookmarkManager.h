#pragma once

#include "Quillmast/model/bookmarks/Bookmark.h"
#include "Quillmast/model/settings/UnreadableStoredValue.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

class NotificationCenter;
class SecurityScopedBookmarkManager;
class UserDefaults;

// The user's bookmarks in the order shown everywhere, kept as compact JSON
// bytes under "QuillmastBookmarks". The list is read once, when the manager
// is made; when it is empty then (or the stored value does not decode), the
// default folders that exist are added and saved. A stored value that does
// not decode is first copied to "QuillmastBookmarks.unreadable", so a damaged
// list is not lost to the defaults. Every save posts "Quillmast.BookmarksDidChange"
// (no object, no user info) and emits bookmarksDidChange() before returning.
// A path or name that is not UTF-8 cannot be JSON text, so it is never stored.
// GUI thread.
class BookmarkManager : public QObject
{
    Q_OBJECT

public:
    static inline const QString storageKey = QStringLiteral("QuillmastBookmarks");
    static inline const QString unreadableKey = QStringLiteral("QuillmastBookmarks.unreadable");
    static inline const QString didChangeNotification = QStringLiteral("Quillmast.BookmarksDidChange");

    // Whether a folder is there, for the defaults.
    using FolderExists = std::function<bool(const QString& path)>;

    // defaults: the rows seeded into an empty list, each only when its path exists.
    BookmarkManager(UserDefaults& store, NotificationCenter& center, QList<Bookmark> defaults,
                    FolderExists exists, QObject* parent = nullptr);

    // The application's manager over the standard defaults and the default
    // center, with defaultBookmarks() and the disk; made on first use.
    static BookmarkManager& shared();

    // Home "1", Desktop "2", Documents "3", Downloads "4", Applications "5"
    // and Root, with their symbols; the three user folders are those of
    // xdg-user-dirs, and one that is the home folder itself is left out.
    static QList<Bookmark> defaultBookmarks();

    // Remembers the folder of every bookmark added from now on; none until
    // set, the shared manager for the shared bookmarks.
    void setFolderAccess(SecurityScopedBookmarkManager* folderAccess) { m_folderAccess = folderAccess; }

    // False for a text that cannot be stored (not UTF-8).
    static bool canStore(const QString& text);

    const QList<Bookmark>& bookmarks() const { return m_bookmarks; }

    // Appends a bookmark without shortcut, unless one has the same path text
    // or the path cannot be stored.
    void addBookmark(const QString& name, const QString& path,
                     const std::optional<QString>& icon = std::nullopt);
    // Nothing for an index outside the list.
    void removeBookmark(int index);
    // Removes every bookmark with the id; saves even when none had it.
    void removeBookmark(const QUuid& id);
    // Replaces the first bookmark with the same id; nothing when none has it.
    void updateBookmark(const Bookmark& bookmark);
    // Moves the bookmark at source before the one at destination (as the
    // list was before the move; the count for the end). Nothing for a
    // source outside the list or a destination outside 0...count.
    void moveBookmark(int source, int destination);
    // The first bookmark whose shortcut equals the text.
    std::optional<Bookmark> bookmark(const QString& shortcut) const;

Q_SIGNALS:
    void bookmarksDidChange();

private:
    void load();
    void addDefaultBookmarksIfEmpty(const QList<Bookmark>& defaults, const FolderExists& exists);
    void saveBookmarks();

    UserDefaults& m_store;
    NotificationCenter& m_center;
    QList<Bookmark> m_bookmarks;
    // The stored value that did not decode, until a save keeps it aside.
    UnreadableStoredValue m_unreadable;
    SecurityScopedBookmarkManager* m_folderAccess = nullptr;
};
