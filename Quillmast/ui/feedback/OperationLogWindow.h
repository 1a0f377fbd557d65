#pragma once

#include <QWidget>

class OperationHistoryManager;
struct OperationHistoryEntry;
class QLabel;
class QTableWidget;

// The "Operation Log" window: the persistent log of ended operations,
// newest first, in seven columns, kept current as records arrive, with a
// "Clear Log" button that empties it without asking. It steps behind a
// window that opens a dialog over it.
class OperationLogWindow : public QWidget
{
    Q_OBJECT

public:
    enum Column { when, operation, status, files, size, source, destination, columnCount };

    explicit OperationLogWindow(OperationHistoryManager& history, QWidget* parent = nullptr);

    // The text of one cell; the home folder reads "~" in the path columns.
    static QString cellText(const OperationHistoryEntry& entry, Column column);

    // Shows it centred over the window, or the screen without one, and brings it to the front.
    void showOver(QWidget* window);

    QTableWidget* table() const { return m_table; }
    QLabel* emptyLabel() const { return m_emptyLabel; }

private:
    void reload();

    OperationHistoryManager& m_history;
    QTableWidget* m_table;
    QLabel* m_emptyLabel;
};
