#include "Quillmast/model/pane/RefreshTask.h"
#include "Quillmast/model/platform/HeapTrimmer.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QThreadPool>

namespace {

constexpr int kLargeCount = 20000;
constexpr int kVisits = 5;
const QString kLarge = QStringLiteral("/large");
const QString kSmall = QStringLiteral("/small");

// A pane that goes to a large folder and back, again and again. Whether
// anything still holds the large listing is told by the names of its first
// and last entries: a copy of an entry anywhere (rows, sort jobs, streams,
// tab caches) shares their text with the copies kept here.
class PaneRevisitTest : public test::PaneFixture
{
protected:
    PaneRevisitTest()
    {
        QList<FileItem> large = test::numberedFiles(kLargeCount, kLarge);
        m_witnesses = {large.first().name(), large.last().name()};
        m_provider->setFolder(kLarge, test::FakeFolder{large});
        m_provider->setFolder(kSmall, test::FakeFolder{test::numberedFiles(3, kSmall)});
        m_provider->setFolder(QStringLiteral("/other"), test::FakeFolder{test::numberedFiles(2, "/other")});
    }

    std::unique_ptr<PaneManager> listedPane()
    {
        auto pane = makePane(m_provider, kSmall);
        QCoro::waitFor(pane->refresh());
        return pane;
    }

    static void visitLargeAndBack(PaneManager& pane)
    {
        for (int visit = 0; visit < kVisits; ++visit) {
            QCoro::waitFor(pane.navigate(kLarge));
            EXPECT_EQ(pane.items().size(), kLargeCount);
            QCoro::waitFor(pane.navigate(kSmall));
        }
    }

    static void settle(PaneManager& pane)
    {
        if (pane.refreshTask())
            QCoro::waitFor(pane.refreshTask()->waitUntilFinished());
    }

    // The provider forgets the large folder, so only the pane can hold it.
    bool holdsLargeListing()
    {
        m_provider->setFolder(kLarge, test::FakeFolder{});
        m_provider->waitForProducers();
        ioPool()->waitForDone();
        return !m_witnesses.first().isDetached() || !m_witnesses.last().isDetached();
    }

    static void waitUntilTrimmed()
    {
        HeapTrimmer& trimmer = HeapTrimmer::shared();
        if (!trimmer.isBusy())
            return;
        QSignalSpy settled(&trimmer, &HeapTrimmer::settled);
        ASSERT_TRUE(settled.wait());
    }

    std::shared_ptr<test::FakeListingProvider> m_provider = std::make_shared<test::FakeListingProvider>();
    QStringList m_witnesses;
};

TEST_F(PaneRevisitTest, BackInASmallFolderNothingOfTheLargeOneIsHeld)
{
    auto pane = listedPane();
    visitLargeAndBack(*pane);

    EXPECT_EQ(test::names(pane->items()), (QStringList{"file0.txt", "file1.txt", "file2.txt"}));
    EXPECT_EQ(pane->filteredItems().size(), 4);
    EXPECT_EQ(pane->historyStack().size(), 2 * kVisits + 1);
    EXPECT_FALSE(pane->hasCachedListing(pane->tabs().at(0).id));
    EXPECT_FALSE(holdsLargeListing());
}

// A tab left in the large folder keeps its listing, as tabs do, and only
// until it is closed; the other tab's visits add nothing to it.
TEST_F(PaneRevisitTest, OnlyATabLeftInTheLargeFolderKeepsItsListing)
{
    auto pane = listedPane();
    pane->addTab(kSmall);
    settle(*pane);
    pane->switchTab(0);
    settle(*pane);
    QCoro::waitFor(pane->navigate(kLarge));
    pane->switchTab(1);
    settle(*pane);
    visitLargeAndBack(*pane);
    ASSERT_TRUE(pane->hasCachedListing(pane->tabs().at(0).id));
    EXPECT_TRUE(holdsLargeListing());

    pane->closeTab(0);
    settle(*pane);
    EXPECT_FALSE(holdsLargeListing());
}

struct TrimCase
{
    const char* name;
    QString from;
    QString to;
    bool trims;
};

class TrimTable : public PaneRevisitTest, public ::testing::WithParamInterface<TrimCase>
{
};

TEST_P(TrimTable, LeavingALargeListingGivesItsMemoryBack)
{
    const TrimCase& c = GetParam();
    auto pane = makePane(m_provider, c.from);
    QCoro::waitFor(pane->refresh());
    waitUntilTrimmed();

    QCoro::waitFor(pane->navigate(c.to));
    EXPECT_EQ(HeapTrimmer::shared().isBusy(), c.trims);
    waitUntilTrimmed();
}

INSTANTIATE_TEST_SUITE_P(Pane, TrimTable,
                         ::testing::Values(TrimCase{"largeToSmall", kLarge, kSmall, true},
                                           TrimCase{"smallToLarge", kSmall, kLarge, false},
                                           TrimCase{"smallToSmall", kSmall, "/other", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
