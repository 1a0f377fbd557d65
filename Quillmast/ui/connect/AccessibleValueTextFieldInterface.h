#pragma once

#include <QAccessibleWidget>

class AccessibleValueTextField;

// The accessibility interface of an AccessibleValueTextField: text, caret
// and selection as any line edit reports them; every change is made
// through the field after it took the focus. Found through the factory
// that install() registers.
class AccessibleValueTextFieldInterface : public QAccessibleWidget,
                                          public QAccessibleTextInterface,
                                          public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleValueTextFieldInterface(AccessibleValueTextField* field);

    // Registers the factory once per process.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;
    // The value replaces the whole text, the caret at its end.
    void setText(QAccessible::Text type, const QString& text) override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // --- text ---
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    // Clamped to the text: a start beyond the end selects nothing there.
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // --- editing ---
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    // Replaces the range (the selection, when it is the selected text that
    // changes), the caret after the new text.
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    AccessibleValueTextField* field() const;
};
