/*
 * Checks that progress reports from a worker thread reach a display callback at a limited pace and
 * in order. A report made on the worker is posted to the main thread, where the callback runs once
 * posted events are handled. A manual clock decides which reports are far enough apart to show,
 * and flush() shows the newest one that was held back. The last two tests cover posts that are
 * handled too late: after a newer report was shown, and after the publisher is gone.
 */
#include "Quillmast/model/feedback/ProgressPublisher.h"

#include "TessalCore/runtime/Clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct SpacingCase
{
    // Becomes the suffix of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // How far the clock moves between two reports.
    std::chrono::milliseconds step;
    int reports;
    // Files of the reports shown before the flush.
    std::vector<qint64> shownBeforeFlush;
};

class ProgressPublisherTest : public ::testing::TestWithParam<SpacingCase>
{
protected:
    std::shared_ptr<ProgressPublisher> publisher()
    {
        return ProgressPublisher::create(
            m_clock, [this](const ProgressPublisher::Report& report) { m_shown.push_back(report.files); });
    }
    // Reports 1, 2, ... files from a worker, the clock moving step after each.
    void reportFromWorker(ProgressPublisher& publisher, int reports, std::chrono::milliseconds step)
    {
        std::thread worker([&] {
            for (int files = 1; files <= reports; ++files) {
                publisher.report({QStringLiteral("f"), files * 10, files});
                m_clock.advance(step);
            }
        });
        worker.join();
        // No event loop runs here, so the posts have to be delivered by hand. Joining first makes
        // sure that every report has been made by then.
        QCoreApplication::sendPostedEvents();
    }

    ManualClock m_clock;
    std::vector<qint64> m_shown;
};

TEST_P(ProgressPublisherTest, showsOneReportPerIntervalInOrderAndTheNewestOnFlush)
{
    const SpacingCase& c = GetParam();
    const auto published = publisher();

    reportFromWorker(*published, c.reports, c.step);
    EXPECT_EQ(m_shown, c.shownBeforeFlush);

    published->flush();
    ASSERT_FALSE(m_shown.empty());
    EXPECT_EQ(m_shown.back(), c.reports);
    EXPECT_TRUE(std::is_sorted(m_shown.begin(), m_shown.end()));
    // With nothing new since the last one shown, a flush must not show the same report twice. This
    // also holds where the newest was shown before the first flush, as with 4 reports an interval
    // apart.
    published->flush();
    EXPECT_EQ(std::count(m_shown.begin(), m_shown.end(), c.reports), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Spacings, ProgressPublisherTest,
    ::testing::Values(SpacingCase{"frozenClock", 0ms, 20000, {1}},
                      SpacingCase{"everyReportAnIntervalApart", ProgressPublisher::interval, 4, {1, 2, 3, 4}},
                      SpacingCase{"twoReportsPerInterval", ProgressPublisher::interval / 2, 7, {1, 3, 5, 7}},
                      SpacingCase{"justUnderTheInterval", ProgressPublisher::interval - 1ms, 3, {1, 3}}),
    [](const ::testing::TestParamInfo<SpacingCase>& info) { return std::string(info.param.name); });

TEST(ProgressPublisherOrderTest, aReportThatArrivesAfterANewerOneWasShownIsDropped)
{
    ManualClock clock;
    std::vector<qint64> shown;
    const auto published = ProgressPublisher::create(
        clock, [&shown](const ProgressPublisher::Report& report) { shown.push_back(report.files); });
    std::thread worker([&] { published->report({QStringLiteral("a"), 1, 1}); });
    worker.join();
    // Newer figures reach the window on the GUI thread before the worker's post is handled.
    published->report({QStringLiteral("b"), 2, 2});
    published->flush();
    // Only now is the worker's post handled. Showing it would take the display back from 2 files
    // to 1.
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(shown, (std::vector<qint64>{2}));
}

TEST(ProgressPublisherOrderTest, aReportPostedByAPublisherThatIsGoneShowsNothing)
{
    ManualClock clock;
    int shown = 0;
    auto published
        = ProgressPublisher::create(clock, [&shown](const ProgressPublisher::Report&) { ++shown; });
    std::thread worker([&] { published->report({QStringLiteral("a"), 1, 1}); });
    worker.join();
    // Destroyed between the post and its delivery, so the pending event must not call back through
    // the old publisher.
    published.reset();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(shown, 0);
}

}  // namespace
