#pragma once

#include "Quillmast/model/keyboard/dispatch/MainViewCommands.h"

#include <QHash>

#include <functional>

class CommandRegistry;
class DualPaneViewController;
class FileOperationUndoManager;

// A main window's body as its commands reach it, and the commands of the
// body's widgets. Commands of subsystems the window does not have yet get
// no handler, so they report themselves unavailable.
class DualPaneCommands : public MainViewCommands
{
public:
    // undo titles Undo and Redo; without one they carry no description.
    DualPaneCommands(DualPaneViewController& view, const FileOperationUndoManager* undo);

    // Registers the body's own commands; quit ends the application once the
    // usual questions allow it.
    void registerOn(CommandRegistry& registry, std::function<void()> quit);

    DualPaneController& panes() const override;

    VisibleRows visibleRows() const override;
    void scrollCursorToCenter() override;
    void scrollCursorToTop() override;
    void scrollCursorToBottom() override;
    void scrollByLines(int count) override;

    bool isEditingText() const override;
    bool filePaneHasFocus() const override;
    bool isTerminalVisible() const override;
    bool clipboardHoldsFiles() const override;

    QString undoDescription(CommandId undoOrRedo) const override;

    bool canOpen(ItemOpening opening) const override;
    void open(ItemOpening opening, const FileItem& item, PaneManager& pane) override;

    bool navigateToBookmark(const QString& shortcut) override;

    using Opener = std::function<void(const FileItem& item, PaneManager& pane)>;
    // What opens an item the given way (in its default application, as an
    // archive in the pane...); until one is given, Enter and a double click
    // leave such items alone.
    void setOpener(ItemOpening opening, Opener open) { m_openers.insert(opening, std::move(open)); }
    void setFileOpener(Opener open) { setOpener(ItemOpening::openWithDefaultApp, std::move(open)); }
    // What opens the bookmark of a shortcut; until one is given, no shortcut names one.
    void setBookmarkNavigator(std::function<bool(const QString& shortcut)> navigate)
    {
        m_navigateToBookmark = std::move(navigate);
    }

private:
    DualPaneViewController& m_view;
    const FileOperationUndoManager* m_undo;
    QHash<ItemOpening, Opener> m_openers;
    std::function<bool(const QString&)> m_navigateToBookmark;
};
