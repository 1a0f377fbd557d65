#pragma once

#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/ui/feedback/FileOperationProgressPanel.h"

// The application's ProgressPresenter: each operation gets a
// FileOperationProgressPanel over the window that runs it.
class PanelProgressPresenter : public ProgressPresenter
{
public:
    explicit PanelProgressPresenter(AppContext app = AppContext::shared())
        : m_app(app)
    {
    }

    std::unique_ptr<OperationProgressView> show(FileOperationType operation, int itemCount,
                                                std::optional<qint64> defaultBytesPerSecond,
                                                QPointer<QObject> window) override;

private:
    AppContext m_app;
};
