#pragma once

#include <QMainWindow>

// The application's main window. The two panes, menus and bars arrive with
// their own subsystems; until then it stands empty with its title.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
};
