/*
 * Wraps each copy or move in a job for the transfer pool and waits for it without blocking the
 * caller. The transfer binding is read while the job is built, on the calling thread, and set
 * again on the worker.
 */
#include "Quillmast/model/transfer/TransferEngine.h"

#include "Quillmast/model/transfer/CrossProviderCopy.h"
#include "Quillmast/model/transfer/CrossProviderMove.h"
#include "Quillmast/model/transfer/TransferPool.h"
#include "TessalCore/transfer/TransferScope.h"

TransferEngine::TransferEngine(UserDefaults& defaults, DiagnosticLog& log)
    : m_settings(defaults, log)
    , m_log(log)
{
}

QCoro::Task<> TransferEngine::performCrossProviderCopy(ItemTransferRequest request)
{
    // Copies go to the worker: the engine may be gone before it ends.
    auto work = [settings = m_settings, request, binding = TransferScope::current()] {
        // Must live until run returns, since the providers read the binding during the transfer.
        const TransferScope scope(binding);
        CrossProviderCopy(settings).run(request);
    };
    auto task = onTransferPool(std::move(work));
    co_await task;
}

QCoro::Task<> TransferEngine::performCrossProviderMove(ItemTransferRequest request)
{
    // Unlike the settings, the log is captured by reference and must outlive the job.
    auto work = [settings = m_settings, &log = m_log, request, binding = TransferScope::current()] {
        const TransferScope scope(binding);
        CrossProviderMove(settings, log).run(request);
    };
    auto task = onTransferPool(std::move(work));
    co_await task;
}
