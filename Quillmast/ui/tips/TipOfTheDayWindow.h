#pragma once

#include "Quillmast/model/tips/TipOfTheDay.h"

#include <QDialog>

class KeyboardShortcutSettings;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class UserDefaults;

// The Tip of the Day: one tip at a time with its keys, paged with Previous
// and Next; Return is Next and Escape closes. Closing only hides it, so
// opening it again in the same run shows the same tip. It uses the
// desktop's fonts and colours, not the theme.
class TipOfTheDayWindow : public QDialog
{
    Q_OBJECT

public:
    TipOfTheDayWindow(UserDefaults& defaults, const KeyboardShortcutSettings& shortcuts,
                      QWidget* parent = nullptr);

    // Shows it centred on its screen, in front, with the keyboard.
    void showWindow();

    const TipOfTheDay& tips() const { return m_tips; }
    QLabel* categoryLabel() const { return m_category; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }
    QLabel* shortcutLabel() const { return m_shortcut; }
    QFrame* shortcutBox() const { return m_shortcutBox; }
    QLabel* pageLabel() const { return m_page; }
    QCheckBox* showOnLaunchCheckBox() const { return m_showOnLaunch; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* closeButton() const { return m_close; }

private:
    void buildControls();
    void updateTipDisplay();

    UserDefaults& m_defaults;
    TipOfTheDay m_tips;
    QLabel* m_category;
    QLabel* m_title;
    QLabel* m_description;
    QLabel* m_shortcut;
    QFrame* m_shortcutBox;
    QLabel* m_page;
    QCheckBox* m_showOnLaunch;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_close;
};
