#pragma once

#include "Quillmast/model/processes/ProcessItem.h"
#include "Quillmast/model/processes/ProcessListing.h"

#include <QHash>
#include <QIcon>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ProcessMonitorManager;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class UserPrompter;

// The "Process Viewer" window: every process the sampler lists, with a
// filter, sortable columns, details on double-click and Force Quit after a
// confirmation. Sampling runs while the window is shown; closing it stops
// sampling, and showing it again keeps the filter, column order and sort.
class ProcessViewerPanel : public QWidget
{
    Q_OBJECT

public:
    ProcessViewerPanel(ProcessMonitorManager& monitor, UserPrompter& prompter, QWidget* parent = nullptr);
    ~ProcessViewerPanel() override;

    // Shows the window in front and starts sampling.
    void bringToFront();

    QLineEdit* searchField() const { return m_searchField; }
    QPushButton* forceQuitButton() const { return m_forceQuitButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QTableWidget* table() const { return m_table; }
    const QList<ProcessItem>& filteredProcesses() const { return m_filteredProcesses; }

    QCoro::Task<> forceQuitClicked();
    QCoro::Task<> showDetails(int row);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUI();
    void setupTableColumns();
    void processListDidUpdate();
    void applyFilterAndSort();
    void updateStatusLabel();
    void fillRow(int row, const ProcessItem& process);
    void sortClicked(int column);
    QIcon iconOf(const ProcessItem& process);

    ProcessMonitorManager& m_monitor;
    UserPrompter& m_prompter;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_forceQuitButton = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_statusLabel = nullptr;
    QList<ProcessItem> m_processes;
    QList<ProcessItem> m_filteredProcesses;
    ProcessListing::SortKey m_sortKey = ProcessListing::SortKey::name;
    bool m_ascending = true;
    QHash<QString, QIcon> m_icons;
};
