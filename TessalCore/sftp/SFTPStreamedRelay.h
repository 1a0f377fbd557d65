#pragma once

#include "TessalCore/sftp/CommandResult.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SFTPProvider;
class TransferCancellationToken;

// Moves one file from one SSH server to another through this machine
// without writing it here: ssh runs cat on the source, a second ssh runs
// cat into the file on the destination, and the bytes go from the first
// one's output into the second one's input, paced to a cap. Each ssh logs
// in as its own provider does (its secret through qm-askpass).
class SFTPStreamedRelay
{
public:
    SFTPStreamedRelay() = delete;

    using Progress = std::function<void(double)>;

    // Status 0: every byte reached target on the destination. -1: cancelled
    // ("Cancelled"), a tool did not start, or the destination stopped taking
    // bytes while its ssh still said 0. Otherwise the failing ssh's status
    // with its error text, else "Reading from <host> failed" or "Writing to
    // <host> failed". A pause holds the bytes back, and the time spent
    // paused does not count for the cap (0 or less: none). progress gets
    // fractions of expectedSize when that is above 0 and 1.0 after a
    // success, on the calling thread. Blocking, on a background thread;
    // the partial target is the caller's to remove.
    static CommandResult run(const SFTPProvider& source, const QString& sourcePath,
                             const SFTPProvider& destination, const QString& target,
                             std::optional<qint64> expectedSize, const Progress& progress,
                             qint64 limitBytesPerSec, std::shared_ptr<TransferCancellationToken> token);
};
