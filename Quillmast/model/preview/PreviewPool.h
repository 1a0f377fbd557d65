#pragma once

#include "Quillmast/model/async/Background.h"

#include <chrono>

class QThreadPool;

// The few threads the preview panel, Quick Look and the file viewer read a
// user's files on. A read of a file on a hung mount may never return; here
// it holds none of the I/O pool's threads, which listings wait on.
QThreadPool* previewPool();

// Before main returns, once the I/O pool has settled: waits for the reads
// under way, and ends the process with code at once, without the static
// destructors, when one is still running after the grace time (see
// settleIoPoolBeforeExit).
void settlePreviewPoolBeforeExit(int code, std::chrono::milliseconds grace);

// Runs work on the preview pool and resumes the awaiting coroutine on its
// own thread, through its event loop, with the result; whatever work throws
// is rethrown there (see onIoPool).
template <typename F> auto onPreviewPool(F work) -> QCoro::Task<std::invoke_result_t<F&>>
{
    using Result = std::invoke_result_t<F&>;
    auto outcome = std::make_shared<async_detail::Outcome<Result>>();
    // Named, not a temporary in the co_await: see Background.h.
    auto capture = [outcome, work = std::move(work)]() mutable { outcome->capture(work); };
    async_detail::EventLoopResume done(QtConcurrent::run(previewPool(), std::move(capture)));
    co_await done;
    co_return outcome->take();
}
