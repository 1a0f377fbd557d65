#pragma once

#include "Quillmast/model/contextmenu/ContextMenuRow.h"

#include <QObject>
#include <QPointer>

class CommandRegistry;
class DualPaneController;
class ExternalToolsSettings;
class FileItem;
class FileOpener;
class PluginManager;
class PaneViewController;
class QMenu;
class QPoint;
class QWidget;
struct ContextMenuState;
struct ExternalTool;

// The item context menu of one pane, built anew for every right click, Menu
// key or Shift+F10. Before it opens, the pane becomes the active one and a
// clicked item that is not selected becomes the only selected item and the
// cursor; a click on the parent entry selects nothing. Every row runs its
// command in the window's registry, which acts on the active pane's
// selection, so a row does what its key or main-menu item does.
class PaneContextMenu : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        CommandRegistry* commands = nullptr;
        DualPaneController* panes = nullptr;
        FileOpener* opener = nullptr;
        // The external tools "Open With" offers; none when null.
        ExternalToolsSettings* tools = nullptr;
        // Whose items a local pane's menu adds; none when null.
        PluginManager* plugins = nullptr;
    };

    // Serves the view's right clicks and menu keys from now on.
    PaneContextMenu(PaneViewController& view, Services services);

    // A press at globalPos (a right click) or, from the keyboard, for the
    // cursor item; returns the menu shown.
    QMenu* popup(const QPoint& globalPos, bool fromKeyboard);
    // The shown view's row under globalPos in the pane's rows; -1 for none.
    int rowAt(const QPoint& globalPos) const;
    // The menu for a press on row, as it would open now; the caller owns it.
    QMenu* build(int row, QWidget* parent = nullptr);

private:
    void takeClick(int row);
    QPoint cursorPosition() const;
    void fill(QMenu& menu, const QList<ContextMenuRow>& rows, const ContextMenuState& state);
    void addCommand(QMenu& menu, const ContextMenuRow& row);
    QList<ExternalTool> toolsFor(const FileItem& item) const;

    PaneViewController& m_view;
    Services m_services;
};
