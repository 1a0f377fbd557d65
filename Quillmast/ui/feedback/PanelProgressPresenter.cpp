#include "Quillmast/ui/feedback/PanelProgressPresenter.h"

#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/ui/feedback/WidgetPrompter.h"

namespace {

// A panel as the operation sees it. The panel deletes itself once
// cancelled or dismissed, so the cancel is remembered here.
class PanelProgressView : public OperationProgressView
{
public:
    explicit PanelProgressView(FileOperationProgressPanel* panel)
        : m_panel(panel)
        , m_cancelled(std::make_shared<bool>(false))
    {
        m_panel->setOnCancel([cancelled = m_cancelled] { *cancelled = true; });
    }
    ~PanelProgressView() override { dismiss(); }

    void updateProgress(const QString& currentFile, qint64 bytesCompleted, qint64 bytesTotal,
                        int filesCompleted, int filesTotal) override
    {
        if (m_panel)
            m_panel->updateProgress(currentFile, bytesCompleted, bytesTotal, filesCompleted, filesTotal);
    }
    bool isCancelled() const override { return *m_cancelled || (m_panel && m_panel->cancelled()); }
    void dismiss() override
    {
        if (m_panel)
            m_panel->dismiss();
    }

private:
    QPointer<FileOperationProgressPanel> m_panel;
    std::shared_ptr<bool> m_cancelled;
};

}  // namespace

std::unique_ptr<OperationProgressView>
PanelProgressPresenter::show(FileOperationType operation, int itemCount,
                             std::optional<qint64> defaultBytesPerSecond, QPointer<QObject> window)
{
    auto* panel = new FileOperationProgressPanel(operation, itemCount, defaultBytesPerSecond, m_services);
    panel->show(WidgetPrompter::windowOf(window));
    return std::make_unique<PanelProgressView>(panel);
}
