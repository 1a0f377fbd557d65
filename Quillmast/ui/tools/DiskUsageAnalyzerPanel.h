#pragma once

#include "Quillmast/model/diskusage/DiskUsageListing.h"
#include "Quillmast/model/diskusage/DiskUsageScan.h"

#include <QHash>
#include <QIcon>
#include <QWidget>

#include <functional>

class DiskUsageAnalysis;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The "Disk Usage Analyzer" window: what each entry of a folder or volume
// takes on disk, as a sortable table with bars and percentages. The user
// picks a volume or the home folder, drills into a folder by double-click
// and shows a folder in the pane. Scans run off the GUI thread and a new
// target cancels the running one; closing the window cancels it too.
class DiskUsageAnalyzerPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DiskUsageAnalyzerPanel(QWidget* parent = nullptr);
    ~DiskUsageAnalyzerPanel() override;

    // Receives a folder to show in the active pane.
    void setOnNavigate(std::function<void(const QString&)> onNavigate) { m_onNavigate = std::move(onNavigate); }
    void analyze(const QString& path);

    const QString& currentPath() const { return m_currentPath; }
    const QList<DiskUsageItem>& filteredItems() const { return m_filteredItems; }
    quint64 totalSize() const { return m_totalSize; }
    bool isScanning() const;

    QComboBox* volumePopup() const { return m_volumePopup; }
    QLineEdit* searchField() const { return m_searchField; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QPushButton* openInPaneButton() const { return m_openInPaneButton; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* pathLabel() const { return m_pathLabel; }
    QTableWidget* table() const { return m_table; }

    void tableDoubleClicked(int row);
    void openInPaneClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUI();
    void setupTableColumns();
    void populateVolumePopup();
    void updateVolumePopupSelection(const QString& path);
    void volumeSelected(int index);
    void scanFinished(const DiskUsageScan::Result& result);
    void scanFailed();
    void applyFilterAndSort();
    void updateStatusLabel();
    void sortClicked(int column);
    void fillRow(int row, const DiskUsageItem& item);
    QIcon iconOf(const DiskUsageItem& item);
    void navigate(const QString& folder) const;

    DiskUsageAnalysis* m_analysis;
    std::function<void(const QString&)> m_onNavigate;
    QComboBox* m_volumePopup = nullptr;
    QProgressBar* m_spinner = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_openInPaneButton = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_statusLabel = nullptr;
    QList<DiskUsageItem> m_items;
    QList<DiskUsageItem> m_filteredItems;
    quint64 m_totalSize = 0;
    QString m_currentPath;
    DiskUsageListing::SortKey m_sortKey = DiskUsageListing::SortKey::size;
    bool m_ascending = false;
    QHash<QString, QIcon> m_icons;
};
