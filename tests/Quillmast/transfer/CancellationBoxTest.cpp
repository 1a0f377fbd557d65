/*
 * Checks how the box passes pause and cancel on to the token installed in it.
 */
#include "Quillmast/model/transfer/CancellationBox.h"

#include "TessalCore/transfer/TransferCancellationToken.h"

#include <gtest/gtest.h>

namespace {

TEST(CancellationBoxTest, ATokenInstalledWhilePausedStartsPaused)
{
    CancellationBox box;
    box.pause();
    auto token = std::make_shared<TransferCancellationToken>();
    // The pause came before the token existed, so set has to hand it over.
    box.set(token);
    EXPECT_TRUE(token->isPaused());

    box.resume();
    EXPECT_FALSE(token->isPaused());
    EXPECT_FALSE(box.isPaused());
}

TEST(CancellationBoxTest, CancelReachesTheInstalledTokenAndStaysAfterClear)
{
    CancellationBox box;
    auto token = std::make_shared<TransferCancellationToken>();
    box.set(token);
    box.cancel();
    EXPECT_TRUE(token->isCancelled());

    box.clear();
    EXPECT_TRUE(box.isCancelled());
}

// Unlike a pause, an earlier cancel is not handed to a token installed later; the box alone
// remembers it.
TEST(CancellationBoxTest, CancelWithoutATokenLeavesTheNextTokenAlone)
{
    CancellationBox box;
    box.cancel();
    auto token = std::make_shared<TransferCancellationToken>();
    box.set(token);
    EXPECT_TRUE(box.isCancelled());
    EXPECT_FALSE(token->isCancelled());
}

}  // namespace
