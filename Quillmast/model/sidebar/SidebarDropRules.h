#pragma once

#include "Quillmast/model/sidebar/SidebarSection.h"

#include <QPointer>

#include <optional>

class BookmarkManager;
class QMimeData;
class SidebarItem;
class SidebarModel;
class UserPrompter;

// Where a drop would land in the sidebar's outline.
struct SidebarDropTarget
{
    // The section the drop goes into or whose row it is on; none for the
    // outline's top level between sections.
    std::optional<SidebarSection> section;
    // The row the drop is on; null for a drop into the section.
    const SidebarItem* row = nullptr;
    // Before this row of the section (its row count for the end); -1 for a
    // drop onto the section or the row itself.
    int childIndex = -1;

    bool operator==(const SidebarDropTarget&) const = default;
};

// How the outline answers a drag over a target: the operation (Move, Link
// or none) and the target it moved the drop to.
struct SidebarDropAnswer
{
    Qt::DropAction operation = Qt::IgnoreAction;
    SidebarDropTarget target;
};

// The sidebar's drop rules. A bookmark or recent-folder row is reordered
// within its own section only; files and folders from other applications
// become bookmarks when dropped into the Bookmarks section. GUI thread.
class SidebarDropRules
{
public:
    // prompter: where a folder that cannot be bookmarked is explained; none tells nothing.
    SidebarDropRules(SidebarModel& model, BookmarkManager& bookmarks, UserPrompter* prompter,
                     QPointer<QObject> window = {});

    // A row dropped onto a row of its own section goes before it, and one
    // dropped onto its section's heading goes to the end. Other drags may
    // only link into the Bookmarks section.
    SidebarDropAnswer validateDrop(const QMimeData& data, const SidebarDropTarget& proposed) const;
    // Reorders a dragged row after the drop has returned (queued on the GUI
    // thread), or bookmarks the dropped local files and folders in order.
    // False when nothing can be done with the drop, and nothing changes.
    bool acceptDrop(const QMimeData& data, const SidebarDropTarget& target);

private:
    std::optional<int> indexIn(SidebarSection section, const QString& id) const;
    void scheduleMove(SidebarSection section, int from, int to);
    bool bookmarkFiles(const QMimeData& data);

    SidebarModel& m_model;
    BookmarkManager& m_bookmarks;
    UserPrompter* m_prompter;
    QPointer<QObject> m_window;
};
