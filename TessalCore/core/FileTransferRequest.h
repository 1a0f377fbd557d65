#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <functional>
#include <optional>

// How one file is to travel between a provider and the local disk (see
// FileTransferAbility). Cancel, pause and the rate cap come from the
// thread's transfer binding (TransferScope), never from here.
struct FileTransferRequest
{
    // The fraction done, 0 to 1, called on the transferring thread.
    std::function<void(double)> progress;
    // The file's expected size, when known to be real; scales the progress
    // of transfers that cannot tell it themselves.
    std::optional<qint64> sizeHint;
    // The remote file's modification time as listed: with its size, what a
    // partial file from an earlier attempt must still match to be continued.
    QDateTime modified;
    // Without it, an item at the destination, also one that appears there
    // during the transfer, is kept and the transfer fails with alreadyExists.
    bool overwrite = true;
    // The caller wants a partial file that a later attempt continues.
    // Providers whose every transfer of a kind goes through such a file do
    // so either way.
    bool resume = false;
};
