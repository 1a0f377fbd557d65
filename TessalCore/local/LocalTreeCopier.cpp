/*
 * Copies one top item, and for a folder runs a producer and several consumers over its tree. The
 * calling thread lists folders, creates their copies and copies links, while file jobs go through
 * a bounded queue to worker threads. Failures from either side meet in entryFailed(), which
 * records a skipped entry or stops the whole walk. Folder metadata is applied only after the
 * workers have been joined and only if nothing stopped the walk.
 */
#include "TessalCore/local/LocalTreeCopier.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/CopySession.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/local/LocalFileCopier.h"
#include "TessalCore/local/LocalMetadata.h"
#include "TessalCore/platform/PlatformError.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Four streams reach most of what parallel copying gains on a local disk.
constexpr int kWorkerCount = 4;
// Bounds the walk's lead over the workers, so memory stays flat on huge trees.
constexpr size_t kQueueLimit = 1024;
// The most files a worker takes at once. The walk hands over a folder's
// files together and workers take several each, so a tree of small files
// costs a few wake-ups per folder instead of one or two per file.
constexpr size_t kTakeLimit = 16;

enum class EntryKind { folder, file, link, other };

struct TreeEntry
{
    QString name;
    EntryKind kind;
};

EntryKind kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return EntryKind::folder;
    if (S_ISREG(mode))
        return EntryKind::file;
    if (S_ISLNK(mode))
        return EntryKind::link;
    return EntryKind::other;
}

// Nothing means the file system did not give the type with the entry, and the caller has to ask
// with a stat call.
std::optional<EntryKind> kindOfDirectoryEntry(unsigned char type)
{
    switch (type) {
    case DT_DIR: return EntryKind::folder;
    case DT_REG: return EntryKind::file;
    case DT_LNK: return EntryKind::link;
    case DT_UNKNOWN: return std::nullopt;
    default: return EntryKind::other;
    }
}

[[noreturn]] void fail(int errorNumber, const QString& path)
{
    throw PlatformException(PlatformError::fromErrno(errorNumber, path));
}

// An existing real folder is accepted; a link or file in its place is not.
void makeFolder(const QString& path)
{
    // Mode 0777 is only cut by the umask here, so the walk can write into the folder whatever the
    // source's mode is.
    const QByteArray encoded = PathCodec::encode(path);
    if (::mkdir(encoded.constData(), 0777) == 0)
        return;
    // Saved at once, because the lstat below may overwrite errno and the caller should get the
    // reason mkdir failed.
    const int error = errno;
    struct stat status;
    if (error == EEXIST && ::lstat(encoded.constData(), &status) == 0 && S_ISDIR(status.st_mode))
        return;
    fail(error, path);
}

// Tries the full path first and climbs only on ENOENT. With just "/a" present, "/a/b/c" fails,
// "/a/b" is made by the recursion, and makeFolder() then makes "c". Any other first error, an
// existing folder included, is settled by makeFolder().
void makeFolderWithParents(const QString& path)
{
    if (::mkdir(PathCodec::encode(path).constData(), 0777) == 0)
        return;
    if (errno == ENOENT) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            makeFolderWithParents(path.left(slash));
    }
    makeFolder(path);
}

// Reads the whole folder and closes it before returning, so the recursive walk does not hold a
// descriptor for each level. A read error discards the partial list and throws, so an incomplete
// listing is not taken for a complete one.
std::vector<TreeEntry> listFolder(const QString& path)
{
    DIR* folder = ::opendir(PathCodec::encode(path).constData());
    if (!folder)
        fail(errno, path);
    std::vector<TreeEntry> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (qstrcmp(name, ".") != 0 && qstrcmp(name, "..") != 0) {
            std::optional<EntryKind> kind = kindOfDirectoryEntry(entry->d_type);
            struct stat status;
            // An entry that cannot be examined counts as other, so copyEntry() reports it instead
            // of it silently missing from the copy.
            if (!kind)
                kind = ::fstatat(::dirfd(folder), name, &status, AT_SYMLINK_NOFOLLOW) == 0
                    ? kindOf(status.st_mode)
                    : EntryKind::other;
            entries.push_back({PathCodec::decode(name), *kind});
        }
        // readdir() returns null both at the end and on an error, and only errno tells them apart.
        // The calls in the loop body may have set it, so it is cleared before each read.
        errno = 0;
    }
    // Taken before closedir(), which may change errno.
    const int error = errno;
    ::closedir(folder);
    if (error != 0)
        fail(error, path);
    return entries;
}

// The path with its links resolved; for a path that does not exist yet,
// its nearest existing folder resolved and the rest appended.
QString resolved(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    // With a null buffer realpath() allocates the result, which has to be freed here. It fails
    // when a part of the path does not exist, which leads to the climb below.
    if (char* real = ::realpath(PathCodec::encode(clean).constData(), nullptr)) {
        const QString result = PathCodec::decode(real);
        std::free(real);
        return result;
    }
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return clean;
    // If "/a/link" points at "/b" and holds no "new", "/a/link/new/x" climbs to "/a/link", becomes
    // "/b", and gets "/new" and "/x" back. A parent resolved to "/" is dropped so the result does
    // not start with two slashes.
    const QString parent = resolved(clean.left(slash));
    return (parent == QLatin1String("/") ? QString() : parent) + clean.mid(slash);
}

// One folder walk: the calling thread walks and creates folders, workers copy files.
class FolderWalk
{
public:
    explicit FolderWalk(CopySession& session)
        : m_session(session)
        , m_files(session)
    {
    }

    // The destination folder must exist already. Exceptions of the walk are kept until the workers
    // are joined, since destroying a joinable std::thread ends the process. finishQueue() has to
    // come before the joins, or idle workers would wait forever.
    void run(const QString& source, const QString& destination)
    {
        for (int i = 0; i < kWorkerCount; ++i)
            m_workers.emplace_back([this] { work(); });
        try {
            walk(source, destination);
        } catch (...) {
            stop(std::current_exception());
        }
        finishQueue();
        for (std::thread& worker : m_workers)
            worker.join();
        // After the joins no other thread touches the failure, so it is read without the lock.
        if (m_failure)
            std::rethrow_exception(m_failure);
        // Deepest first, so a folder's date is set after its last entry was written.
        for (auto folder = m_finishedFolders.rbegin(); folder != m_finishedFolders.rend(); ++folder)
            LocalMetadata::applySourceMetadata(folder->first, folder->second);
    }

private:
    struct FileJob
    {
        QString source;
        QString destination;
    };

    void walk(const QString& source, const QString& destination)
    {
        std::vector<TreeEntry> entries;
        try {
            entries = listFolder(source);
        } catch (const PlatformException&) {
            // Only this folder is given up. In a controlled session the walk goes on with its
            // siblings.
            entryFailed(source, std::current_exception());
            return;
        }
        std::vector<FileJob> files;
        for (const TreeEntry& entry : entries) {
            // A failure in a worker ends the walk here; files gathered but not yet queued are
            // dropped with it.
            if (m_stopping.load())
                return;
            if (m_session.isCancelled()) {
                stop(std::make_exception_ptr(TessalError::operationCancelled()));
                return;
            }
            const QString childSource = source + QLatin1Char('/') + entry.name;
            const QString childDestination = destination + QLatin1Char('/') + entry.name;
            if (entry.kind == EntryKind::file) {
                files.push_back({childSource, childDestination});
                continue;
            }
            // The files found so far are handed over before descending, so workers can copy them
            // during the walk below, and the lists do not pile up along a deep path.
            if (entry.kind == EntryKind::folder)
                enqueue(std::exchange(files, {}));
            copyEntry(entry.kind, childSource, childDestination);
        }
        enqueue(std::move(files));
        m_finishedFolders.emplace_back(source, destination);
    }

    // Turns a failure of one entry into a call of entryFailed(), so the loop in walk() continues.
    // If the folder cannot be made, its walk is never started and the whole subtree counts as one
    // skipped entry.
    void copyEntry(EntryKind kind, const QString& source, const QString& destination)
    {
        try {
            switch (kind) {
            case EntryKind::folder:
                makeFolder(destination);
                walk(source, destination);
                return;
            case EntryKind::file: enqueue({{source, destination}}); return;
            case EntryKind::link: m_files.copyLink(source, destination); return;
            case EntryKind::other: throw TessalError::notAFile(source);
            }
        } catch (...) {
            entryFailed(source, std::current_exception());
        }
    }

    // Records a failed entry. A file copy leaves nothing of itself, and an
    // item at its name is someone else's; a folder stays with what was
    // copied into it. A full disk ends the copy: no later entry would fit
    // either.
    void entryFailed(const QString& source, const std::exception_ptr& failure)
    {
        // Called from the walking thread and from the workers. A cancellation stops the copy in
        // both kinds of session, any other failure only in a plain one or when the disk is full.
        if (LocalFailure::isCancellation(failure) || !m_session.isControlled()) {
            stop(failure);
            return;
        }
        if (LocalFailure::isOutOfSpace(failure))
            stop(failure);
        else
            m_session.skip(source, LocalFailure::description(failure));
    }

    // Only the first failure is kept, and run() throws it. The flag changes under the mutex so
    // that a thread about to wait cannot miss the wake-up.
    void stop(const std::exception_ptr& failure)
    {
        std::lock_guard lock(m_mutex);
        if (!m_failure)
            m_failure = failure;
        m_stopping = true;
        m_queueChanged.notify_all();
    }

    // Hands the jobs over as room allows.
    void enqueue(std::vector<FileJob> jobs)
    {
        auto next = jobs.begin();
        while (next != jobs.end()) {
            std::unique_lock lock(m_mutex);
            m_queueChanged.wait(lock, [this] { return m_queue.size() < kQueueLimit || m_stopping; });
            if (m_stopping)
                break;
            // With 1020 jobs queued and 10 to add, 4 go in now. The lock is released at the end of
            // the turn, and the other 6 wait until a worker has made room.
            for (; next != jobs.end() && m_queue.size() < kQueueLimit; ++next)
                m_queue.push_back(std::move(*next));
            m_queueChanged.notify_all();
        }
    }

    void finishQueue()
    {
        // The done flag does not discard jobs: workers leave only once the queue is empty too,
        // unless the walk was stopped.
        std::lock_guard lock(m_mutex);
        m_walkDone = true;
        m_queueChanged.notify_all();
    }

    void work()
    {
        std::vector<FileJob> taken;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_queueChanged.wait(lock, [this] { return !m_queue.empty() || m_walkDone || m_stopping; });
                // An empty queue at this point means the walk is done, since the wait ends for no
                // other reason.
                if (m_stopping || m_queue.empty())
                    return;
                // A fair share, so the other workers are not left idle.
                const size_t share = std::clamp<size_t>(m_queue.size() / kWorkerCount, 1, kTakeLimit);
                // The walk can only be waiting while the queue is full, so other takes need no
                // wake-up.
                const bool walkWaits = m_queue.size() >= kQueueLimit;
                // The share is 10 for 40 queued jobs, 1 for 3, where the division gives 0, and 16
                // for 1024. It never exceeds the queue, which is not empty here.
                for (size_t i = 0; i < share; ++i) {
                    taken.push_back(std::move(m_queue.front()));
                    m_queue.pop_front();
                }
                if (walkWaits)
                    m_queueChanged.notify_all();
            }
            for (const FileJob& job : taken) {
                if (m_stopping.load())
                    return;
                // An exception that left a thread function would end the process, so each one is
                // turned into a recorded failure.
                try {
                    m_files.copyFile(job.source, job.destination);
                } catch (...) {
                    entryFailed(job.source, std::current_exception());
                }
            }
            taken.clear();
        }
    }

    CopySession& m_session;
    // Shared by all workers and the walking thread, so its copyFile() and copyLink() run at the
    // same time.
    LocalFileCopier m_files;
    std::vector<std::thread> m_workers;
    std::vector<std::pair<QString, QString>> m_finishedFolders;
    // Guards the queue, the done flag and, until the joins, the failure.
    std::mutex m_mutex;
    std::condition_variable m_queueChanged;
    std::deque<FileJob> m_queue;
    bool m_walkDone = false;
    // Written under the mutex but atomic, because the copy loops read it without the lock.
    std::atomic<bool> m_stopping = false;
    std::exception_ptr m_failure;
};

}  // namespace

LocalTreeCopier::LocalTreeCopier(CopySession& session)
    : m_session(session)
{
}

void LocalTreeCopier::copy(const QString& source, const QString& destination)
{
    if (m_session.isCancelled())
        throw TessalError::operationCancelled();
    struct stat status;
    if (::lstat(PathCodec::encode(source).constData(), &status) != 0)
        throw TessalError::notFound(source);
    switch (kindOf(status.st_mode)) {
    case EntryKind::folder: return copyFolder(source, destination);
    case EntryKind::file: return LocalFileCopier(m_session).copyFile(source, destination);
    case EntryKind::link: return LocalFileCopier(m_session).copyLink(source, destination);
    case EntryKind::other: throw TessalError::notAFile(source);
    }
}

bool LocalTreeCopier::isInside(const QString& destination, const QString& source)
{
    const QString resolvedSource = resolved(source);
    const QString resolvedDestination = resolved(destination);
    // The root needs its own case: with a slash added it would be "//", which no resolved path
    // below it starts with.
    if (resolvedSource == QLatin1String("/"))
        return true;
    // The added slash keeps "/a/bc" from counting as inside "/a/b".
    return resolvedDestination == resolvedSource
        || resolvedDestination.startsWith(resolvedSource + QLatin1Char('/'));
}

void LocalTreeCopier::copyFolder(const QString& source, const QString& destination)
{
    // Made outside the walk, so a failure here is thrown even in a controlled session instead of
    // being recorded as a skipped entry.
    makeFolderWithParents(destination);
    FolderWalk(m_session).run(source, destination);
}
