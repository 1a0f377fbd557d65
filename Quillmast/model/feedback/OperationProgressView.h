#pragma once

#include <QString>

// The progress window of one running operation as model code drives it:
// the application shows a FileOperationProgressPanel over the window, tests
// keep what was reported.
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
};
