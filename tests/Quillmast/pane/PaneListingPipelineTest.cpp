/*
 * Checks how a listing through PaneListingPipeline ends and what it hands out on the way. The
 * parameterised test holds a fake folder at a gate partway through, cancels or overtakes the
 * request, then opens the gate and compares the outcome. The other test uses a ticking clock to
 * make portions fall due and stops the reading from the publisher.
 */
#include "Quillmast/model/pane/PaneListingPipeline.h"

#include "Quillmast/model/pane/RefreshTask.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <ostream>

namespace {

using Outcome = PaneListingPipeline::Outcome;

// Accepts whatever portion it gets; returning true lets the reading go on.
QCoro::Task<bool> showNothing(QList<FileItem>, NameSortKeys, qint64)
{
    co_return true;
}

struct OutcomeCase
{
    const char* name;
    QString path;
    bool cancelFirst = false;
    bool overtakenWhileReading = false;
    Outcome outcome;
    qsizetype itemCount = 0;
};

// googletest finds this by its argument type and prints the case's name instead of its raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PaneListingPipelineOutcome : public ::testing::TestWithParam<OutcomeCase>
{
protected:
    // The gate comes after 4 of the 10 entries, so the listing cannot finish before the test opens
    // it.
    PaneListingPipelineOutcome()
    {
        test::FakeFolder folder;
        folder.entries = test::numberedFiles(10);
        folder.gate = m_gate;
        folder.entriesBeforeGate = 4;
        m_provider->setFolder(QStringLiteral("/data"), folder);
    }
    ~PaneListingPipelineOutcome() override
    {
        // Opened first, also when a test ended early: a producer still held at the gate would keep
        // the wait below from returning.
        m_gate->open();
        m_provider->waitForProducers();
    }

    ManualClock m_clock;
    // The generation the pipeline takes as the newest. The request carries 1, so setting this to 2
    // makes it outdated.
    qint64 m_latest = 1;
    std::shared_ptr<test::Gate> m_gate = std::make_shared<test::Gate>();
    std::shared_ptr<test::FakeListingProvider> m_provider = std::make_shared<test::FakeListingProvider>();
};

TEST_P(PaneListingPipelineOutcome, ComesBackAsTheListingEnded)
{
    const OutcomeCase& c = GetParam();
    PaneListingPipeline pipeline(m_clock, [this] { return m_latest; });
    PaneListingPipeline::Request request;
    request.provider = m_provider;
    request.path = c.path;
    request.generation = 1;
    request.task = std::make_shared<RefreshTask>();
    if (c.cancelFirst)
        request.task->cancel();

    // A QCoro task starts when it is called, not when it is awaited, so the listing is already
    // under way when m_latest changes below.
    auto listing = pipeline.list(request, &showNothing);
    if (c.overtakenWhileReading)
        m_latest = 2;
    m_gate->open();
    const PaneListingPipeline::Result result = QCoro::waitFor(listing);

    EXPECT_EQ(result.outcome, c.outcome);
    if (c.outcome == Outcome::finished) {
        EXPECT_EQ(result.items.size(), c.itemCount);
        EXPECT_EQ(result.count, c.itemCount);
        // The ten files are numbered 0 to 9, and 0 + 1 + ... + 9 = 45.
        EXPECT_EQ(result.totalSize, 45) << "file<n>.txt has n bytes";
    }
    if (c.outcome == Outcome::failed) {
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind(), TessalError::Kind::notFound);
    } else {
        EXPECT_FALSE(result.error);
    }
}

// The names become part of the test names, where googletest accepts no spaces or punctuation. An
// overtaken request is discarded even when its folder is missing, so its error is not reported.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PaneListingPipelineOutcome,
    ::testing::Values(OutcomeCase{"Finished", QStringLiteral("/data"), false, false, Outcome::finished, 10},
                      OutcomeCase{"Failed", QStringLiteral("/missing"), false, false, Outcome::failed},
                      OutcomeCase{"Cancelled", QStringLiteral("/data"), true, false, Outcome::cancelled},
                      OutcomeCase{"Overtaken", QStringLiteral("/data"), false, true, Outcome::discarded},
                      OutcomeCase{"FailedAfterBeingOvertaken", QStringLiteral("/missing"), false, true,
                                  Outcome::discarded}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// Each look at the clock moves it on, so portions fall due as entries arrive.
TEST(PaneListingPipelineTest, HandsOutGrowingPortionsUntilThePublisherStopsIt)
{
    auto provider = std::make_shared<test::FakeListingProvider>();
    provider->setFolder(QStringLiteral("/data"), test::FakeFolder{test::numberedFiles(2000), {}, 0, {}});
    test::TickingClock clock(std::chrono::milliseconds(100));
    PaneListingPipeline pipeline(clock, [] { return qint64(1); });
    PaneListingPipeline::Request request;
    request.provider = provider;
    request.path = QStringLiteral("/data");
    request.generation = 1;

    QList<qsizetype> portions;
    const auto publish = [&portions](QList<FileItem> items, NameSortKeys, qint64) -> QCoro::Task<bool> {
        portions.append(items.size());
        // The size is 1 after the first portion, which gives true, and 2 after the second, which
        // gives false and stops the reading.
        co_return portions.size() < 2;
    };
    const PaneListingPipeline::Result result = QCoro::waitFor(pipeline.list(request, publish));
    provider->waitForProducers();

    ASSERT_EQ(portions.size(), 2);
    EXPECT_EQ(portions.at(0) % 64, 0);
    // Each portion holds everything read so far, not just the new entries, so the second is larger
    // and equals the items in the result.
    EXPECT_LT(portions.at(0), portions.at(1));
    EXPECT_EQ(result.outcome, Outcome::cancelled) << "a publisher that stops the reading cancels it";
    EXPECT_EQ(result.items.size(), portions.at(1));
}

}  // namespace
