#include "TessalCore/local/FileStreamCopy.h"

#include "TessalCore/local/LocalCopyEnvironment.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <QByteArray>

#include <cerrno>
#include <unistd.h>

namespace {

// The kernel caps one call at just under 2 GiB anyway.
constexpr size_t kPlainStep = size_t(1) << 30;

[[noreturn]] void fail(int errorNumber, const QString& path)
{
    throw PlatformException(PlatformError::fromErrno(errorNumber, path));
}

// Errors that only say copy_file_range cannot serve this pair of files.
bool meansUnsupported(int errorNumber)
{
    return errorNumber == EXDEV || errorNumber == EINVAL || errorNumber == ENOSYS || errorNumber == EOPNOTSUPP
        || errorNumber == EBADF || errorNumber == ETXTBSY;
}

// One step of the copy: copy_file_range while it serves, else read and write.
class ChunkMover
{
public:
    ChunkMover(int sourceFd, const QString& sourcePath, int destinationFd, const QString& destinationPath)
        : m_sourceFd(sourceFd)
        , m_sourcePath(sourcePath)
        , m_destinationFd(destinationFd)
        , m_destinationPath(destinationPath)
    {
    }

    // Bytes moved, 0 at the end of the source.
    qint64 move(size_t length)
    {
        if (m_useCopyRange) {
            const ssize_t moved = copyRange(length);
            if (moved > 0 || (moved == 0 && !m_isFirst))
                return moved;
            // Unsupported for this pair, or an empty first step: some files
            // (procfs, sysfs) claim to be empty to copy_file_range but read fine.
            m_useCopyRange = false;
        }
        return readAndWrite(std::min<size_t>(length, FileStreamCopy::chunkSize));
    }

private:
    // Bytes moved, or -1 when copy_file_range cannot serve these files.
    ssize_t copyRange(size_t length)
    {
        for (;;) {
            const ssize_t moved = ::copy_file_range(m_sourceFd, nullptr, m_destinationFd, nullptr, length, 0);
            if (moved >= 0) {
                m_isFirst = m_isFirst && moved == 0;
                return moved;
            }
            if (errno == EINTR)
                continue;
            if (meansUnsupported(errno))
                return -1;
            fail(errno, errno == EIO ? m_sourcePath : m_destinationPath);
        }
    }

    qint64 readAndWrite(size_t length)
    {
        if (m_buffer.isEmpty())
            m_buffer.resize(FileStreamCopy::chunkSize);
        ssize_t got;
        do
            got = ::read(m_sourceFd, m_buffer.data(), length);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            fail(errno, m_sourcePath);
        for (ssize_t written = 0; written < got;) {
            const ssize_t put
                = ::write(m_destinationFd, m_buffer.constData() + written, size_t(got - written));
            if (put < 0 && errno != EINTR)
                fail(errno, m_destinationPath);
            written += std::max<ssize_t>(put, 0);
        }
        m_isFirst = false;
        return got;
    }

    int m_sourceFd;
    const QString& m_sourcePath;
    int m_destinationFd;
    const QString& m_destinationPath;
    bool m_useCopyRange = true;
    bool m_isFirst = true;
    QByteArray m_buffer;
};

}  // namespace

FileStreamCopy::Controls FileStreamCopy::Controls::current(const LocalCopyEnvironment& environment)
{
    const TransferBinding binding = TransferScope::current();
    Controls controls;
    controls.token = binding.token;
    controls.throttle = binding.throttle;
    controls.defaults = environment.defaults;
    controls.clock = environment.clock;
    controls.wait = environment.wait;
    return controls;
}

FileStreamCopy::FileStreamCopy(const Controls& controls)
    : m_controls(&controls)
{
}

void FileStreamCopy::run(int sourceFd, const QString& sourcePath, int destinationFd,
                         const QString& destinationPath, const std::function<void(qint64)>& onChunk) const
{
    ChunkMover mover(sourceFd, sourcePath, destinationFd, destinationPath);
    if (!m_controls) {
        while (const qint64 moved = mover.move(kPlainStep)) {
            if (onChunk)
                onChunk(moved);
        }
        return;
    }
    TransferCancellationToken* token = m_controls->token.get();
    const qint64 settingCap
        = m_controls->defaults ? m_controls->defaults->integer(maxBytesPerSecondKey).value_or(0) : 0;
    // A bound throttle wins even when it says 0: the transfer asked for no limit.
    const auto currentCap
        = [&] { return m_controls->throttle ? m_controls->throttle->bytesPerSecond() : settingCap; };
    TransferPacer pacer(m_controls->clock ? *m_controls->clock : Clock::system(), m_controls->wait);
    std::unique_lock<std::mutex> capTurn;
    qint64 fileBytes = 0;
    for (;;) {
        if (token)
            token->checkpoint();
        if (m_controls->capGate && !capTurn.owns_lock() && currentCap() > 0) {
            capTurn = std::unique_lock(*m_controls->capGate);
            // The turn may have come after a pause or a cancel.
            continue;
        }
        const qint64 moved = mover.move(chunkSize);
        if (moved == 0)
            return;
        fileBytes += moved;
        pacer.pace(fileBytes, currentCap(), token);
        if (onChunk)
            onChunk(moved);
    }
}
