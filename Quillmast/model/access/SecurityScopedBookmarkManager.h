#pragma once

#include "Quillmast/model/settings/UnreadableStoredValue.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class UserDefaults;

// Remembers the folders the user picked with their identity (FolderIdentity),
// keyed by path, under "QuillmastSecurityScopedBookmarks", so that a folder
// renamed, replaced or deleted between runs is noticed at the next launch.
// Linux has no sandbox: access means the folder opens for reading, and
// nothing is held open. Keys are kept as given and compared by canonical
// equivalence, so an NFD path finds the NFC entry. The stored value is read
// when the manager is made and written whole after every change; one that
// does not decode counts as none and is first kept under
// "QuillmastSecurityScopedBookmarks.unreadable" by the next save. Failures
// are never thrown: they answer no or none and write a line to the output.
// Thread-safe, so the launch can restore off the GUI thread; the disk is
// read without the lock held.
class SecurityScopedBookmarkManager
{
public:
    static inline const QString storageKey = QStringLiteral("QuillmastSecurityScopedBookmarks");
    static inline const QString unreadableKey = QStringLiteral("QuillmastSecurityScopedBookmarks.unreadable");

    // Receives each line the manager reports.
    using LineWriter = std::function<void(const QString& line)>;

    // output: standard output when empty.
    explicit SecurityScopedBookmarkManager(UserDefaults& defaults, LineWriter output = {});
    SecurityScopedBookmarkManager(const SecurityScopedBookmarkManager&) = delete;
    SecurityScopedBookmarkManager& operator=(const SecurityScopedBookmarkManager&) = delete;

    // The application's manager over the standard defaults; made on first use.
    static SecurityScopedBookmarkManager& shared();

    // Stores the identity of the folder under its path (trailing slashes
    // dropped), replacing an entry with an equivalent key, and saves. No,
    // with a line, when the folder cannot be read, is no folder, or its path
    // is not absolute UTF-8 text. Starts no access.
    bool createBookmark(const QString& folder);
    // Resolves the entry under the path, refreshing it when the folder moved
    // or was replaced; the folder's path now when it opens for reading.
    // A folder that cannot be found loses its entry; one that does not open
    // keeps it.
    std::optional<QString> startAccessing(const QString& path);
    // Forgets a path startAccessing answered; nothing for any other.
    void stopAccessing(const QString& url);
    bool hasBookmark(const QString& path) const;
    // Removes the entry, if any, and saves in every case.
    void removeBookmark(const QString& path);
    QStringList allBookmarkedPaths() const;
    // startAccessing for every stored path.
    void restoreAllAccess();
    void stopAccessingAll();

    // The paths this manager started access to and has not stopped.
    QSet<QString> accessedURLs() const;

private:
    struct Entry
    {
        QString path;
        QByteArray data;
    };

    static QString keyOf(const QString& path);
    void loadBookmarks();
    void saveBookmarks();
    std::optional<QByteArray> storedData(const QString& path) const;
    // Removes the entry unless its data changed since it failed to resolve.
    void dropEntry(const QString& path, const QByteArray& failedData);
    void refresh(const QString& path, const QString& resolved);
    void write(const QString& line) const;

    UserDefaults& m_defaults;
    LineWriter m_output;
    mutable QMutex m_mutex;
    QSet<QString> m_accessedURLs;
    // By the path's canonical composition (NFC).
    QHash<QString, Entry> m_storedBookmarks;
    // The stored value that did not decode, until a save keeps it aside.
    UnreadableStoredValue m_unreadable;
};
