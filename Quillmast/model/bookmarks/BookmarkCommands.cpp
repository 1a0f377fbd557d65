/*
 * Adds folders to the bookmark store, alerting the user when a path cannot be kept, and sends the
 * active pane to the bookmark behind a shortcut. The store, panes and prompter are held by
 * reference and must outlive this object.
 */
#include "Quillmast/model/bookmarks/BookmarkCommands.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/pane/PaneNavigation.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/PathCodec.h"

BookmarkCommands::BookmarkCommands(BookmarkManager& store, DualPaneController& panes, UserPrompter& prompter,
                                   QObject* window, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_window(window)
{
}

QString BookmarkCommands::nameFor(const QString& folder)
{
    QString trimmed = folder;
    // The size test keeps the last character, so "//" ends as "/", while "/srv/music/" becomes
    // "/srv/music" and yields "music" below.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    // Without any slash lastIndexOf() gives -1, so the text is taken from 0, whole.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QCoro::Task<> BookmarkCommands::addBookmark(QString folder)
{
    if (BookmarkManager::canStore(folder)) {
        m_store.addBookmark(nameFor(folder), folder);
        co_return;
    }
    // Nothing is stored on this path; the coroutine resumes when the alert's task completes, and
    // the result is not used.
    auto telling = m_prompter.ask(cannotBookmarkAlert(folder, m_window));
    co_await telling;
}

Alert BookmarkCommands::cannotBookmarkAlert(const QString& folder, QObject* window)
{
    return Alert::message(
        AlertStyle::warning, QStringLiteral("Cannot Bookmark This Folder"),
        QStringLiteral("The path of \u201c") + PathCodec::displayText(folder)
            + QStringLiteral(
                "\u201d holds bytes that are not UTF-8 text, so it cannot be kept as a bookmark."),
        window);
}

bool BookmarkCommands::navigateToBookmark(const QString& shortcut)
{
    const std::optional<Bookmark> bookmark = m_store.bookmark(shortcut);
    // Returning here leaves the panes untouched, so false means that no navigation was started.
    if (!bookmark)
        return false;
    m_panes.activeNavigation().navigate(bookmark->path);
    return true;
}
