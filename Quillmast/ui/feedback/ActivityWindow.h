#pragma once

#include <QWidget>

class ActivityManager;
class ActivityTable;
class QLabel;
class QMenu;

// The "Activity" window: one row per operation of the registry, newest
// first, kept current as the registry changes. A row's context menu
// pauses, resumes or cancels it; a row dragged between two others moves
// there in the registry; "Clear Completed" drops the ended ones. It steps
// behind a window that opens a dialog over it.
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

    ActivityTable* table() const { return m_table; }
    QLabel* emptyLabel() const { return m_emptyLabel; }

private:
    void reload();
    void showMenu(const QPoint& position);

    ActivityManager& m_activities;
    ActivityTable* m_table;
    QLabel* m_emptyLabel;
};
