#pragma once

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "TessalCore/core/BatchTreeSizing.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QPair>

#include <atomic>
#include <memory>

namespace test {

// The sizes a cache announced, in order.
class SizeUpdates
{
public:
    explicit SizeUpdates(NotificationCenter& center);

    const QList<QPair<QString, qint64>>& received() const { return *m_received; }
    // Runs the event loop until count updates arrived; false when they do not come.
    bool waitFor(qsizetype count) const;

private:
    std::shared_ptr<QList<QPair<QString, qint64>>> m_received
        = std::make_shared<QList<QPair<QString, qint64>>>();
    NotificationToken m_token;
};

// A local folder walk that the test holds at a gate and counts.
class HeldWalk
{
public:
    FolderSizeCache::FolderWalk walk();
    void setSize(const QString& path, qint64 size);
    void open() { m_gate->open(); }
    int walks() const { return *m_walks; }

private:
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<int>> m_walks = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<QHash<QString, qint64>> m_sizes = std::make_shared<QHash<QString, qint64>>();
};

// A listing provider that also sizes folders in one pass, from a table.
class FakeSizingProvider : public FakeListingProvider, public BatchTreeSizing
{
public:
    // Answers nothing when absent, as a provider without the fast pass does.
    std::optional<QHash<QString, TreeSize>> answer;
    int passes = 0;

    std::optional<QHash<QString, TreeSize>> treeSizes(const QStringList& directories,
                                                      std::shared_ptr<TransferCancellationToken>,
                                                      const ProgressCallback&) override;
};

// A cache with its own center, clock and activities.
class FolderSizeCacheFixture : public ::testing::Test
{
protected:
    FolderSizeCacheFixture();
    // Lets walks still held finish.
    ~FolderSizeCacheFixture() override;

    NotificationCenter m_center;
    ManualClock m_clock;
    ActivityManager m_activities{m_clock};
    SizeUpdates m_updates{m_center};
    HeldWalk m_walk;
    FolderSizeCache m_cache{m_center, m_clock, m_activities, m_walk.walk()};
};

}  // namespace test
