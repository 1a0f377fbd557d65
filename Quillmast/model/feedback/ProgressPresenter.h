#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"

#include <QPointer>

#include <memory>
#include <optional>

class OperationProgressView;

// Where model code opens the progress window of an operation it runs.
class ProgressPresenter
{
public:
    virtual ~ProgressPresenter() = default;

    // Shown over window (none: on its own) at once; the cap is the
    // throttle's start, none for the local copy limit.
    virtual std::unique_ptr<OperationProgressView> show(FileOperationType operation, int itemCount,
                                                    std::optional<qint64> defaultBytesPerSecond,
                                                    QPointer<QObject> window)
        = 0;
};
