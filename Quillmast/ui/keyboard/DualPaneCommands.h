#pragma once

#include "Quillmast/model/keyboard/dispatch/MainViewCommands.h"

#include <functional>

class DualPaneViewController;
class ThemeManager;

// A main window's body as the key dispatcher, the responder actions and the
// function-key bar reach it. The window's own commands that exist run
// here; those of subsystems the window does not have yet say so.
class DualPaneCommands : public MainViewCommands
{
public:
    // quit ends the application once the usual questions allow it.
    DualPaneCommands(DualPaneViewController& view, ThemeManager& themes, std::function<void()> quit);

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

    bool canPerform(MainCommand command) const override;
    void perform(MainCommand command) override;
    QString undoDescription(MainCommand undoOrRedo) const override;

    bool canOpen(ItemOpening opening) const override;
    void open(ItemOpening opening, const FileItem& item, PaneManager& pane) override;

    bool navigateToBookmark(const QString& shortcut) override;

private:
    DualPaneViewController& m_view;
    ThemeManager& m_themes;
    std::function<void()> m_quit;
};
