#include "Quillmast/model/alerts/Alert.h"

QStringList Alert::buttonTitles() const
{
    QStringList titles;
    for (const AlertButton& button : buttons)
        titles.append(button.title);
    return titles;
}

bool Alert::operator==(const Alert& other) const
{
    return style == other.style && title == other.title && informativeText == other.informativeText
        && buttons == other.buttons && defaultButton == other.defaultButton && checkBox == other.checkBox
        && textField == other.textField && parentWindow == other.parentWindow;
}
