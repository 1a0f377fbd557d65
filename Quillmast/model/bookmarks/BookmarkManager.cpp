/*
 * Keeps the bookmark list in memory and writes it back whole after a change. The constructor loads
 * the stored list first and seeds defaults second, because seeding looks only at whether loading
 * left any rows. Adding, removing, updating and moving end in saveBookmarks(), which sets an
 * undecodable old value aside, writes the new list and then tells the listeners. Calls that are
 * refused return before that point, so they neither write nor notify.
 */
#include "Quillmast/model/bookmarks/BookmarkManager.h"

#include "Quillmast/model/access/SecurityScopedBookmarkManager.h"
#include "Quillmast/model/search/StoredSearchJson.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/platform/XdgUserDirs.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool folderExists(const QString& path)
{
    return QFileInfo::exists(path);
}

}  // namespace

BookmarkManager::BookmarkManager(UserDefaults& store, NotificationCenter& center, QList<Bookmark> defaults,
                                 FolderExists exists, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_center(center)
{
    load();
    // Seeding saves from inside the constructor, when nothing can be connected to
    // bookmarksDidChange() yet; only observers of the notification center can hear of it.
    addDefaultBookmarksIfEmpty(defaults, exists);
}

BookmarkManager& BookmarkManager::shared()
{
    // Made once and not deleted, so the reference stays valid until the process ends.
    static BookmarkManager* manager = [] {
        auto* made = new BookmarkManager(UserDefaults::standard(), NotificationCenter::defaultCenter(),
                                         defaultBookmarks(), folderExists);
        made->setFolderAccess(&SecurityScopedBookmarkManager::shared());
        return made;
    }();
    return *manager;
}

QList<Bookmark> BookmarkManager::defaultBookmarks()
{
    const QString home = AppPaths::homeDir();
    QList<Bookmark> rows{
        Bookmark::make(QStringLiteral("Home"), home, QStringLiteral("house"), QStringLiteral("1"))};
    // canonicalFilePath() resolves links, so a user folder that is a link to the home folder is
    // left out too. It is empty for a path that does not exist, which differs from an existing
    // home: such a folder stays in the rows, and the constructor's exists check drops it.
    const auto addUserFolder
        = [&](const char* name, const QString& path, const char* icon, const char* shortcut) {
              // xdg-user-dirs sets a folder the user does not want to the home folder.
              if (QFileInfo(path).canonicalFilePath() == QFileInfo(home).canonicalFilePath() || path == home)
                  return;
              rows.append(Bookmark::make(QString::fromLatin1(name), path, QString::fromLatin1(icon),
                                         QString::fromLatin1(shortcut)));
          };
    addUserFolder("Desktop", XdgUserDirs::desktop(), "menubar.dock.rectangle", "2");
    addUserFolder("Documents", XdgUserDirs::documents(), "doc", "3");
    addUserFolder("Downloads", XdgUserDirs::downloads(), "arrow.down.circle", "4");
    rows.append(Bookmark::make(QStringLiteral("Applications"), QStringLiteral("/Applications"),
                               QStringLiteral("app.badge"), QStringLiteral("5")));
    rows.append(Bookmark::make(QStringLiteral("Root"), QStringLiteral("/"), QStringLiteral("externaldrive")));
    return rows;
}

bool BookmarkManager::canStore(const QString& text)
{
    return !PathCodec::hasEscapedBytes(text);
}

void BookmarkManager::addBookmark(const QString& name, const QString& path,
                                  const std::optional<QString>& icon)
{
    if (!canStore(path) || !canStore(name))
        return;
    // Compares the text alone: "/a" and "/a/" count as two paths.
    if (std::any_of(m_bookmarks.begin(), m_bookmarks.end(),
                    [&](const Bookmark& kept) { return kept.path == path; }))
        return;
    m_bookmarks.append(Bookmark::make(name, path, icon));
    saveBookmarks();
    if (m_folderAccess)
        m_folderAccess->createBookmark(path);
}

void BookmarkManager::removeBookmark(int index)
{
    if (index < 0 || index >= m_bookmarks.size())
        return;
    m_bookmarks.removeAt(index);
    saveBookmarks();
}

void BookmarkManager::removeBookmark(const QUuid& id)
{
    m_bookmarks.removeIf([&](const Bookmark& kept) { return kept.id == id; });
    saveBookmarks();
}

void BookmarkManager::updateBookmark(const Bookmark& bookmark)
{
    const auto found = std::find_if(m_bookmarks.begin(), m_bookmarks.end(),
                                    [&](const Bookmark& kept) { return kept.id == bookmark.id; });
    // The row keeps its place in the list, but everything else in it, shortcut and icon included,
    // comes from the argument.
    if (found == m_bookmarks.end() || !canStore(bookmark.path) || !canStore(bookmark.name))
        return;
    *found = bookmark;
    saveBookmarks();
}

void BookmarkManager::moveBookmark(int source, int destination)
{
    if (source < 0 || source >= m_bookmarks.size() || destination < 0 || destination > m_bookmarks.size())
        return;
    const Bookmark moved = m_bookmarks.takeAt(source);
    // Taking the row out shifts the later ones down by one. In A B C D, moving 0 to 3 leaves B C D
    // and inserts at 2, giving B C A D; moving 3 to 1 needs no correction and gives A D B C.
    if (source < destination)
        --destination;
    m_bookmarks.insert(destination, moved);
    saveBookmarks();
}

std::optional<Bookmark> BookmarkManager::bookmark(const QString& shortcut) const
{
    const auto found = std::find_if(m_bookmarks.begin(), m_bookmarks.end(),
                                    [&](const Bookmark& kept) { return kept.shortcut == shortcut; });
    if (found == m_bookmarks.end())
        return std::nullopt;
    // A copy, so it stays valid when the list changes later.
    return *found;
}

void BookmarkManager::load()
{
    // A missing key is the normal first start and must not be remembered as unreadable. A key that
    // is there but yields no bytes is treated like one that does not decode.
    if (!m_store.contains(storageKey))
        return;
    const std::optional<QByteArray> stored = m_store.data(storageKey);
    auto decoded
        = stored ? StoredSearchJson::decodeArray<Bookmark>(*stored, &Bookmark::fromJson) : std::nullopt;
    if (decoded)
        m_bookmarks = QList<Bookmark>(decoded->begin(), decoded->end());
    else
        m_unreadable.remember(m_store, storageKey);
}

void BookmarkManager::addDefaultBookmarksIfEmpty(const QList<Bookmark>& defaults, const FolderExists& exists)
{
    // A stored list that decodes to no rows counts as empty too, so the defaults come back at the
    // next start after the user removed every bookmark.
    if (!m_bookmarks.isEmpty())
        return;
    for (const Bookmark& row : defaults) {
        // Made anew from four fields, so the id of the default row is not carried over.
        if (canStore(row.path) && exists(row.path))
            m_bookmarks.append(Bookmark::make(row.name, row.path, row.icon, row.shortcut));
    }
    saveBookmarks();
}

void BookmarkManager::saveBookmarks()
{
    // Must come before the write below, which replaces the value under storageKey.
    m_unreadable.keepAside(m_store, unreadableKey);
    m_store.set(storageKey,
                StoredSearchJson::encodeArray(std::vector<Bookmark>(m_bookmarks.begin(), m_bookmarks.end())));
    // Both announcements follow the write, so a listener finds the new list in the store as well
    // as in bookmarks().
    m_center.post(didChangeNotification);
    Q_EMIT bookmarksDidChange();
}
