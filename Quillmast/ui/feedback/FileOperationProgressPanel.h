#pragma once

#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/feedback/ProgressMeter.h"

#include <QList>
#include <QPoint>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ActivityManager;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TransferThrottle;

// What a progress panel uses; null means the shared registry, the system
// clock and the standard defaults.
// The small floating window of one long file operation: title, bar, the
// item being worked on, a status line, Pause, Cancel and a throttle menu
// that changes the running transfer's cap at once. It does no work: its
// owner feeds it reports and dismisses it; it hands back Cancel (onCancel),
// Pause and Resume (through the activity registry, whose handlers the owner
// registered and which call setPaused) and the cap (the shared throttle the
// transfer reads). Several cascade over one window. GUI thread only.
class FileOperationProgressPanel : public QWidget
{
    Q_OBJECT

public:
    // The cap starts at defaultBytesPerSecond, else at the transfer
    // settings' local copy limit. Pause and Resume go through the
    // context's activities; its clock times the rate.
    FileOperationProgressPanel(FileOperationType operation, int itemCount,
                               std::optional<qint64> defaultBytesPerSecond,
                               const AppContext& app = AppContext::shared());
    ~FileOperationProgressPanel() override;

    // Over a window: placed on it, cascaded below the panels already there,
    // and kept above it. Starts the half-second tick.
    void show(QWidget* relativeTo);
    // Stops the tick and closes the panel; it deletes itself afterwards, so
    // owners hold it by QPointer.
    void dismiss();

    void setItemCount(int count, std::optional<int> fileCount, FileOperationType operation);
    void updateProgress(const QString& currentFile, qint64 bytesCompleted, qint64 bytesTotal,
                        int filesCompleted, int filesTotal);
    void setPreflightStatus(const QString& text, std::optional<double> fraction);
    void setRetryStatus(const QString& text);
    // What the owner's pause and resume handlers call.
    void setPaused(bool paused);
    // Sets the flag only: no callback, no closing.
    void markCancelled() { m_isCancelled = true; }
    bool cancelled() const { return m_isCancelled; }

    // The registry's activity this panel mirrors; Pause shows while there is one.
    std::optional<QUuid> activityID() const { return m_activityID; }
    void setActivityID(const std::optional<QUuid>& id);
    void setOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }
    const std::shared_ptr<TransferThrottle>& throttle() const { return m_throttle; }

    // The half-second beat the panel's timer runs: stalls and elapsed time.
    void tick();

    const ProgressMeter& meter() const { return m_meter; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* currentFileLabel() const { return m_currentFileLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QProgressBar* busyBar() const { return m_busyBar; }
    QPushButton* pauseButton() const { return m_pauseButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QComboBox* throttlePopup() const { return m_throttlePopup; }

    // Where a panel of size goes over parentFrame: centred on it, moved 24
    // right and down while another panel's origin lies within 4 of it (at
    // most 20 times), then kept inside the screen area when there is one.
    static QPoint origin(const QSize& size, const QRect& parentFrame, const QList<QPoint>& otherPanels,
                         const std::optional<QRect>& screenArea);

private:
    void setupUi(FileOperationType operation);
    void refresh();
    void pauseButtonClicked();
    void cancelButtonClicked();
    void throttleChanged(int index);

    ActivityManager& m_activities;
    ProgressMeter m_meter;
    std::shared_ptr<TransferThrottle> m_throttle;
    std::optional<QUuid> m_activityID;
    std::function<void()> m_onCancel;
    bool m_isCancelled = false;
    QLabel* m_titleLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QProgressBar* m_busyBar = nullptr;
    QLabel* m_currentFileLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_throttleLabel = nullptr;
    QComboBox* m_throttlePopup = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QTimer* m_tickTimer = nullptr;
};
