#pragma once

#include <memory>
#include <utility>

class TransferCancellationToken;
class TransferThrottle;

// The transfer control values bound to the running thread.
struct TransferBinding
{
    std::shared_ptr<TransferCancellationToken> token;
    std::shared_ptr<TransferThrottle> throttle;
};

// Binds a transfer's token and throttle to the current thread for the
// scope's life; TransferCancellationToken::current() and
// TransferThrottle::current() read them. The binding in force before the
// scope comes back when it ends, so scopes nest. Code that moves part of a
// transfer to another thread takes current() (or uses bound()) and binds it
// there with its own scope.
class TransferScope
{
public:
    explicit TransferScope(TransferBinding binding);
    TransferScope(std::shared_ptr<TransferCancellationToken> token,
                  std::shared_ptr<TransferThrottle> throttle);
    ~TransferScope();
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;

    // What is bound to this thread now (both null outside any scope).
    static TransferBinding current();

    // Wraps work so that it runs under this thread's current binding on
    // whatever thread later calls it.
    template <typename Work> static auto bound(Work work)
    {
        return [binding = current(), work = std::move(work)](auto&&... args) mutable {
            TransferScope scope(binding);
            return work(std::forward<decltype(args)>(args)...);
        };
    }

private:
    TransferBinding m_previous;
};
