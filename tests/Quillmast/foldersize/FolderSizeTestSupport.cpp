/*
 * Connects the folder-size tests to the cache through shared state. The observer and the walk hold
 * shared pointers to the list, gate, counter and table, so they stay valid even if a callback
 * outlives its helper.
 */
#include "tests/Quillmast/foldersize/FolderSizeTestSupport.h"

#include <QTest>

namespace test {

SizeUpdates::SizeUpdates(NotificationCenter& center)
{
    m_token = center.addObserver(
        FolderSizeCache::didUpdateNotification, nullptr, [received = m_received](const Notification& note) {
            received->append({note.userInfo.value(QStringLiteral("path")).toString(),
                              note.userInfo.value(QStringLiteral("size")).toLongLong()});
        });
}

bool SizeUpdates::waitFor(qsizetype count) const
{
    return QTest::qWaitFor([this, count] { return m_received->size() >= count; }, 10000);
}

FolderSizeCache::FolderWalk HeldWalk::walk()
{
    return [gate = m_gate, walks = m_walks, sizes = m_sizes](const QString& path) {
        // The count rises before the gate, so a test can see a walk that is still held.
        ++*walks;
        gate->wait([] { return false; });
        return sizes->value(path);
    };
}

void HeldWalk::setSize(const QString& path, qint64 size)
{
    m_sizes->insert(path, size);
}

std::optional<QHash<QString, BatchTreeSizing::TreeSize>>
FakeSizingProvider::treeSizes(const QStringList&, std::shared_ptr<TransferCancellationToken>,
                              const ProgressCallback&)
{
    ++passes;
    return answer;
}

FolderSizeCacheFixture::FolderSizeCacheFixture() = default;

FolderSizeCacheFixture::~FolderSizeCacheFixture()
{
    // This body runs before m_cache and the other members are destroyed.
    m_walk.open();
}

}  // namespace test
