/*
 * Decides whether the focused widget can carry out an undo, redo, clipboard or select-all command,
 * and carries it out. Asking and performing walk the same chain of casts: line edit or editable
 * combo box, rich text, plain text, then terminal, and the first match picks the helper. Nothing
 * is remembered between calls, so an answer holds only for the widget and clipboard as they are at
 * that moment. Apart from the terminal's, the helpers treat an unlisted command as select all, so
 * a command should pass isEditingCommand first.
 */
#include "Quillmast/ui/menu/TextEditing.h"

#include "Quillmast/ui/terminal/TerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The const is cast away so that perform gets a line edit it can change, while canPerform puts the
// result back behind a const pointer. A null focus fails both casts and gives null, as does a
// combo box that is not editable.
QLineEdit* lineEditOf(const QWidget* focus)
{
    if (auto* line = qobject_cast<QLineEdit*>(const_cast<QWidget*>(focus)))
        return line;
    if (auto* combo = qobject_cast<const QComboBox*>(focus))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    return nullptr;
}

bool clipboardHasText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

bool canPerformInLine(const QLineEdit& line, CommandId command)
{
    switch (command) {
    case CommandId::undo: return line.isUndoAvailable();
    case CommandId::redo: return line.isRedoAvailable();
    case CommandId::cutToClipboard: return !line.isReadOnly() && line.hasSelectedText();
    // Copy is refused where the field masks its input, even with text selected.
    case CommandId::copyToClipboard: return line.hasSelectedText() && line.echoMode() == QLineEdit::Normal;
    case CommandId::pasteFromClipboard: return !line.isReadOnly() && clipboardHasText();
    default: return !line.text().isEmpty();
    }
}

// QTextEdit and QPlainTextEdit offer the same slots without a common base.
template <typename TextView> bool canPerformInView(const TextView& view, CommandId command)
{
    switch (command) {
    // The document's undo history takes no account of the view's read-only flag, so that is tested
    // here; QLineEdit's own answer already includes it.
    case CommandId::undo: return view.document()->isUndoAvailable() && !view.isReadOnly();
    case CommandId::redo: return view.document()->isRedoAvailable() && !view.isReadOnly();
    case CommandId::cutToClipboard: return !view.isReadOnly() && view.textCursor().hasSelection();
    case CommandId::copyToClipboard: return view.textCursor().hasSelection();
    case CommandId::pasteFromClipboard: return view.canPaste();
    default: return !view.document()->isEmpty();
    }
}

template <typename Field> void performIn(Field& field, CommandId command)
{
    switch (command) {
    case CommandId::undo: field.undo(); break;
    case CommandId::redo: field.redo(); break;
    case CommandId::cutToClipboard: field.cut(); break;
    case CommandId::copyToClipboard: field.copy(); break;
    case CommandId::pasteFromClipboard: field.paste(); break;
    default: field.selectAll(); break;
    }
}

// The terminal copies its selection and pastes into the program; the
// other edit commands belong to the program's own keys.
bool canPerformInTerminal(const TerminalView& terminal, CommandId command)
{
    switch (command) {
    case CommandId::copyToClipboard: return terminal.hasSelection();
    case CommandId::pasteFromClipboard: return clipboardHasText();
    case CommandId::selectAll: return true;
    default: return false;
    }
}

void performInTerminal(TerminalView& terminal, CommandId command)
{
    switch (command) {
    case CommandId::copyToClipboard: terminal.copy(); break;
    case CommandId::pasteFromClipboard: terminal.paste(); break;
    case CommandId::selectAll: terminal.selectAll(); break;
    // Undo, redo and cut end here without effect, though perform still reports them as taken.
    default: break;
    }
}

}  // namespace

bool TextEditing::isEditingCommand(CommandId command)
{
    switch (command) {
    case CommandId::undo:
    case CommandId::redo:
    case CommandId::cutToClipboard:
    case CommandId::copyToClipboard:
    case CommandId::pasteFromClipboard:
    case CommandId::selectAll: return true;
    default: return false;
    }
}

bool TextEditing::isTextField(const QWidget* focus)
{
    return lineEditOf(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const TerminalView*>(focus);
}

// False and no value differ: an empty line edit asked to select all gives false, while a button
// gives nullopt because it is no text field.
std::optional<bool> TextEditing::canPerform(const QWidget* focus, CommandId command)
{
    if (const QLineEdit* line = lineEditOf(focus))
        return canPerformInLine(*line, command);
    if (const auto* text = qobject_cast<const QTextEdit*>(focus))
        return canPerformInView(*text, command);
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return canPerformInView(*plain, command);
    if (const auto* terminal = qobject_cast<const TerminalView*>(focus))
        return canPerformInTerminal(*terminal, command);
    return std::nullopt;
}

// True means a field took the command, not that anything changed: copy without a selection still
// returns true. Whether the command is possible is not checked here; canPerform answers that.
bool TextEditing::perform(QWidget* focus, CommandId command)
{
    if (QLineEdit* line = lineEditOf(focus)) {
        performIn(*line, command);
        return true;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        performIn(*text, command);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        performIn(*plain, command);
        return true;
    }
    if (auto* terminal = qobject_cast<TerminalView*>(focus)) {
        performInTerminal(*terminal, command);
        return true;
    }
    return false;
}
