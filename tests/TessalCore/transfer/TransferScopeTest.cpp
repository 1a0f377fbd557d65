/*
 * Checks how a scope binds a cancellation token and a throttle to the thread it is made on. While
 * it lives, current() gives what it was handed; when it ends, the outer binding is back. Another
 * thread sees the binding only through work wrapped by bound().
 */
#include "TessalCore/transfer/TransferScope.h"

#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <gtest/gtest.h>

#include <thread>

TEST(TransferScope, BindsForItsLifeAndRestoresTheOuterBinding)
{
    auto outerToken = std::make_shared<TransferCancellationToken>();
    auto innerToken = std::make_shared<TransferCancellationToken>();
    auto throttle = std::make_shared<TransferThrottle>(1000);
    EXPECT_EQ(TransferCancellationToken::current(), nullptr);
    EXPECT_EQ(TransferThrottle::current(), nullptr);
    {
        TransferScope outer(outerToken, throttle);
        EXPECT_EQ(TransferCancellationToken::current(), outerToken);
        EXPECT_EQ(TransferThrottle::current(), throttle);
        {
            // A null throttle is bound as such: it hides the outer one instead of letting it show
            // through.
            TransferScope inner(innerToken, nullptr);
            EXPECT_EQ(TransferCancellationToken::current(), innerToken);
            EXPECT_EQ(TransferThrottle::current(), nullptr);
        }
        EXPECT_EQ(TransferCancellationToken::current(), outerToken);
        EXPECT_EQ(TransferThrottle::current(), throttle);
    }
    EXPECT_EQ(TransferCancellationToken::current(), nullptr);
}

TEST(TransferScope, BindingIsPerThreadAndTravelsWithBoundWork)
{
    auto token = std::make_shared<TransferCancellationToken>();
    auto throttle = std::make_shared<TransferThrottle>(1000);
    TransferScope scope(token, throttle);

    TransferBinding unbound;
    // The join comes before the check, so the other thread has finished writing the variable when
    // it is read.
    std::thread([&] { unbound = TransferScope::current(); }).join();
    EXPECT_EQ(unbound.token, nullptr);

    TransferBinding carried;
    // Wrapped here, where the scope is in force, and run on a thread that has no binding of its
    // own.
    auto work = TransferScope::bound([&] { carried = TransferScope::current(); });
    std::thread(work).join();
    EXPECT_EQ(carried.token, token);
    EXPECT_EQ(carried.throttle, throttle);
}
