#pragma once

#include "Quillmast/model/appremover/AppDeleterSession.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// The "Delete Application" window: the applications and what they left,
// each with a check box, the total of the checked rows, and Move to Trash.
// It opens at once and fills when the rows are measured. GUI thread only.
class AppDeleterPanel : public QWidget
{
    Q_OBJECT

public:
    AppDeleterPanel(QStringList appPaths, AppDeleterServices services, QWidget* parent = nullptr);
    ~AppDeleterPanel() override;

    // Called once after a deletion run, when the window has closed.
    void setOnComplete(std::function<void()> onComplete) { m_onComplete = std::move(onComplete); }
    // Centred on relativeTo's frame, else on the screen.
    void show(QWidget* relativeTo);

    AppDeleterSession& session() const { return *m_session; }
    QTableWidget* tableView() const { return m_table; }
    QLabel* appNameLabel() const { return m_appNameLabel; }
    QLabel* totalSizeLabel() const { return m_totalSizeLabel; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* selectAllButton() const { return m_selectAllButton; }
    QPushButton* deselectAllButton() const { return m_deselectAllButton; }

    QCoro::Task<> deleteClicked();

private:
    void buildWindow();
    void reloadTable();
    void applyTheme();
    void updateTotalSize();
    void showIcon();
    QWidget* pathCell(const AssociatedFile& file) const;

    AppDeleterSession* m_session;
    QLabel* m_appIconView = nullptr;
    QLabel* m_appNameLabel = nullptr;
    QLabel* m_subheading = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_totalSizeLabel = nullptr;
    QPushButton* m_selectAllButton = nullptr;
    QPushButton* m_deselectAllButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    std::function<void()> m_onComplete;
    bool m_running = false;
};
