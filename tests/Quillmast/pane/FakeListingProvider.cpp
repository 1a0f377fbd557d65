/*
 * Plays back folder listings that a test has scripted and refuses the other file operations. The
 * test stores a script under a path; ls() copies it out and has a producer on the thread pool
 * yield its entries, pausing at the script's gate until the test opens it or the consumer cancels.
 * One mutex guards the scripts and the listing counter, and it is released before a producer is
 * started.
 */
#include "tests/Quillmast/pane/FakeListingProvider.h"

#include "TessalCore/core/TessalError.h"

namespace test {

void Gate::open()
{
    {
        // Set under the mutex that wait() checks the flag with. Nothing closes the gate again, so
        // later waits return at once.
        std::lock_guard lock(m_mutex);
        m_isOpen = true;
    }
    m_opened.notify_all();
}

void Gate::wait(const std::function<bool()>& cancelled)
{
    std::unique_lock lock(m_mutex);
    // Cancellation is polled: the consumer's cancel does not know this gate.
    while (!m_isOpen && !cancelled())
        m_opened.wait_for(lock, std::chrono::milliseconds(10));
}

FakeListingProvider::FakeListingProvider()
{
    // A producer held at a gate keeps its thread, so several listings can be paused side by side.
    m_pool.setMaxThreadCount(8);
}

FakeListingProvider::~FakeListingProvider()
{
    // A producer still held at a gate blocks this until the gate opens or its consumer cancels.
    m_pool.waitForDone();
}

void FakeListingProvider::setFolder(const QString& path, FakeFolder folder)
{
    QMutexLocker lock(&m_mutex);
    m_folders.insert(path, std::move(folder));
}

int FakeListingProvider::listingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_listingCount;
}

AsyncStream<FileItem> FakeListingProvider::ls(const QString& path, bool)
{
    QMutexLocker lock(&m_mutex);
    // Counted before the lookup, so listing an unknown folder counts too.
    ++m_listingCount;
    if (!m_folders.contains(path))
        return AsyncStream<FileItem>::failed(TessalError::notFound(path));
    // The producer works on this copy: a later setFolder() does not alter a running listing, while
    // the gate stays shared with the test.
    const FakeFolder folder = m_folders.value(path);
    lock.unlock();
    return AsyncStream<FileItem>::run(&m_pool, [folder](const AsyncStream<FileItem>::Continuation& out) {
        // With five entries and entriesBeforeGate 2, entries 0 and 1 go out and the producer waits
        // before entry 2.
        for (int i = 0; i < folder.entries.size(); ++i) {
            if (folder.gate && i == folder.entriesBeforeGate)
                folder.gate->wait([&out] { return out.isCancelled(); });
            if (!out.yield(folder.entries.at(i)))
                return;
        }
        // The loop never reaches a gate placed at or past the last entry, such as 3 of 3 or 0 in
        // an empty folder. Waiting here holds back the end of the stream instead.
        if (folder.gate && folder.entriesBeforeGate >= folder.entries.size())
            folder.gate->wait([&out] { return out.isCancelled(); });
        if (folder.error)
            std::rethrow_exception(folder.error);
    });
}

void FakeListingProvider::mkdir(const QString&, bool)
{
    throw TessalError::providerNotAvailable();
}
void FakeListingProvider::cp(const QString&, const QString&, bool, const ProgressCallback&)
{
    throw TessalError::providerNotAvailable();
}
void FakeListingProvider::mv(const QString&, const QString&, bool, const ProgressCallback&)
{
    throw TessalError::providerNotAvailable();
}
void FakeListingProvider::rm(const QString&, bool)
{
    throw TessalError::providerNotAvailable();
}
QByteArray FakeListingProvider::read(const QString&)
{
    throw TessalError::providerNotAvailable();
}
void FakeListingProvider::write(const QString&, const QByteArray&, bool)
{
    throw TessalError::providerNotAvailable();
}
FileItem FakeListingProvider::stat(const QString&)
{
    throw TessalError::providerNotAvailable();
}

AsyncStream<FileItem> FakeListingProvider::search(const QString&, const QString&, const SearchOptions&)
{
    return AsyncStream<FileItem>::failed(TessalError::providerNotAvailable());
}

AsyncStream<FileSystemEvent> FakeListingProvider::watch(const QString&)
{
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    // Finished before it is handed out, so a consumer reads the end and no events.
    continuation.finish();
    return stream;
}

FileItem fileItem(const QString& name, qint64 size, bool isDirectory, const QString& folder)
{
    FileItem item;
    item.setName(name);
    // The root becomes an empty prefix, giving "/x" and not "//x".
    item.setPath((folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name);
    item.setDirectory(isDirectory);
    item.setSize(size);
    item.setModificationDate(QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC));
    item.setCreationDate(item.modificationDate());
    item.setPosixPermissions(isDirectory ? 0755 : 0644);
    return item;
}

QList<FileItem> numberedFiles(int count, const QString& folder)
{
    QList<FileItem> files;
    for (int i = 0; i < count; ++i)
        files.append(fileItem(QStringLiteral("file%1.txt").arg(i), i, false, folder));
    return files;
}

}  // namespace test
