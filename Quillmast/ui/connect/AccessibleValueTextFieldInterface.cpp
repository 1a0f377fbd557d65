/*
 * Answers an assistive application's queries about a line edit and routes its changes back through
 * the field's own editing. Qt reaches the object through the factory registered by install(), then
 * asks interface_cast() for the text and editing parts. Queries read the field directly, while
 * setting the value or the selection and editing the text first call focusForAccessibility() and
 * do nothing when it returns null. Deleting and inserting both reduce to replaceText(), which
 * selects a range and inserts over it.
 */
#include "Quillmast/ui/connect/AccessibleValueTextFieldInterface.h"

#include "Quillmast/ui/connect/AccessibleValueTextField.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

QAccessibleInterface* makeInterface(const QString&, QObject* object)
{
    if (auto* field = qobject_cast<AccessibleValueTextField*>(object))
        return new AccessibleValueTextFieldInterface(field);
    // Null lets Qt go on to its other factories for other kinds of object.
    return nullptr;
}

}  // namespace

AccessibleValueTextFieldInterface::AccessibleValueTextFieldInterface(AccessibleValueTextField* field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{
}

void AccessibleValueTextFieldInterface::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

AccessibleValueTextField* AccessibleValueTextFieldInterface::field() const
{
    return static_cast<AccessibleValueTextField*>(widget());
}

void* AccessibleValueTextFieldInterface::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a void*, and each base sits at its own address within the object, so the
    // cast to the exact base must come before the pointer loses its type.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State AccessibleValueTextFieldInterface::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = field()->acceptsAccessibleEdits();
    state.readOnly = !state.editable;
    state.selectableText = true;
    // Any echo mode but Normal counts as a password, matching the text queries, which then return
    // an empty string.
    state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
    return state;
}

QString AccessibleValueTextFieldInterface::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return field()->echoMode() == QLineEdit::Normal ? field()->text() : QString();
    return QAccessibleWidget::text(type);
}

void AccessibleValueTextFieldInterface::setText(QAccessible::Text type, const QString& text)
{
    if (type != QAccessible::Value) {
        QAccessibleWidget::setText(type, text);
        return;
    }
    if (AccessibleValueTextField* editor = field()->focusForAccessibility()) {
        editor->selectAll();
        editor->insert(text);
    }
}

QStringList AccessibleValueTextFieldInterface::actionNames() const
{
    if (field()->acceptsAccessibleEdits())
        return QAccessibleWidget::actionNames();
    QStringList names = QAccessibleWidget::actionNames();
    names.removeAll(QAccessibleActionInterface::setFocusAction());
    return names;
}

void AccessibleValueTextFieldInterface::doAction(const QString& actionName)
{
    // Taken over here so that a refused field ignores the action even when a caller names it
    // without consulting actionNames().
    if (actionName == QAccessibleActionInterface::setFocusAction()) {
        field()->focusForAccessibility();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

// --- text ---

void AccessibleValueTextFieldInterface::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !field()->hasSelectedText())
        return;
    *startOffset = field()->selectionStart();
    *endOffset = field()->selectionEnd();
}

int AccessibleValueTextFieldInterface::selectionCount() const
{
    return field()->hasSelectedText() ? 1 : 0;
}

void AccessibleValueTextFieldInterface::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void AccessibleValueTextFieldInterface::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0 && field()->focusForAccessibility())
        field()->deselect();
}

void AccessibleValueTextFieldInterface::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    AccessibleValueTextField* editor = field()->focusForAccessibility();
    if (!editor)
        return;
    const int count = int(editor->text().size());
    const int start = std::clamp(startOffset, 0, count);
    // The start is already within the text, so count - start is not negative and std::clamp gets a
    // valid range. In a text of 5, offsets 3 to 9 give start 3 and length 2; a reversed 4 to 2
    // gives length 0 and only puts the caret at 4.
    const int length = std::clamp(endOffset - startOffset, 0, count - start);
    editor->setSelection(start, length);
    if (length == 0)
        editor->setCursorPosition(start);
}

int AccessibleValueTextFieldInterface::cursorPosition() const
{
    return field()->cursorPosition();
}

void AccessibleValueTextFieldInterface::setCursorPosition(int position)
{
    if (AccessibleValueTextField* editor = field()->focusForAccessibility())
        editor->setCursorPosition(std::clamp(position, 0, int(editor->text().size())));
}

QString AccessibleValueTextFieldInterface::text(int startOffset, int endOffset) const
{
    if (field()->echoMode() != QLineEdit::Normal || startOffset > endOffset)
        return {};
    return field()->text().mid(startOffset, endOffset - startOffset);
}

int AccessibleValueTextFieldInterface::characterCount() const
{
    return int(field()->text().size());
}

// Measured on the shown text from the field's left edge; a scrolled field
// is not accounted for.
QRect AccessibleValueTextFieldInterface::characterRect(int offset) const
{
    // The displayed text holds the mask characters in password mode, so the widths match what is
    // drawn.
    const QString shown = field()->displayText();
    const QFontMetrics metrics(field()->font());
    const QRect contents = field()->contentsRect();
    const QPoint origin = contents.topLeft() + QPoint(metrics.horizontalAdvance(shown.left(offset)), 0);
    return {field()->mapToGlobal(origin),
            QSize(metrics.horizontalAdvance(shown.mid(offset, 1)), contents.height())};
}

int AccessibleValueTextFieldInterface::offsetAtPoint(const QPoint& point) const
{
    return field()->cursorPositionAt(field()->mapFromGlobal(point));
}

void AccessibleValueTextFieldInterface::scrollToSubstring(int startIndex, int)
{
    // Line edits scroll to keep the caret in view, so moving it there does the scrolling. No focus
    // is asked for, so this also works on a read-only field.
    field()->setCursorPosition(std::clamp(startIndex, 0, characterCount()));
}

QString AccessibleValueTextFieldInterface::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

// --- editing ---

void AccessibleValueTextFieldInterface::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void AccessibleValueTextFieldInterface::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void AccessibleValueTextFieldInterface::replaceText(int startOffset, int endOffset, const QString& text)
{
    // Checked before selecting: setSelection() returns silently on refusal, and insert() would
    // then change the text at the old caret.
    AccessibleValueTextField* editor = field()->focusForAccessibility();
    if (!editor)
        return;
    // An empty range leaves the caret at its start, which makes an insertion; 2 to 5 in "abcdef"
    // with an empty text leaves "abf".
    setSelection(0, startOffset, endOffset);
    // insert() replaces the selection and leaves the caret after the new text.
    editor->insert(text);
}
