/*
 * Connects a running operation to its progress panel. The presenter creates and shows the panel,
 * then hands the operation a view that forwards each report to it. The two have separate
 * lifetimes: the panel deletes itself, while the view belongs to the operation, so the view holds
 * the panel weakly and keeps the cancel flag, the cancel callback and the throttle in shared
 * pointers. Destroying the view dismisses the panel.
 */
#include "Quillmast/ui/feedback/PanelProgressPresenter.h"

#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/ui/alerts/WidgetPrompter.h"

namespace {

// A panel as the operation sees it. The panel deletes itself once
// cancelled or dismissed, so the cancel is remembered here.
class PanelProgressView : public OperationProgressView
{
public:
    explicit PanelProgressView(FileOperationProgressPanel* panel)
        : m_panel(panel)
        , m_cancelled(std::make_shared<bool>(false))
        , m_onCancel(std::make_shared<std::function<void()>>())
        , m_throttle(panel->throttle())
    {
        // The lambda captures the shared state and not the view, so it stays valid if the panel
        // outlives the view for a moment. The flag is set before the callback runs, so a callback
        // that asks isCancelled() already gets true.
        m_panel->setOnCancel([cancelled = m_cancelled, onCancel = m_onCancel] {
            *cancelled = true;
            if (*onCancel)
                (*onCancel)();
        });
    }
    ~PanelProgressView() override { dismiss(); }

    void updateProgress(const QString& currentFile, qint64 bytesCompleted, qint64 bytesTotal,
                        int filesCompleted, int filesTotal) override
    {
        if (m_panel)
            m_panel->updateProgress(currentFile, bytesCompleted, bytesTotal, filesCompleted, filesTotal);
    }
    // The view's own flag still answers once the panel is gone; the panel's flag counts only while
    // it exists.
    bool isCancelled() const override { return *m_cancelled || (m_panel && m_panel->cancelled()); }
    void dismiss() override
    {
        if (m_panel)
            m_panel->dismiss();
    }
    void setPreflightStatus(const QString& text) override
    {
        if (m_panel)
            m_panel->setPreflightStatus(text, std::nullopt);
    }
    void setItemCount(int count, std::optional<int> fileCount, FileOperationType operation) override
    {
        if (m_panel)
            m_panel->setItemCount(count, fileCount, operation);
    }
    void setRetryStatus(const QString& text) override
    {
        if (m_panel)
            m_panel->setRetryStatus(text);
    }
    void setPaused(bool paused) override
    {
        if (m_panel)
            m_panel->setPaused(paused);
    }
    // Sets both flags without running the cancel callback.
    void markCancelled() override
    {
        *m_cancelled = true;
        if (m_panel)
            m_panel->markCancelled();
    }
    void setActivityID(const QUuid& id) override
    {
        if (m_panel)
            m_panel->setActivityID(id);
    }
    // Replaces the function inside the shared holder, so the handler given to the panel in the
    // constructor picks it up without being registered again.
    void setOnCancel(std::function<void()> onCancel) override { *m_onCancel = std::move(onCancel); }
    // Kept past the panel: a transfer may still read it while it ends.
    std::shared_ptr<TransferThrottle> throttle() const override { return m_throttle; }

private:
    // Turns null when the panel deletes itself, which is why each forwarding method tests it
    // first.
    QPointer<FileOperationProgressPanel> m_panel;
    std::shared_ptr<bool> m_cancelled;
    std::shared_ptr<std::function<void()>> m_onCancel;
    std::shared_ptr<TransferThrottle> m_throttle;
};

}  // namespace

std::unique_ptr<OperationProgressView>
PanelProgressPresenter::show(FileOperationType operation, int itemCount,
                             std::optional<qint64> defaultBytesPerSecond, QPointer<QObject> window)
{
    // No smart pointer owns the panel: it deletes itself after dismiss(), which the returned view
    // calls at the latest in its destructor.
    auto* panel = new FileOperationProgressPanel(operation, itemCount, defaultBytesPerSecond, m_app);
    panel->show(WidgetPrompter::windowOf(window));
    return std::make_unique<PanelProgressView>(panel);
}
