#include "TessalCore/transfer/TransferPacer.h"

#include "TessalCore/transfer/TransferCancellationToken.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// One call of a pacing scenario: move the clock, optionally pause and
// resume the token, then ask for the delay.
struct Step
{
    std::chrono::milliseconds advance;
    qint64 totalBytes;
    qint64 cap;
    double expected;
    bool pauseAndResume = false;
};

struct PacingCase
{
    const char* name;
    bool withToken;
    std::vector<Step> steps;
};

class PacingWindow : public testing::TestWithParam<PacingCase>
{
};

}  // namespace

TEST_P(PacingWindow, AnswersTheDelayOfEachCall)
{
    ManualClock clock;
    TransferPacer pacer(clock);
    TransferCancellationToken token;
    int call = 0;
    for (const Step& step : GetParam().steps) {
        clock.advance(step.advance);
        if (step.pauseAndResume) {
            token.pause();
            token.resume();
        }
        EXPECT_DOUBLE_EQ(pacer.delay(step.totalBytes, step.cap, GetParam().withToken ? &token : nullptr),
                         step.expected)
            << "call " << call;
        ++call;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacingWindow,
    testing::Values(
        // The first call with a cap starts the window, whenever the pacer was made.
        PacingCase{"FirstCallStartsTheWindow", false, {{10s, 500, 100, 5.0}}},
        PacingCase{"TimeSpentCountsAgainstTheWait", false, {{0s, 0, 100, 0.0}, {1s, 500, 100, 4.0}}},
        PacingCase{"NoWaitOnceBehindSchedule", false, {{0s, 0, 100, 0.0}, {10s, 500, 100, 0.0}}},
        PacingCase{"NoCapNoWait", false, {{0s, 1'000'000, 0, 0.0}, {0s, 2'000'000, -5, 0.0}}},
        // The bytes since the previous call belong to the new window.
        PacingCase{"CapChangeRestartsAtThePreviousCount", false, {{0s, 100, 100, 1.0}, {1s, 300, 200, 1.0}}},
        PacingCase{"ResumeRestartsTheWindow",
                   true,
                   {{0s, 0, 100, 0.0}, {500ms, 50, 100, 0.0}, {60s, 150, 100, 1.0, true}}},
        PacingCase{"TokenNeverResumedKeepsTheWindow", true, {{0s, 0, 100, 0.0}, {1s, 500, 100, 4.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransferPacer, TokenFirstGivenWithoutResumesDoesNotRestartTheWindow)
{
    ManualClock clock;
    TransferPacer pacer(clock);
    TransferCancellationToken token;
    EXPECT_DOUBLE_EQ(pacer.delay(0, 100, nullptr), 0.0);
    clock.advance(1s);
    EXPECT_DOUBLE_EQ(pacer.delay(500, 100, &token), 4.0);
}

TEST(TransferPacer, ThrottledStreamTakesItsSizeDividedByTheCap)
{
    // Four 1 MiB chunks under a cap of 1 MiB/s: each wait lets the clock
    // catch up with the bytes sent, so the stream ends at 4 s.
    ManualClock clock;
    std::chrono::nanoseconds waited{0};
    TransferPacer pacer(clock, [&](std::chrono::nanoseconds delay, TransferCancellationToken*) {
        waited += delay;
        clock.advance(std::chrono::ceil<std::chrono::milliseconds>(delay));
    });
    constexpr qint64 mebibyte = 1024 * 1024;
    for (qint64 sent = mebibyte; sent <= 4 * mebibyte; sent += mebibyte)
        pacer.pace(sent, mebibyte, nullptr);
    EXPECT_EQ(waited, 4s);
    EXPECT_DOUBLE_EQ(pacer.delay(4 * mebibyte, mebibyte, nullptr), 0.0);
}

TEST(TransferPacer, CancelEndsALongWait)
{
    TransferPacer pacer;
    TransferCancellationToken token;
    token.cancel();
    // A cap of one byte per second would otherwise wait for days.
    pacer.pace(1'000'000, 1, &token);
    EXPECT_GT(pacer.delay(1'000'000, 1, &token), 0.0);
}
