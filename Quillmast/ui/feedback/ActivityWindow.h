#pragma once

#include <QWidget>

class ActivityManager;
class QLabel;
class QMenu;
class QTableWidget;

// The "Activity" window: one row per operation of the registry, newest
// first, kept current as the registry changes. A row's context menu
// pauses, resumes or cancels it; "Clear Completed" drops the ended ones.
class ActivityWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityWindow(ActivityManager& activities, QWidget* parent = nullptr);

    // Fills menu with "Pause", "Resume" and "Cancel" for the row's item,
    // each enabled only when it applies; none applies without an item.
    void fillMenu(QMenu& menu, int row);
    // Shows it centred on the screen, also when it is already up.
    void showCentred();

    QTableWidget* table() const { return m_table; }
    QLabel* emptyLabel() const { return m_emptyLabel; }

private:
    void reload();
    void showMenu(const QPoint& position);

    ActivityManager& m_activities;
    QTableWidget* m_table;
    QLabel* m_emptyLabel;
};
