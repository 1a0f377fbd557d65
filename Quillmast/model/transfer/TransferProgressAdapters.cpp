/*
 * Wraps one item's progress function in callbacks shaped for each kind of report: a bare fraction,
 * an operation's byte and file counts, or a batch's running totals. The wrappers hold copies of
 * the function and keep no running state. For a batch, perFileReporter feeds the callback made by
 * batchReporter, which turns bytes back into a fraction.
 */
#include "Quillmast/model/transfer/TransferProgressAdapters.h"

#include <algorithm>
#include <cmath>

namespace {

double byteFraction(const OperationProgress& report)
{
    // Testing the total first avoids a division by zero when it is not known.
    return report.bytesTotal < 1 ? 0.0 : double(report.bytesCompleted) / double(report.bytesTotal);
}

double secondHalf(double fraction)
{
    // Holds the result within 0.5 to 1: 0.2 gives 0.6, and 1.3 gives 1.0.
    return fraction <= 0 ? 0.5 : 0.5 + std::min(fraction, 1.0) * 0.5;
}

}  // namespace

TransferProgressAdapters::FractionCallback
TransferProgressAdapters::fractionReporter(const TransferProgressFunction& progress)
{
    if (!progress)
        return {};
    return [progress](double fraction) { progress(fraction, 0); };
}

ProgressCallback TransferProgressAdapters::operationReporter(const TransferProgressFunction& progress)
{
    if (!progress)
        return {};
    return [progress](const OperationProgress& report) {
        progress(byteFraction(report), report.filesCompleted);
    };
}

TransferProgressAdapters::FractionCallback
TransferProgressAdapters::firstHalfReporter(const TransferProgressFunction& progress)
{
    if (!progress)
        return {};
    // A finished first leg reports 0.5, exactly where the second leg starts, so the bar does not
    // jump between them.
    return [progress](double fraction) { progress(fraction <= 0 ? 0.0 : std::min(fraction, 1.0) * 0.5, 0); };
}

TransferProgressAdapters::FractionCallback
TransferProgressAdapters::secondHalfReporter(const TransferProgressFunction& progress)
{
    if (!progress)
        return {};
    return [progress](double fraction) { progress(secondHalf(fraction), 0); };
}

ProgressCallback
TransferProgressAdapters::secondHalfOperationReporter(const TransferProgressFunction& progress)
{
    if (!progress)
        return {};
    // The file count is passed as 0 here, unlike in operationReporter.
    return [progress](const OperationProgress& report) { progress(secondHalf(byteFraction(report)), 0); };
}

TransferProgressAdapters::BatchCallback
TransferProgressAdapters::batchReporter(const TransferProgressFunction& progress, qint64 totalBytes)
{
    if (!progress)
        return {};
    return [progress, totalBytes](qint64 bytesDone, int filesDone) {
        progress(totalBytes < 1 ? 0.0 : std::min(double(bytesDone) / double(totalBytes), 1.0), filesDone);
    };
}

TransferProgressAdapters::FractionCallback
TransferProgressAdapters::perFileReporter(const BatchCallback& batch, qint64 base, qint64 fileSize,
                                          int filesDone)
{
    if (!batch)
        return {};
    return [batch, base, fileSize, filesDone](double fraction) {
        // Fractions outside 0...1, or not numbers, never come from a
        // provider; they are held to the file's own span all the same.
        const double held = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
        // With base 1000, a file of 500 bytes and fraction 0.25, the batch hears 1125 bytes.
        batch(base + qint64(std::floor(held * double(fileSize))), filesDone);
    };
}

std::optional<qint64> TransferProgressAdapters::sizeHint(qint64 size)
{
    return size > 0 ? std::optional<qint64>(size) : std::nullopt;
}
