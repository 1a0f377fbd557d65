#pragma once

#include <QWidget>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class SidebarConfiguration;

// The Sidebar page: every section of the sidebar with a checkbox that shows
// or hides it, and buttons that move the selected section or restore the
// defaults. It keeps no copy: each change goes to the configuration, which
// saves and announces it, and the page reloads from the announcement, so a
// change the sidebar makes shows here at once too.
class SidebarSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SidebarSettingsPage(SidebarConfiguration& configuration, QWidget* parent = nullptr);

    QTableWidget* tableView() const { return m_table; }
    QPushButton* moveUpButton() const { return m_moveUp; }
    QPushButton* moveDownButton() const { return m_moveDown; }
    QPushButton* resetButton() const { return m_reset; }

    void moveSectionUp();
    void moveSectionDown();
    void resetToDefault();

private:
    void reload();
    void toggleVisible(QTableWidgetItem* item);
    void moveSelected(int offset);
    int selectedRow() const;
    void updateButtonState();

    SidebarConfiguration& m_configuration;
    QTableWidget* m_table;
    QPushButton* m_moveUp;
    QPushButton* m_moveDown;
    QPushButton* m_reset;
};
