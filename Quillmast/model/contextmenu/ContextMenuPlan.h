#pragma once

#include "Quillmast/model/contextmenu/ContextMenuRow.h"

#include <QSet>

#include <functional>

class FileItem;
struct ContextMenuState;

// Which rows a pane's item context menu holds, in order, with their titles,
// keys and arguments, for a described pane. A row whose command has no
// handler in this build is left out, and so is a separator that only
// introduced rows that were left out. Pure: it reads nothing but its
// arguments.
class ContextMenuPlan
{
public:
    using IsBuilt = std::function<bool(CommandId)>;

    static QList<ContextMenuRow> rows(const ContextMenuState& state, const IsBuilt& isBuilt);

    // Lower-case extensions: what opens as a folder by extension, and what
    // Extract Here unpacks.
    static const QSet<QString>& archiveExtensions();
    static const QSet<QString>& extractableArchiveExtensions();

    // The items Extract Here takes: files whose last extension is
    // extractable, or whose name holds ".tar." (any compression of a tar).
    static QList<FileItem> extractableItems(const QList<FileItem>& items);

    // The S3 presigned-link lifetimes offered, in seconds, with their titles.
    struct Lifetime
    {
        const char* title;
        int seconds;
    };
    static const QList<Lifetime>& shareLinkLifetimes();
};
