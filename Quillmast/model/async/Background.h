#pragma once

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/runtime/IoPool.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

// How coroutines on the GUI thread hand blocking work to the shared I/O pool
// and come back. A coroutine resumes on the thread that awaited, which for
// model code is the GUI thread; after every co_await it re-checks whatever
// may have changed meanwhile (a QPointer to itself, a generation counter).
//
// GCC 12 destroys a lambda or a brace-initialised aggregate that is created
// inside a co_await expression twice. Name it, or the task, first:
//     auto task = onIoPool([path] { return provider->stat(path); });
//     const FileItem item = co_await task;

namespace async_detail {

// The result or the exception of work done on a worker, carried back to the
// awaiting thread. QtConcurrent would wrap a foreign exception in
// QUnhandledException and would need a copyable result; this keeps both as they are.
template <typename R>
class Outcome
{
public:
    template <typename F>
    void capture(F& work) noexcept
    {
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                m_value.emplace(work());
        } catch (...) {
            m_error = std::current_exception();
        }
    }

    R take()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*m_value);
    }

private:
    std::conditional_t<std::is_void_v<R>, std::monostate, std::optional<R>> m_value;
    std::exception_ptr m_error;
};

// Drains a stream on a worker and hands its portions to the awaiting thread;
// see drainInPortions().
template <typename T>
class PortionDrain
{
public:
    using OnPortion = std::function<void(std::vector<T>)>;

    PortionDrain(AsyncStream<T> stream, std::size_t portionSize, QObject* receiver, OnPortion onPortion)
        : m_state(std::make_shared<State>(State{std::move(stream), std::max<std::size_t>(portionSize, 1),
                                                receiver, std::move(onPortion), {}}))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // Portions and the end travel as queued calls to one object of the
        // awaiting thread, so they arrive in the order they were sent and the
        // coroutine resumes only after the last portion was handled.
        auto* relay = new QObject;
        auto state = m_state;
        if (state->receiver) {
            QObject::connect(state->receiver, &QObject::destroyed, relay,
                             [state] { state->stream.cancel(); });
        } else {
            state->stream.cancel();
        }
        ioPool()->start([state, relay, awaiting] {
            std::exception_ptr failure;
            try {
                for (auto portion = state->stream.nextBatch(state->portionSize); !portion.empty();
                     portion = state->stream.nextBatch(state->portionSize)) {
                    auto handOver = [state, portion = std::move(portion)]() mutable {
                        state->deliver(std::move(portion));
                    };
                    QMetaObject::invokeMethod(relay, std::move(handOver), Qt::QueuedConnection);
                }
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(
                relay,
                [state, relay, awaiting, failure] {
                    if (!state->error)
                        state->error = failure;
                    relay->deleteLater();
                    awaiting.resume();
                },
                Qt::QueuedConnection);
        });
    }

    void await_resume()
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
    }

private:
    struct State
    {
        AsyncStream<T> stream;
        std::size_t portionSize;
        QPointer<QObject> receiver;
        OnPortion onPortion;
        // Set and read on the awaiting thread only.
        std::exception_ptr error;

        void deliver(std::vector<T> portion)
        {
            if (error || !receiver)
                return;
            try {
                onPortion(std::move(portion));
            } catch (...) {
                error = std::current_exception();
                stream.cancel();
            }
        }
    };

    std::shared_ptr<State> m_state;
};

// Waits for a future and resumes from the awaiting thread's event loop even
// when the future has already finished, so work that was quicker than its
// caller never resumes the coroutine inside the call that started it.
class EventLoopResume
{
public:
    explicit EventLoopResume(QFuture<void> future)
        : m_future(std::move(future))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // A watcher given a finished future reports it through the event loop.
        auto* watcher = new QFutureWatcher<void>;
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, awaiting] {
            watcher->deleteLater();
            awaiting.resume();
        });
        watcher->setFuture(m_future);
    }

    void await_resume() const noexcept {}

private:
    QFuture<void> m_future;
};

}  // namespace async_detail

// Runs work on the shared I/O pool and resumes the awaiting coroutine on its
// own thread, always through its event loop, with work's result; whatever
// work throws is rethrown there.
template <typename F>
auto onIoPool(F work) -> QCoro::Task<std::invoke_result_t<F&>>
{
    using Result = std::invoke_result_t<F&>;
    auto outcome = std::make_shared<async_detail::Outcome<Result>>();
    // Named, not a temporary in the co_await: see the note at the top.
    auto capture = [outcome, work = std::move(work)]() mutable { outcome->capture(work); };
    async_detail::EventLoopResume done(QtConcurrent::run(ioPool(), std::move(capture)));
    co_await done;
    co_return outcome->take();
}

// Waits for a stream's values on a worker and calls onPortion with them on
// the awaiting thread, in order, up to portionSize values at a time. Ends
// after the last portion when the stream ends, or rethrows the stream's error.
// When receiver is destroyed the stream is cancelled and the task ends
// quietly; an exception thrown by onPortion cancels the stream and is rethrown.
template <typename T, typename OnPortion>
QCoro::Task<> drainInPortions(AsyncStream<T> stream, std::size_t portionSize, QObject* receiver,
                              OnPortion onPortion)
{
    async_detail::PortionDrain<T> drain(std::move(stream), portionSize, receiver, std::move(onPortion));
    co_await drain;
}
