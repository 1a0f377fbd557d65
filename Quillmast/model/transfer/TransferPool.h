#pragma once

#include "Quillmast/model/async/Background.h"

class QThreadPool;

// The pool long transfers run on. A transfer may hold its thread for hours,
// so it never takes one of the I/O pool's, which listings wait on.
QThreadPool* transferPool();

// Runs work on the transfer pool and resumes the awaiting coroutine on its
// own thread with the result, rethrowing whatever work threw (see onIoPool).
template <typename F> auto onTransferPool(F work) -> QCoro::Task<std::invoke_result_t<F&>>
{
    using Result = std::invoke_result_t<F&>;
    auto outcome = std::make_shared<async_detail::Outcome<Result>>();
    auto capture = [outcome, work = std::move(work)]() mutable { outcome->capture(work); };
    const QFuture<void> done = QtConcurrent::run(transferPool(), std::move(capture));
    co_await done;
    co_return outcome->take();
}
