#pragma once

#include "Quillmast/model/tools/ToolEntry.h"
#include "TessalCore/core/FileItem.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CommandRegistry;
class DualPaneController;
class UserPrompter;

// What a tool is opened with, as its row says.
struct ToolRequest
{
    // Both folders (left, then right) or the active one.
    QStringList folders;
    std::optional<FileItem> item;
    // The chosen items, for a row that takes several.
    QList<FileItem> items;
    // The items came named by the command's argument, not from the selection.
    bool itemsNamed = false;
};

// What a tool reports back for the panes to follow.
struct ToolReport
{
    // Where to navigate; for a restore, the left pane's location.
    QString path;
    // The navigation is for the pane that is not active.
    bool otherPane = false;
    // For a restore, the right pane's location.
    QString rightPath;
};

// Called by a tool (any number of times, while the entry points live) for
// the panes to follow its report.
using ToolReporter = std::function<void(const ToolReport&)>;

// Opens a tool window with the request.
using ToolOpener = std::function<void(const ToolRequest& request, ToolReporter report)>;

// The main window's one way into its tool windows: for each row of the
// tool entry table it takes what the tool needs from the panes, opens the
// tool and makes the panes follow its reports. A row whose tool is not
// built has no opener, so its command stays without a handler. GUI thread only.
class ToolEntryPoints : public QObject
{
    Q_OBJECT

public:
    // window: the main window the local-only notice is a sheet of.
    ToolEntryPoints(DualPaneController& panes, UserPrompter& prompter, QObject* window = nullptr,
                    QObject* parent = nullptr);

    void setOpener(CommandId command, ToolOpener opener);
    bool hasOpener(CommandId command) const { return m_openers.contains(command); }
    // A handler for each row that has an opener. A command's argument, as
    // the context menu passes it, names the item instead of the cursor.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> open(CommandId command, QString itemPath = {});
    // The argument that names several items of the active pane: their paths
    // joined by NUL, which no path holds.
    static QString itemsArgument(const QStringList& paths);
    QCoro::Task<> followUp(PaneFollowUp followUp, ToolReport report);

private:
    std::optional<ToolRequest> requestFor(const ToolEntry& row, const QString& itemPath) const;
    std::optional<FileItem> itemFor(const QString& path) const;
    QCoro::Task<> tellLocalOnly(QString action);

    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
    QHash<CommandId, ToolOpener> m_openers;
};
