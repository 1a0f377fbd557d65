#pragma once

#include "Quillmast/model/transfer/ItemTransfer.h"
#include "TessalCore/core/OperationProgress.h"

#include <functional>
#include <optional>

// The arithmetic that turns what a provider reports into the (fraction,
// files done) of one item. Every adapter made from an empty progress
// function is empty itself, so a transfer without progress builds none.
class TransferProgressAdapters
{
public:
    using FractionCallback = std::function<void(double)>;

    // f → (f, 0).
    static FractionCallback fractionReporter(const TransferProgressFunction& progress);
    // (bytesCompleted ÷ bytesTotal, filesCompleted); 0 when the total is
    // below 1; not clamped. The move's adapter too.
    static ProgressCallback operationReporter(const TransferProgressFunction& progress);
    // The two legs of a copy staged on this machine, each one half.
    static FractionCallback firstHalfReporter(const TransferProgressFunction& progress);
    static FractionCallback secondHalfReporter(const TransferProgressFunction& progress);
    static ProgressCallback secondHalfOperationReporter(const TransferProgressFunction& progress);

    // (bytes done in a batch, files done) → (done ÷ total at most 1, files);
    // 0 throughout when the total is below 1.
    using BatchCallback = std::function<void(qint64 bytesDone, int filesDone)>;
    static BatchCallback batchReporter(const TransferProgressFunction& progress, qint64 totalBytes);
    // One file of a batch: its fraction f → base + ⌊f × fileSize⌋ bytes for
    // the batch, with filesDone as given.
    static FractionCallback perFileReporter(const BatchCallback& batch, qint64 base, qint64 fileSize,
                                            int filesDone);

    // The size a local copy may show its progress against: only a size
    // known to be real, never 0 or an unknown -1.
    static std::optional<qint64> sizeHint(qint64 size);
};
