/*
 * Drives the remote side of FolderSizeCache against a fake provider whose folders come from a
 * table. A request enters through recalculateRemote, folders that the provider's batch pass does
 * not answer are sized by listing, and the results are announced through the notification center,
 * where m_updates records them. The work finishes asynchronously, so tests run the event loop with
 * waitFor before they read sizes. A gate in the table holds one listing open, which lets a test
 * act while a measurement is under way.
 */
#include "tests/Quillmast/foldersize/FolderSizeTestSupport.h"

#include "Quillmast/model/foldersize/ProviderInstanceId.h"
#include "TessalCore/core/TessalError.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <new>

using namespace std::chrono_literals;
using test::fileItem;
using Updates = QList<QPair<QString, qint64>>;

namespace {

// The item is marked both as a folder and as a link when toFolder is set, so sizing has to look at
// the link flag to keep from entering it.
FileItem link(const QString& name, qint64 size, bool toFolder, const QString& folder)
{
    FileItem item = fileItem(name, size, toFolder, folder);
    item.setSymlink(true);
    return item;
}

class RemoteFolderSizeTest : public test::FolderSizeCacheFixture
{
protected:
    RemoteFolderSizeTest()
    {
        // /a: 10 + /a/sub (5) + a link to a folder counted as its own 7; /b: 3; /c: 4.
        m_provider->setFolder(QStringLiteral("/a"),
                              {{FileItem::parentDirectoryEntry(QStringLiteral("/")),
                                fileItem(QStringLiteral("f"), 10, false, QStringLiteral("/a")),
                                fileItem(QStringLiteral("sub"), 4096, true, QStringLiteral("/a")),
                                link(QStringLiteral("toB"), 7, true, QStringLiteral("/a"))}});
        m_provider->setFolder(QStringLiteral("/a/sub"),
                              {{fileItem(QStringLiteral("g"), 5, false, QStringLiteral("/a/sub"))}});
        m_provider->setFolder(QStringLiteral("/b"),
                              {{fileItem(QStringLiteral("h"), 3, false, QStringLiteral("/b"))}});
        m_provider->setFolder(QStringLiteral("/c"),
                              {{fileItem(QStringLiteral("i"), 4, false, QStringLiteral("/c"))}});
    }

    // Empty unless there is exactly one activity, so asserting the value also shows that a request
    // for several folders made only one.
    std::optional<ActivityItem> onlyActivity() const
    {
        if (m_activities.activities().size() != 1)
            return std::nullopt;
        return m_activities.activities().first();
    }

    std::shared_ptr<test::FakeSizingProvider> m_provider = std::make_shared<test::FakeSizingProvider>();
    const QStringList m_three{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};
};

TEST_F(RemoteFolderSizeTest, measuresEachFolderByListingAsOneCompletedActivity)
{
    m_cache.recalculateRemote(m_three, m_provider);
    // Asked before the event loop has run: a folder counts as measuring from the call on, even the
    // last one in the list.
    EXPECT_TRUE(m_cache.isCalculatingRemote(QStringLiteral("/c"), m_provider));

    ASSERT_TRUE(m_updates.waitFor(3));
    // /a is 10 for f, 5 for sub/g and 7 for the link itself; the 4096 listed for sub is not added.
    // With 3 and 4 for the others, the activity's bytes come to 29.
    EXPECT_EQ(m_updates.received(), (Updates{{"/a", 22}, {"/b", 3}, {"/c", 4}}));
    EXPECT_EQ(m_cache.remoteSize(QStringLiteral("/a"), m_provider), 22);
    EXPECT_FALSE(m_cache.isCalculatingRemote(QStringLiteral("/c"), m_provider));
    // One batch pass covers all three folders. Its absent answer is what sends them to listing.
    EXPECT_EQ(m_provider->passes, 1);
    const auto activity = onlyActivity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->operation, QStringLiteral("Calculate Folder Sizes"));
    EXPECT_EQ(activity->source, QStringLiteral("3 folders"));
    EXPECT_EQ(activity->destination, std::nullopt);
    EXPECT_EQ(activity->totalFiles, 3);
    EXPECT_EQ(activity->processedFiles, 3);
    EXPECT_EQ(activity->processedBytes, 29);
    EXPECT_EQ(activity->status, ActivityStatus::completed);
}

TEST_F(RemoteFolderSizeTest, aSingleFolderNamesTheActivityAndSizesExpireAfterFiveMinutes)
{
    m_cache.recalculateRemote({QStringLiteral("/b")}, m_provider);
    ASSERT_TRUE(m_updates.waitFor(1));
    EXPECT_EQ(onlyActivity()->source, QStringLiteral("b"));

    // The limit itself counts as expired: at 299 seconds the size is still returned, at 300 it is
    // not.
    m_clock.advance(299s);
    EXPECT_EQ(m_cache.remoteSize(QStringLiteral("/b"), m_provider), 3);
    m_clock.advance(1s);
    EXPECT_EQ(m_cache.remoteSize(QStringLiteral("/b"), m_provider), std::nullopt);
}

TEST_F(RemoteFolderSizeTest, batchSizesAreUsedAndOnlyMissingFoldersAreListed)
{
    // Listing would give 22 for /a and 4 for /c, so 1000 and 3000 can only come from this answer.
    // /b is left out of it and falls back to its listed 3.
    m_provider->answer = QHash<QString, BatchTreeSizing::TreeSize>{{QStringLiteral("/a"), {1000, 9}},
                                                                   {QStringLiteral("/c"), {3000, 1}}};

    m_cache.recalculateRemote(m_three, m_provider);

    ASSERT_TRUE(m_updates.waitFor(3));
    EXPECT_EQ(m_updates.received(), (Updates{{"/a", 1000}, {"/b", 3}, {"/c", 3000}}));
    // The one listing is /b. Listing /a as well would have added two more, for /a and /a/sub.
    EXPECT_EQ(m_provider->listingCount(), 1);
}

TEST_F(RemoteFolderSizeTest, aFailedListingKeepsWhatWasListedBeforeIt)
{
    m_provider->setFolder(QStringLiteral("/b"),
                          {{fileItem(QStringLiteral("h"), 3, false, QStringLiteral("/b"))},
                           nullptr,
                           0,
                           std::make_exception_ptr(TessalError::connectionFailed(QStringLiteral("reset")))});
    m_provider->setFolder(QStringLiteral("/a/sub"),
                          {{}, nullptr, 0, std::make_exception_ptr(TessalError::notFound("/a/sub"))});

    m_cache.recalculateRemote(m_three, m_provider);

    ASSERT_TRUE(m_updates.waitFor(3));
    // /a loses only the 5 bytes of its failed subfolder: 10 + 7 = 17. /b keeps the 3 bytes
    // delivered before its error, and neither error stops /c from being measured.
    EXPECT_EQ(m_updates.received(), (Updates{{"/a", 17}, {"/b", 3}, {"/c", 4}}));
}

TEST_F(RemoteFolderSizeTest, foldersAlreadyMeasuringAreNotAskedAgain)
{
    auto gate = std::make_shared<test::Gate>();
    // The gate keeps /b measuring while the next two requests are made.
    m_provider->setFolder(
        QStringLiteral("/b"),
        {{fileItem(QStringLiteral("h"), 3, false, QStringLiteral("/b"))}, gate, 0, nullptr});
    m_cache.recalculateRemote({QStringLiteral("/b")}, m_provider);

    m_cache.recalculateRemote({QStringLiteral("/b")}, m_provider);
    // Nothing was left to measure in the second request, so it made no activity.
    EXPECT_EQ(m_activities.activities().size(), 1);

    m_cache.recalculateRemote({QStringLiteral("/b"), QStringLiteral("/c")}, m_provider);
    ASSERT_EQ(m_activities.activities().size(), 2);
    // /b is dropped because it is still measuring. That leaves one folder, so the activity is
    // named after it instead of counting folders. The newest activity comes first.
    EXPECT_EQ(m_activities.activities().first().source, QStringLiteral("c"));
    gate->open();
    ASSERT_TRUE(m_updates.waitFor(2));
}

TEST_F(RemoteFolderSizeTest, cancellingPartWayKeepsEarlierSizesAndStoresNothingMore)
{
    // An older size of /c survives the cancel and is announced again.
    m_cache.recalculateRemote({QStringLiteral("/c")}, m_provider);
    ASSERT_TRUE(m_updates.waitFor(1));
    auto gate = std::make_shared<test::Gate>();
    // The new sizes, 300 and 400, differ from those in the fixture, so a result stored after the
    // cancel would show.
    m_provider->setFolder(
        QStringLiteral("/b"),
        {{fileItem(QStringLiteral("h"), 300, false, QStringLiteral("/b"))}, gate, 0, nullptr});
    m_provider->setFolder(QStringLiteral("/c"),
                          {{fileItem(QStringLiteral("i"), 400, false, QStringLiteral("/c"))}});

    m_cache.recalculateRemote(m_three, m_provider);
    const QUuid id = m_activities.activities().first().id;
    // /c once before, then /a, /a/sub and /b, which waits at its gate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_provider->listingCount() == 4; }));
    EXPECT_EQ(m_activities.activity(id)->currentFile, QStringLiteral("b"));
    // The cancel comes before the gate opens, so /b's listing ends in an activity that is already
    // cancelled and its 300 is not stored.
    m_activities.cancelActivity(id);
    gate->open();

    ASSERT_TRUE(m_updates.waitFor(4));
    // The first update, from the earlier request for /c, is left out. Each folder of the cancelled
    // request is still announced: /a with its finished 22, /b with 0 because it has no size, /c
    // with the 4 it had before.
    EXPECT_EQ(m_updates.received().mid(1), (Updates{{"/a", 22}, {"/b", 0}, {"/c", 4}}));
    // Still four, so /c was not listed again after the cancel.
    EXPECT_EQ(m_provider->listingCount(), 4);
    EXPECT_EQ(m_cache.remoteSize(QStringLiteral("/a"), m_provider), 22);
    EXPECT_EQ(m_cache.remoteSize(QStringLiteral("/b"), m_provider), std::nullopt);
    EXPECT_EQ(m_cache.remoteSize(QStringLiteral("/c"), m_provider), 4);
    EXPECT_FALSE(m_cache.isCalculatingRemote(QStringLiteral("/c"), m_provider));
    EXPECT_EQ(m_activities.activity(id)->status, ActivityStatus::cancelled);
    EXPECT_EQ(m_activities.activity(id)->processedFiles, 1);
}

TEST_F(RemoteFolderSizeTest, eachProviderObjectKeepsItsOwnSizes)
{
    auto other = std::make_shared<test::FakeSizingProvider>();
    // The same path with 99 bytes instead of 3: under a key made from the path alone, one
    // provider's size would replace the other's.
    other->setFolder(QStringLiteral("/b"),
                     {{fileItem(QStringLiteral("h"), 99, false, QStringLiteral("/b"))}});

    m_cache.recalculateRemote({QStringLiteral("/b")}, m_provider);
    m_cache.recalculateRemote({QStringLiteral("/b")}, other);

    ASSERT_TRUE(m_updates.waitFor(2));
    EXPECT_EQ(m_cache.remoteSize(QStringLiteral("/b"), m_provider), 3);
    EXPECT_EQ(m_cache.remoteSize(QStringLiteral("/b"), other), 99);
    EXPECT_NE(FolderSizeCache::remoteKey(QStringLiteral("/b"), m_provider),
              FolderSizeCache::remoteKey(QStringLiteral("/b"), other));
}

TEST_F(RemoteFolderSizeTest, aNewProviderAtAFreedProvidersAddressStartsWithNoSizes)
{
    // Building both providers in the same storage forces them to share an address, which the heap
    // would not guarantee.
    alignas(test::FakeSizingProvider) unsigned char storage[sizeof(test::FakeSizingProvider)];
    const auto makeAt = [&storage] {
        auto* provider = new (storage) test::FakeSizingProvider;
        provider->setFolder(QStringLiteral("/b"),
                            {{fileItem(QStringLiteral("h"), 3, false, QStringLiteral("/b"))}});
        // The deleter runs the destructor only, because the memory belongs to the array above and
        // must not be freed.
        return std::shared_ptr<TessalProvider>(provider, [](TessalProvider* p) { p->~TessalProvider(); });
    };
    auto first = makeAt();
    const quint64 firstId = ProviderInstanceId::of(first);
    m_cache.recalculateRemote({QStringLiteral("/b")}, first);
    ASSERT_TRUE(m_updates.waitFor(1));
    ASSERT_EQ(m_cache.remoteSize(QStringLiteral("/b"), first), 3);
    // Watches the first provider without keeping it alive. The second may be built only once the
    // first is destroyed, or it would overwrite a live object.
    const std::weak_ptr<TessalProvider> gone = first;
    first.reset();
    // Workers may still let go of their copies.
    ASSERT_TRUE(QTest::qWaitFor([&gone] { return gone.expired(); }));

    const auto second = makeAt();

    // Secures the premise: with different addresses the checks below would prove nothing.
    ASSERT_EQ(static_cast<void*>(second.get()), static_cast<void*>(storage));
    EXPECT_NE(ProviderInstanceId::of(second), firstId);
    // A lookup by address and path would find the 3 measured for the first provider.
    EXPECT_EQ(m_cache.remoteSize(QStringLiteral("/b"), second), std::nullopt);
    EXPECT_FALSE(m_cache.isCalculatingRemote(QStringLiteral("/b"), second));
}

}  // namespace
