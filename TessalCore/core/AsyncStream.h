#pragma once

#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A stream of values filled by a producer on another thread. It is returned
// at once; next() waits for the next value, answers nothing at the end and
// rethrows the error that ended the stream. The consumer's cancel(), or
// dropping every copy of the stream, tells the producer to stop.
template <typename T>
class AsyncStream
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<T> items;
        bool finished = false;
        bool cancelled = false;
        std::exception_ptr error;
        std::function<void()> onCancel;

        void cancel()
        {
            std::function<void()> hook;
            {
                std::lock_guard lock(mutex);
                if (cancelled)
                    return;
                cancelled = true;
                hook = std::move(onCancel);
            }
            ready.notify_all();
            if (hook)
                hook();
        }
    };

    // Cancels the producer when the last consumer copy goes away.
    struct ConsumerHandle
    {
        std::shared_ptr<State> state;
        ~ConsumerHandle()
        {
            if (!state)
                return;
            bool done;
            {
                std::lock_guard lock(state->mutex);
                done = state->finished;
            }
            if (!done)
                state->cancel();
        }
    };

public:
    // The producer's end of the stream; safe to use from any thread.
    class Continuation
    {
    public:
        // Hands one value to the consumer; false once the consumer cancelled.
        bool yield(T value) const
        {
            {
                std::lock_guard lock(m_state->mutex);
                if (m_state->cancelled || m_state->finished)
                    return false;
                m_state->items.push_back(std::move(value));
            }
            m_state->ready.notify_one();
            return true;
        }
        void finish() const { finish(nullptr); }
        // Ends the stream with an error that next() rethrows after the values.
        void finish(std::exception_ptr error) const
        {
            {
                std::lock_guard lock(m_state->mutex);
                if (m_state->finished)
                    return;
                m_state->finished = true;
                m_state->error = std::move(error);
                m_state->onCancel = nullptr;
            }
            m_state->ready.notify_all();
        }
        template <typename E>
        void fail(E error) const
        {
            finish(std::make_exception_ptr(std::move(error)));
        }
        bool isCancelled() const
        {
            std::lock_guard lock(m_state->mutex);
            return m_state->cancelled;
        }
        // Runs once when the consumer cancels before the stream finished.
        void setOnCancel(std::function<void()> hook) const
        {
            bool runNow = false;
            {
                std::lock_guard lock(m_state->mutex);
                if (m_state->cancelled)
                    runNow = true;
                else
                    m_state->onCancel = std::move(hook);
            }
            if (runNow && hook)
                hook();
        }

    private:
        friend class AsyncStream;
        explicit Continuation(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        std::shared_ptr<State> m_state;
    };

    // A stream and the end that fills it.
    static std::pair<AsyncStream, Continuation> make()
    {
        auto state = std::make_shared<State>();
        return {AsyncStream(state), Continuation(state)};
    }

    // Runs the producer on the pool; whatever it throws ends the stream.
    static AsyncStream run(QThreadPool* pool, std::function<void(const Continuation&)> producer)
    {
        auto state = std::make_shared<State>();
        Continuation continuation(state);
        pool->start([continuation, producer = std::move(producer)] {
            try {
                producer(continuation);
                continuation.finish();
            } catch (...) {
                continuation.finish(std::current_exception());
            }
        });
        return AsyncStream(state);
    }

    // A stream that ends at once with an error.
    template <typename E>
    static AsyncStream failed(E error)
    {
        auto [stream, continuation] = make();
        continuation.fail(std::move(error));
        return stream;
    }

    // Waits for the next value; nothing at the end; rethrows a failure.
    std::optional<T> next()
    {
        State& s = *m_handle->state;
        std::unique_lock lock(s.mutex);
        s.ready.wait(lock, [&] { return !s.items.empty() || s.finished || s.cancelled; });
        if (s.cancelled)
            return std::nullopt;
        if (!s.items.empty()) {
            T value = std::move(s.items.front());
            s.items.pop_front();
            return value;
        }
        rethrowIfFailed(s);
        return std::nullopt;
    }

    // Waits for at least one value and takes up to max of those ready;
    // empty at the end; rethrows a failure once the values are taken.
    std::vector<T> nextBatch(std::size_t max)
    {
        State& s = *m_handle->state;
        std::unique_lock lock(s.mutex);
        s.ready.wait(lock, [&] { return !s.items.empty() || s.finished || s.cancelled; });
        std::vector<T> batch;
        if (s.cancelled)
            return batch;
        while (!s.items.empty() && batch.size() < max) {
            batch.push_back(std::move(s.items.front()));
            s.items.pop_front();
        }
        if (batch.empty())
            rethrowIfFailed(s);
        return batch;
    }

    // Every remaining value; rethrows a failure.
    std::vector<T> drain()
    {
        std::vector<T> all;
        while (auto value = next())
            all.push_back(std::move(*value));
        return all;
    }

    // Tells the producer to stop; next() then answers nothing, also for
    // values that were already waiting.
    void cancel() { m_handle->state->cancel(); }

private:
    explicit AsyncStream(std::shared_ptr<State> state)
        : m_handle(new ConsumerHandle{std::move(state)})
    {
    }

    static void rethrowIfFailed(State& s)
    {
        if (s.error && !s.cancelled) {
            auto error = s.error;
            std::rethrow_exception(error);
        }
    }

    std::shared_ptr<ConsumerHandle> m_handle;
};
