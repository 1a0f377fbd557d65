#pragma once

#include "Quillmast/model/commands/CommandId.h"
#include "Quillmast/model/keyboard/dispatch/MainViewCommands.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

class CommandRegistry;

namespace test {

// A main window's body for the key dispatcher: real panes, and every command
// of the window beyond the panes' and the cursor's recorded instead of run.
// All those commands are available unless a test takes one away.
class FakeMainView : public MainViewCommands
{
public:
    // The commands it records, registered on registry.
    static const QList<CommandId>& recordedCommands();

    explicit FakeMainView(DualPaneController& panes);
    // Registers recordedCommands() on registry, replacing their handlers there.
    void recordOn(CommandRegistry& registry);

    DualPaneController& panes() const override { return m_panes; }

    VisibleRows visibleRows() const override { return m_visibleRows; }
    void scrollCursorToCenter() override { m_scrolls.append(QStringLiteral("center")); }
    void scrollCursorToTop() override { m_scrolls.append(QStringLiteral("top")); }
    void scrollCursorToBottom() override { m_scrolls.append(QStringLiteral("bottom")); }
    void scrollByLines(int count) override { m_scrolls.append(QString::number(count)); }

    bool isEditingText() const override { return m_editingText; }
    bool filePaneHasFocus() const override { return m_filePaneHasFocus; }
    bool isTerminalVisible() const override { return m_terminalVisible; }
    bool clipboardHoldsFiles() const override { return m_clipboardHoldsFiles; }

    QString undoDescription(CommandId undoOrRedo) const override
    {
        return m_undoDescriptions.value(undoOrRedo);
    }

    bool canOpen(ItemOpening opening) const override { return !m_unavailableOpenings.contains(opening); }
    void open(ItemOpening opening, const FileItem& item, PaneManager& pane) override;

    bool navigateToBookmark(const QString& shortcut) override;

    DualPaneController& m_panes;
    VisibleRows m_visibleRows;
    QStringList m_scrolls;
    bool m_editingText = false;
    bool m_filePaneHasFocus = true;
    bool m_terminalVisible = false;
    bool m_clipboardHoldsFiles = false;
    QSet<CommandId> m_unavailable;
    QList<CommandId> m_performed;
    QHash<CommandId, QString> m_undoDescriptions;
    QSet<ItemOpening> m_unavailableOpenings;
    // What was opened, and on which pane.
    QList<std::pair<ItemOpening, QString>> m_opened;
    const PaneManager* m_openedIn = nullptr;
    // The shortcuts that name a bookmark, and those asked for.
    QStringList m_bookmarks;
    QStringList m_bookmarksVisited;
};

}  // namespace test
