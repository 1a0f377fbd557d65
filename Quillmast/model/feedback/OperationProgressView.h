#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QUuid;
class TransferThrottle;

// The progress window of one running operation as model code drives it:
// the application shows a FileOperationProgressPanel over the window, tests
// keep what was reported. The calls after dismiss() change nothing; the
// ones with a body here matter only to windows of long batches.
class OperationProgressView
{
public:
    virtual ~OperationProgressView() = default;

    virtual void updateProgress(const QString& currentFile, qint64 bytesCompleted, qint64 bytesTotal,
                                int filesCompleted, int filesTotal)
        = 0;
    // The user pressed Cancel; the window has closed already.
    virtual bool isCancelled() const = 0;
    virtual void dismiss() = 0;

    // The preparing look: text as the title, no current item.
    virtual void setPreflightStatus(const QString& /*text*/) { }
    // Leaves the preparing look: the title counts items (and files when they differ).
    virtual void setItemCount(int /*count*/, std::optional<int> /*fileCount*/,
                              FileOperationType /*operation*/)
    {
    }
    // Replaces the current item's line, as a retry's countdown does.
    virtual void setRetryStatus(const QString& /*text*/) { }
    virtual void setPaused(bool /*paused*/) { }
    // Sets the cancelled flag only: nothing runs, nothing closes.
    virtual void markCancelled() { }
    // The activity whose pause the window's Pause button asks for.
    virtual void setActivityID(const QUuid& /*id*/) { }
    // Runs on the GUI thread when the user presses Cancel.
    virtual void setOnCancel(std::function<void()> /*onCancel*/) { }
    // The byte-rate cap the window's speed menu changes; none without one.
    virtual std::shared_ptr<TransferThrottle> throttle() const { return {}; }
};
