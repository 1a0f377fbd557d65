#include "Quillmast/ui/menu/TextEditing.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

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

bool canPerformInLine(const QLineEdit& line, MenuCommand command)
{
    switch (command) {
    case MenuCommand::undo: return line.isUndoAvailable();
    case MenuCommand::redo: return line.isRedoAvailable();
    case MenuCommand::cut: return !line.isReadOnly() && line.hasSelectedText();
    case MenuCommand::copy: return line.hasSelectedText() && line.echoMode() == QLineEdit::Normal;
    case MenuCommand::paste: return !line.isReadOnly() && clipboardHasText();
    default: return !line.text().isEmpty();
    }
}

// QTextEdit and QPlainTextEdit offer the same slots without a common base.
template <typename TextView> bool canPerformInView(const TextView& view, MenuCommand command)
{
    switch (command) {
    case MenuCommand::undo: return view.document()->isUndoAvailable() && !view.isReadOnly();
    case MenuCommand::redo: return view.document()->isRedoAvailable() && !view.isReadOnly();
    case MenuCommand::cut: return !view.isReadOnly() && view.textCursor().hasSelection();
    case MenuCommand::copy: return view.textCursor().hasSelection();
    case MenuCommand::paste: return view.canPaste();
    default: return !view.document()->isEmpty();
    }
}

template <typename Field> void performIn(Field& field, MenuCommand command)
{
    switch (command) {
    case MenuCommand::undo: field.undo(); break;
    case MenuCommand::redo: field.redo(); break;
    case MenuCommand::cut: field.cut(); break;
    case MenuCommand::copy: field.copy(); break;
    case MenuCommand::paste: field.paste(); break;
    default: field.selectAll(); break;
    }
}

}  // namespace

bool TextEditing::isEditingCommand(MenuCommand command)
{
    switch (command) {
    case MenuCommand::undo:
    case MenuCommand::redo:
    case MenuCommand::cut:
    case MenuCommand::copy:
    case MenuCommand::paste:
    case MenuCommand::selectAll: return true;
    default: return false;
    }
}

bool TextEditing::isTextField(const QWidget* focus)
{
    return lineEditOf(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus);
}

std::optional<bool> TextEditing::canPerform(const QWidget* focus, MenuCommand command)
{
    if (const QLineEdit* line = lineEditOf(focus))
        return canPerformInLine(*line, command);
    if (const auto* text = qobject_cast<const QTextEdit*>(focus))
        return canPerformInView(*text, command);
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return canPerformInView(*plain, command);
    return std::nullopt;
}

bool TextEditing::perform(QWidget* focus, MenuCommand command)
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
    return false;
}
