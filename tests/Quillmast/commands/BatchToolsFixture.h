#pragma once

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/feedback/ProgressPublisher.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/items/BatchCommands.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "tests/Quillmast/batch/RecordingProgress.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QCoreApplication>
#include <QSemaphore>

#include <atomic>

namespace test {

// The engine, whose worker waits at the first report of holdAtFile files
// done until the GUI thread has handled that report: a Cancel pressed from
// it reaches the copy while it still runs, however fast the disk is.
class SteppedEngine : public ItemTransfer
{
public:
    explicit SteppedEngine(ItemTransfer& engine)
        : m_engine(engine)
    {
    }

    int holdAtFile = 0;

    QCoro::Task<> performCrossProviderCopy(ItemTransferRequest request) override
    {
        return m_engine.performCrossProviderCopy(held(std::move(request)));
    }
    QCoro::Task<> performCrossProviderMove(ItemTransferRequest request) override
    {
        return m_engine.performCrossProviderMove(held(std::move(request)));
    }

private:
    ItemTransferRequest held(ItemTransferRequest request) const
    {
        if (holdAtFile <= 0 || !request.progress)
            return request;
        auto pending = std::make_shared<std::atomic_bool>(true);
        request.progress = [report = request.progress, at = holdAtFile, pending](double fraction, int files) {
            report(fraction, files);
            if (files < at || !pending->exchange(false))
                return;
            // Reports reach the GUI thread in the order they were sent, so
            // once this runs there, the report before it has run too.
            QSemaphore handled;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&handled] { handled.release(); }, Qt::QueuedConnection);
            handled.acquire();
        };
        return request;
    }

    ItemTransfer& m_engine;
};

// The pane tools' fixture with the window's copy and move batches over a
// recording progress window, private activities and a private queue.
class BatchToolsFixture : public PaneToolsFixture
{
protected:
    WindowContext batchServices()
    {
        WindowContext services{&m_prompter,   &m_progress, &m_defaults, &m_sizes,
                               &m_activities, &m_queue,    &m_undo,     &m_log,
                               &m_stepped,    nullptr,     {},          nullptr};
        services.clock = &m_everyReport;
        return services;
    }
    ActivityItem lastActivity() const { return m_activities.activities().first(); }

    RecordingProgress m_progress;
    ActivityManager m_activities{m_clock};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    TransferQueue m_queue{m_defaults};
    SteppedEngine m_stepped{m_engine};
    // An interval on between any two reports, so each one reaches the window
    // in turn, as the hold at a file needs.
    TickingClock m_everyReport{ProgressPublisher::interval};
    BatchCommands m_batches{*m_window, batchServices()};
};

}  // namespace test
