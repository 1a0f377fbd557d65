#pragma once

#include "TessalCore/transfer/TransferPacer.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class Clock;
struct LocalCopyEnvironment;
class TransferCancellationToken;
class TransferThrottle;
class UserDefaults;

// Moves the bytes of one open file into another with copy_file_range, so the
// kernel does the copying (and shares extents where the file system can).
// A controlled copy goes in 1 MiB chunks and between chunks honours the
// transfer's pause, cancel and byte-rate cap; a plain copy lets the kernel
// take the largest steps it can and consults nothing.
class FileStreamCopy
{
public:
    static constexpr qint64 chunkSize = 1024 * 1024;
    static inline const QString maxBytesPerSecondKey = QStringLiteral("localCopyMaxBytesPerSec");

    // What a controlled copy honours between chunks.
    struct Controls
    {
        std::shared_ptr<TransferCancellationToken> token;
        std::shared_ptr<TransferThrottle> throttle;
        // Where "localCopyMaxBytesPerSec" is read, once per file, for the
        // cap that applies when no throttle is bound; none means no cap.
        const UserDefaults* defaults = nullptr;
        // The pacing's clock; none means real time.
        const Clock* clock = nullptr;
        TransferPacer::Wait wait;
        // Streams copied side by side take this while a cap is in force, so
        // together they keep to one cap instead of each taking all of it.
        std::mutex* capGate = nullptr;

        // The token and throttle bound to this thread, with the environment's
        // settings, clock and wait.
        static Controls current(const LocalCopyEnvironment& environment);
    };

    // The plain copy.
    FileStreamCopy() = default;
    explicit FileStreamCopy(const Controls& controls);

    // Copies from source's offset to destination's until the source ends.
    // onChunk receives each chunk's length once the chunk is written and paced.
    // Throws TessalError::operationCancelled when the token is cancelled
    // before a chunk, and PlatformException naming the file when a read or
    // write fails.
    void run(int sourceFd, const QString& sourcePath, int destinationFd, const QString& destinationPath,
             const std::function<void(qint64)>& onChunk = {}) const;

private:
    const Controls* m_controls = nullptr;
};
