#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class NotificationCenter;
class QPushButton;
class QTableWidget;
class ThemeManager;
class UserPrompter;
class WorkspaceManager;
struct Workspace;

// The workspaces panel: the store's workspaces with their two locations,
// Save Current (asks for a name, then asks the main window by notification
// to save its panes), Remove (at once, without asking) and Open (also
// Return and a double click), which closes the panel and hands the chosen
// workspace to the callback. It keeps no copy of the list and reloads it
// after each of its actions and every theme change. A window of its own,
// deleted when closed. GUI thread.
class WorkspacePanelController : public QWidget
{
    Q_OBJECT

public:
    using OnSelected = std::function<void(const Workspace&)>;

    struct Services
    {
        WorkspaceManager& store;
        ThemeManager& themes;
        UserPrompter& prompter;
        NotificationCenter& notifications;
    };

    WorkspacePanelController(Services services, OnSelected onWorkspaceSelected, QWidget* parent = nullptr);

    QTableWidget* tableView() const { return m_table; }
    QWidget* backgroundView() const { return m_background; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* openButton() const { return m_openButton; }

    // Centred on the window, or on the screen without one; then shown in front.
    void showRelativeTo(QWidget* window);

    QCoro::Task<> saveCurrentWorkspace();
    void removeSelectedWorkspace();
    void openWorkspace();
    void applyTheme();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setupUI();
    void themeDidChange();
    void reloadTable();
    int selectedRow() const;

    Services m_services;
    OnSelected m_onWorkspaceSelected;
    QWidget* m_background;
    QTableWidget* m_table;
    QPushButton* m_saveButton;
    QPushButton* m_removeButton;
    QPushButton* m_openButton;
};
