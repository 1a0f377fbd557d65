#pragma once

#include <QWidget>

class QTabWidget;
class UserDefaults;

// The settings window: one tab per settings page, each page built from the
// values stored when the window opens.
class PreferencesWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PreferencesWindow(UserDefaults& defaults, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
};
