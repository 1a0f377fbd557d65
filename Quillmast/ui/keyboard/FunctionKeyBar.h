#pragma once

#include "Quillmast/model/keyboard/dispatch/ResponderActions.h"

#include <QList>
#include <QString>
#include <QWidget>

class AdminModeManager;
class NotificationCenter;
class QLabel;
class QPushButton;
class Theme;
class ThemeManager;

// The row of ten buttons, F1 to F10, along the bottom of a main window, each
// showing its key and a short label ("F5 Copy"), and at its right end the
// marker that reads " ADMIN " while administrator mode is on. The bar is
// passive: a click announces the key, and its owner runs the command and
// says which buttons are enabled. The labels come from the command table;
// they do not follow the user's shortcut settings.
class FunctionKeyBar : public QWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        QString key;
        QString label;
        FunctionKey command;
        // The command's full title, the button's tooltip.
        QString title;
    };

    // The ten keys in order, "F1" "Help" to "F10" "Quit".
    static const QList<Entry>& functionKeys();
    // The height of the bar and its buttons under the theme: room for the
    // key font, at least 22 pixels.
    static int buttonHeight(const Theme& theme);

    explicit FunctionKeyBar(ThemeManager& themes, QWidget* parent = nullptr);

    // One per entry, in table order.
    const QList<QPushButton*>& buttons() const { return m_buttons; }
    // The text a button shows, as rich text.
    QString buttonTitle(int index) const;
    // A key whose command cannot run has a disabled button, its title dimmed.
    void setCommandEnabled(FunctionKey key, bool enabled);
    // Whether the button's whole label shows; a narrow bar shortens it.
    bool showsWholeLabel(int index) const;

    QLabel* adminIndicator() const { return m_adminIndicator; }
    void setAdminModeOn(bool on);
    // Shows the manager's session switch now and after each "AdminModeDidChange".
    void followAdminMode(NotificationCenter& center, const AdminModeManager& manager);

Q_SIGNALS:
    void functionKeyPressed(FunctionKey key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* makeButton(int index);
    void applyTheme();
    void updateTitle(int index);
    QString titleText(const Entry& entry, const QString& label, const Theme& theme, bool enabled) const;
    QString fittingLabel(int index, const Theme& theme) const;

    ThemeManager& m_themes;
    QList<QPushButton*> m_buttons;
    QList<QLabel*> m_titles;
    QLabel* m_adminIndicator = nullptr;
};
