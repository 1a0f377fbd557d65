#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class FolderSyncSession;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class SyncletManager;
class UserPrompter;
struct SyncItem;

// The "Folder Sync" window: two folders, the rows of their comparison with
// what synchronising will do to each, four filter switches and the saved
// presets. A thin view of a FolderSyncSession; closing it stops a running
// synchronisation after the row in progress.
class FolderSyncWindow : public QWidget
{
    Q_OBJECT

public:
    FolderSyncWindow(const QString& leftPath, const QString& rightPath, UserPrompter& prompter,
                     SyncletManager& synclets, QWidget* parent = nullptr);
    ~FolderSyncWindow() override;

    FolderSyncSession& session() const { return *m_session; }
    // Called after "Close" closed the window; the close button does not call it.
    void setOnComplete(std::function<void()> onComplete) { m_onComplete = std::move(onComplete); }
    // Centred on parent's frame, else on the screen.
    void showOver(QWidget* parent);

    // The texts and symbols the rows show.
    static QString statusSymbol(int status);
    static QString actionText(int action);

    QTableWidget* table() const { return m_table; }
    QPushButton* compareButton() const { return m_compare; }
    QPushButton* syncButton() const { return m_sync; }
    QLabel* statusLabel() const { return m_status; }
    QList<QPushButton*> filterButtons() const { return m_filters; }
    QToolButton* presetsButton() const { return m_presets; }

    QCoro::Task<> browse(bool left);
    QCoro::Task<> saveCurrentAsPreset();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRows();
    void refresh();
    void fillTable();
    void rebuildPresetsMenu();
    void applyTheme();
    void readFilters();

    FolderSyncSession* m_session;
    UserPrompter& m_prompter;
    SyncletManager& m_synclets;
    std::function<void()> m_onComplete;
    QLineEdit* m_leftField = nullptr;
    QLineEdit* m_rightField = nullptr;
    QList<QLabel*> m_sideLabels;
    QList<QPushButton*> m_filters;
    QToolButton* m_presets = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_spinner = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_sync = nullptr;
};
