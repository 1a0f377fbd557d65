#pragma once

#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/ui/feedback/FileOperationProgressPanel.h"

// The application's ProgressPresenter: each operation gets a
// FileOperationProgressPanel over the window that runs it.
class PanelProgressPresenter : public ProgressPresenter
{
public:
    explicit PanelProgressPresenter(ProgressPanelServices services = {})
        : m_services(services)
    {
    }

    std::unique_ptr<OperationProgressView> show(FileOperationType operation, int itemCount,
                                                std::optional<qint64> defaultBytesPerSecond,
                                                QPointer<QObject> window) override;

private:
    ProgressPanelServices m_services;
};
