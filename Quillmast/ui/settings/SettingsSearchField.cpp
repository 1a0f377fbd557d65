/*
 * A line edit with a placeholder and a button that clears it.
 */
#include "Quillmast/ui/settings/SettingsSearchField.h"

SettingsSearchField::SettingsSearchField(const QString& placeholder, QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setClearButtonEnabled(true);
}
