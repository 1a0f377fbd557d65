#pragma once

#include <QLineEdit>

// A line edit whose value, selection, selected text and focus, when an
// assistive application or an automation script sets them through the
// accessibility interface, are applied the way typing applies them: the
// field takes the keyboard focus first, and the change goes through its
// editing (validator, undo, textEdited), not around it. A disabled or
// read-only field refuses such changes.
class AccessibleValueTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit AccessibleValueTextField(QWidget* parent = nullptr);

    // Whether accessibility may change it now: enabled and editable.
    bool acceptsAccessibleEdits() const;
    // The field with the keyboard focus, given when it can take it; null
    // when it is disabled, read-only, not shown, or did not get the focus.
    AccessibleValueTextField* focusForAccessibility();
};
