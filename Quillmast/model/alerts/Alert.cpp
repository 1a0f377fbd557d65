/*
 * Builds simple one-button alerts, lists button titles and compares alerts field by field.
 */
#include "Quillmast/model/alerts/Alert.h"

Alert Alert::message(AlertStyle style, const QString& title, const QString& informativeText,
                     QObject* parentWindow)
{
    Alert alert;
    alert.style = style;
    alert.title = title;
    alert.informativeText = informativeText;
    alert.addButton(QStringLiteral("OK"));
    // An index into the buttons, here the OK button just added.
    alert.defaultButton = 0;
    alert.parentWindow = parentWindow;
    return alert;
}

QStringList Alert::buttonTitles() const
{
    QStringList titles;
    // Titles keep the buttons' order, so a title's position is also its button's index.
    for (const AlertButton& button : buttons)
        titles.append(button.title);
    return titles;
}

// The parent window is compared by identity, not content. A field left out here would let
// differing alerts pass as equal.
bool Alert::operator==(const Alert& other) const
{
    return style == other.style && title == other.title && informativeText == other.informativeText
        && detailedText == other.detailedText && buttons == other.buttons
        && defaultButton == other.defaultButton && checkBox == other.checkBox && textField == other.textField
        && popUp == other.popUp && parentWindow == other.parentWindow;
}
