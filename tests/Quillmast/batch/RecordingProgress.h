#pragma once

#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/ProgressPresenter.h"

#include <QStringList>

#include <functional>

namespace test {

// What a batch's progress window was told, in order: "retry:<text>",
// "pause" for every countdown step, "dismiss"; and the files done of every
// progress update. Cancel works as the
// window's button: the flag, then the batch's handler. With cancelAtFile
// set, Cancel is pressed from the first report of that many files done.
class RecordingProgress : public ProgressPresenter
{
public:
    QStringList events;
    QList<int> filesReported;
    bool cancelled = false;
    std::function<void()> onCancel;
    int cancelAtFile = 0;
    // The files done of the report that pressed Cancel.
    int cancelledAtFile = 0;

    std::unique_ptr<OperationProgressView> show(FileOperationType, int, std::optional<qint64>,
                                                QPointer<QObject>) override
    {
        cancelled = false;
        return std::make_unique<View>(*this);
    }
    void pressCancel()
    {
        cancelled = true;
        if (onCancel)
            onCancel();
    }

private:
    class View : public OperationProgressView
    {
    public:
        explicit View(RecordingProgress& owner)
            : m_owner(owner)
        {
        }
        void updateProgress(const QString&, qint64, qint64, int filesCompleted, int) override
        {
            m_owner.filesReported.append(filesCompleted);
            if (m_owner.cancelAtFile > 0 && !m_owner.cancelled && filesCompleted >= m_owner.cancelAtFile) {
                m_owner.cancelledAtFile = filesCompleted;
                m_owner.pressCancel();
            }
        }
        bool isCancelled() const override { return m_owner.cancelled; }
        void dismiss() override { m_owner.events.append(QStringLiteral("dismiss")); }
        void setRetryStatus(const QString& text) override { m_owner.events.append("retry:" + text); }
        void markCancelled() override { m_owner.cancelled = true; }
        void setOnCancel(std::function<void()> onCancel) override { m_owner.onCancel = std::move(onCancel); }

    private:
        RecordingProgress& m_owner;
    };
};

}  // namespace test
