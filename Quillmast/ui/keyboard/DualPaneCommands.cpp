/*
 * Connects window commands to the widgets of the dual-pane view. Scrolling and row queries go to
 * whichever pane is active at the moment of the call, and focus questions are answered from the
 * application's current focus widget. Opening items and bookmarks runs through functions set from
 * outside, so canOpen has to be asked before open. The view and the undo manager are held but not
 * owned, and must outlive this object.
 */
#include "Quillmast/ui/keyboard/DualPaneCommands.h"

#include "Quillmast/model/undo/FileOperationUndoManager.h"

#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/ui/clipboard/MimeDataFormats.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/terminal/TerminalView.h"
#include "Quillmast/ui/window/DualPaneViewController.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool isTextInput(const QWidget* widget)
{
    if (!widget)
        return false;
    // Only an editable combo box takes typing, so a combo box is decided here and never reaches
    // the plain type checks.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const TerminalView*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

bool lies(const QWidget* widget, const QWidget* area)
{
    // isAncestorOf is false for the widget itself, hence the separate comparison.
    return widget && (widget == area || area->isAncestorOf(widget));
}

}  // namespace

DualPaneCommands::DualPaneCommands(DualPaneViewController& view, const FileOperationUndoManager* undo)
    : m_view(view)
    , m_undo(undo)
{
}

// Quitting, the folder sizes, the quick filter and Go to Path exist so far
// (copying a path belongs to the item actions); the file operations,
// terminal, sidebar, bookmarks, searches and dialogs arrive with their
// subsystems.
void DualPaneCommands::registerOn(CommandRegistry& registry, std::function<void()> quit)
{
    if (quit)
        registry.add(CommandId::quit, [quit = std::move(quit)](const CommandContext&) { quit(); });
    // The handlers capture this and look the active pane up when they run, so they follow a pane
    // switch, but this object must outlive their use.
    registry.add(CommandId::calculateFolderSizes,
                 [this](const CommandContext&) { m_view.activePaneController().calculateFolderSizes(); });
    registry.add(CommandId::quickFilter,
                 [this](const CommandContext&) { m_view.activePaneController().showQuickFilter(); });
    registry.add(CommandId::goTo,
                 [this](const CommandContext&) { m_view.activePaneController().showGoToPathDialog(); });
}

DualPaneController& DualPaneCommands::panes() const
{
    return m_view.controller();
}

// --- the active pane's view ---

VisibleRows DualPaneCommands::visibleRows() const
{
    const PaneViewController& pane = m_view.activePaneController();
    // Without rows there is no range to convert, so the default value is returned.
    if (pane.tableView()->model()->rowCount() == 0)
        return {};
    const PaneViewController::RowRange range = pane.visibleRowRange();
    // Turns an inclusive range into a start and a count: rows 10 to 29 give 10 and 20.
    return {range.first, range.last - range.first + 1};
}

void DualPaneCommands::scrollCursorToCenter()
{
    m_view.activePaneController().scrollCursorToCenter();
}

void DualPaneCommands::scrollCursorToTop()
{
    m_view.activePaneController().scrollCursorToTop();
}

void DualPaneCommands::scrollCursorToBottom()
{
    m_view.activePaneController().scrollCursorToBottom();
}

void DualPaneCommands::scrollByLines(int count)
{
    m_view.activePaneController().scrollByLines(count);
}

// --- keyboard focus ---

bool DualPaneCommands::isEditingText() const
{
    // The focus widget may belong to another window, such as a dialog; text being edited there
    // does not count for this one.
    const QWidget* focus = QApplication::focusWidget();
    return isTextInput(focus) && focus->window() == m_view.window();
}

bool DualPaneCommands::filePaneHasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    // A text input inside a pane does not count as the pane having focus, so this test comes
    // before the ancestor test.
    if (!focus || isTextInput(focus))
        return false;
    return lies(focus, &m_view.leftPaneController()) || lies(focus, &m_view.rightPaneController());
}

bool DualPaneCommands::isTerminalVisible() const
{
    return m_view.isTerminalVisible();
}

// Local files, or items of a connection of this process.
bool DualPaneCommands::clipboardHoldsFiles() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return !ClipboardCodec::decode(MimeDataFormats::fromMimeData(data)).isEmpty();
}

// --- what the window's commands act on ---

QString DualPaneCommands::undoDescription(CommandId undoOrRedo) const
{
    if (!m_undo)
        return {};
    // Any id other than undo gets the redo description. A missing description becomes an empty
    // string, the same answer as having no undo manager.
    const std::optional<QString> description
        = undoOrRedo == CommandId::undo ? m_undo->undoDescription() : m_undo->redoDescription();
    return description.value_or(QString());
}

bool DualPaneCommands::canOpen(ItemOpening opening) const
{
    // A missing key yields an empty function, so an opener never set and one set to an empty
    // function both answer false.
    return bool(m_openers.value(opening));
}

void DualPaneCommands::open(ItemOpening opening, const FileItem& item, PaneManager& pane)
{
    // The assertion is compiled out of release builds, where calling an empty function throws
    // std::bad_function_call.
    Q_ASSERT_X(canOpen(opening), "DualPaneCommands::open", "canOpen answers no");
    m_openers.value(opening)(item, pane);
}

bool DualPaneCommands::navigateToBookmark(const QString& shortcut)
{
    // Without a navigator the answer is false, the same as for a shortcut it does not take.
    return m_navigateToBookmark && m_navigateToBookmark(shortcut);
}
