/*
 * Registers the accessibility factory from the constructor and lets the interface gain the
 * keyboard focus before it changes anything.
 */
#include "Quillmast/ui/connect/AccessibleValueTextField.h"

#include "Quillmast/ui/connect/AccessibleValueTextFieldInterface.h"

AccessibleValueTextField::AccessibleValueTextField(QWidget* parent)
    : QLineEdit(parent)
{
    AccessibleValueTextFieldInterface::install();
}

bool AccessibleValueTextField::acceptsAccessibleEdits() const
{
    return isEnabled() && !isReadOnly();
}

AccessibleValueTextField* AccessibleValueTextField::focusForAccessibility()
{
    if (!acceptsAccessibleEdits() || !isVisible())
        return nullptr;
    // The window's own focus widget counts, even while the window is inactive.
    if (window()->focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
    return window()->focusWidget() == this ? this : nullptr;
}
