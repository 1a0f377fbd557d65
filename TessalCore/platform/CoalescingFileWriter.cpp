#include "TessalCore/platform/CoalescingFileWriter.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DurableWrite.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalErrorMapper.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFileWriter, "qm.filewriter")

namespace {

// Changes that never rest are still written this many delays after the
// first unwritten one: a crash in a long burst loses no more than that.
constexpr int kLongestWaitInDelays = 5;
// A failed write is tried again this many delays later, within the bounds
// below: soon enough that the file follows once the disk has room, rarely
// enough that a disk that stays full costs nothing.
constexpr int kRetryInDelays = 25;
constexpr std::chrono::milliseconds kShortestRetry{1000};
constexpr std::chrono::milliseconds kLongestRetry{30000};

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : path.left(std::max<qsizetype>(slash, 1));
}

// Private folders, as for any folder made to hold a user's settings.
void makeFolders(const QByteArray& folder)
{
    for (qsizetype slash = folder.indexOf('/', 1); slash != -1; slash = folder.indexOf('/', slash + 1))
        ::mkdir(folder.left(slash).constData(), 0700);
    ::mkdir(folder.constData(), 0700);
}

// Makes the rename itself durable. The file is already replaced, so a folder
// that cannot be synced leaves nothing to undo.
void syncFolder(const QByteArray& folder)
{
    const FileDescriptor handle(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.isValid())
        ::fsync(handle.get());
}

// Marks the temporary files of a replace; a name a user would not give a
// backup of their own.
const QByteArray kTemporaryTag = QByteArrayLiteral(".qm-write-");

// Whether name is the file's name, the tag and mkostemp's six letters or digits.
bool isTemporaryOf(const QByteArray& name, const QByteArray& fileName)
{
    constexpr qsizetype kRandomLength = 6;
    const QByteArray prefix = fileName + kTemporaryTag;
    if (name.size() != prefix.size() + kRandomLength || !name.startsWith(prefix))
        return false;
    return std::all_of(name.cend() - kRandomLength, name.cend(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// A process killed between making its temporary file and renaming it leaves
// the file behind. One older than this is no other writer's write in flight.
constexpr std::chrono::seconds kStaleTemporaryAge(60);

void removeStaleTemporaries(const QByteArray& target)
{
    const QByteArray folder = folderOf(target);
    const QByteArray fileName = target.mid(target.lastIndexOf('/') + 1);
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return;
    const int folderHandle = ::dirfd(listing);
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        struct stat status = {};
        if (!isTemporaryOf(name, fileName)
            || ::fstatat(folderHandle, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(status.st_mode) || status.st_uid != ::getuid())
            continue;
        if (now - std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec) > kStaleTemporaryAge)
            ::unlinkat(folderHandle, name.constData(), 0);
    }
    ::closedir(listing);
}

}  // namespace

CoalescingFileWriter::CoalescingFileWriter(QString filePath, std::chrono::milliseconds delay,
                                           Contents contents, Replace replace, Trouble trouble)
    : m_filePath(std::move(filePath))
    , m_delay(delay)
    , m_contents(std::move(contents))
    , m_replace(std::move(replace))
    , m_trouble(std::move(trouble))
    , m_thread([this] { run(); })
{
}

CoalescingFileWriter::~CoalescingFileWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CoalescingFileWriter::markChanged()
{
    const std::lock_guard lock(m_mutex);
    ++m_changes;
    m_lastChange = SteadyClock::now();
    // Later changes only move the moment on, which the thread notices when
    // it wakes for the earlier one.
    if (!m_firstUnwritten) {
        m_firstUnwritten = m_lastChange;
        m_wake.notify_all();
    }
}

void CoalescingFileWriter::flush()
{
    std::unique_lock lock(m_mutex);
    const quint64 goal = m_changes;
    if (m_writtenChanges >= goal)
        return;
    m_flushWanted = true;
    m_wake.notify_all();
    // Writes run one after another: once more than these have ended, one
    // of them began after this call.
    const qint64 begunBefore = m_writeCount + (m_writing ? 1 : 0);
    m_written.wait(lock, [this, goal, begunBefore] {
        return m_writtenChanges >= goal || (m_writeCount > begunBefore && m_retryAt);
    });
}

std::chrono::milliseconds CoalescingFileWriter::retryDelay() const
{
    return std::clamp(m_delay * kRetryInDelays, kShortestRetry, kLongestRetry);
}

qint64 CoalescingFileWriter::writeCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_writeCount;
}

void CoalescingFileWriter::run()
{
    removeStaleTemporaries(PathCodec::encode(m_filePath));
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_writtenChanges == m_changes) {
            if (m_stopping)
                return;
            m_wake.wait(lock);
            continue;
        }
        if (!isDue(SteadyClock::now())) {
            m_wake.wait_until(lock, dueTime());
            continue;
        }
        // Changes marked from here on may miss this write's contents, so
        // they count as unwritten and get a write of their own.
        const quint64 covered = m_changes;
        const bool last = m_stopping;
        m_firstUnwritten.reset();
        m_flushWanted = false;
        m_writing = true;
        lock.unlock();
        const std::optional<TessalError> failure = write();
        noteOutcome(failure);
        lock.lock();
        m_writing = false;
        if (failure) {
            m_retryAt = SteadyClock::now() + retryDelay();
        } else {
            m_writtenChanges = covered;
            m_retryAt.reset();
        }
        ++m_writeCount;
        m_written.notify_all();
        // At the end a failed write is not tried again.
        if (failure && last)
            return;
    }
}

bool CoalescingFileWriter::isDue(SteadyClock::time_point now) const
{
    return m_stopping || m_flushWanted || now >= dueTime();
}

CoalescingFileWriter::SteadyClock::time_point CoalescingFileWriter::dueTime() const
{
    if (m_retryAt)
        return *m_retryAt;
    return std::min(m_lastChange + m_delay, *m_firstUnwritten + kLongestWaitInDelays * m_delay);
}

std::optional<TessalError> CoalescingFileWriter::write()
{
    try {
        m_replace(m_filePath, m_contents());
        return std::nullopt;
    } catch (const TessalError& error) {
        // The contents stay with their owner, and the next try writes the whole file again.
        qCWarning(lcFileWriter) << "cannot write" << error.errorDescription();
        return error;
    }
}

// Only a change between writing and failing is told: one per run of failures.
void CoalescingFileWriter::noteOutcome(const std::optional<TessalError>& failure)
{
    const bool wasFailing = std::exchange(m_failing, failure.has_value());
    if (wasFailing != failure.has_value() && m_trouble)
        m_trouble(failure);
}

void CoalescingFileWriter::replaceAtomically(const QString& filePath, const QByteArray& contents)
{
    if (const std::optional<PlatformError> failure = tryReplaceAtomically(filePath, contents))
        throw LocalErrorMapper::writeError(int(failure->code), filePath);
}

std::optional<PlatformError> CoalescingFileWriter::tryReplaceAtomically(const QString& filePath,
                                                                        const QByteArray& contents)
{
    const QByteArray target = PathCodec::encode(filePath);
    const QByteArray folder = folderOf(target);
    makeFolders(folder);
    QByteArray temporary = target + kTemporaryTag + "XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.isValid())
        return PlatformError::fromErrno(errno, filePath);
    // mkostemp's mode is subject to the umask; the settings are the user's alone whatever it is.
    int error = ::fchmod(file.get(), 0600) == 0 ? writeAllDurably(file.get(), contents) : errno;
    if (error == 0 && ::close(file.release()) != 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        file.reset();
        ::unlink(temporary.constData());
        return PlatformError::fromErrno(error, filePath);
    }
    syncFolder(folder);
    return std::nullopt;
}
