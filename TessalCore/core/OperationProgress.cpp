/*
 * Derives the fraction, the percentage and the display text of a progress record from its two byte
 * counts, and maps operation types to and from text names. The file counts play no part in the
 * arithmetic. Both directions of the name mapping scan one table, so they cannot disagree.
 */
#include "TessalCore/core/OperationProgress.h"

#include "TessalCore/core/ByteCountFormatter.h"

#include <limits>

namespace {

struct TypeName
{
    OperationProgress::OperationType type;
    const char* raw;
};

// An operation type without a row here becomes an empty string in toRaw(), and its name is not
// recognized on the way back.
constexpr TypeName kTypeNames[] = {
    {OperationProgress::OperationType::copy, "copy"},
    {OperationProgress::OperationType::move, "move"},
    {OperationProgress::OperationType::delete_, "delete"},
    {OperationProgress::OperationType::upload, "upload"},
    {OperationProgress::OperationType::download, "download"},
};

}  // namespace

double OperationProgress::fractionCompleted() const
{
    return bytesTotal > 0 ? double(bytesCompleted) / double(bytesTotal) : 0;
}

int OperationProgress::percentComplete() const
{
    if (bytesTotal <= 0)
        return 0;
    // Worked in double, since multiplying the 64-bit count by 100 first could overflow. 1500 of
    // 1000 bytes gives 150.
    const double percent = double(bytesCompleted) / double(bytesTotal) * 100;
    // A wildly overshooting count must not overflow the conversion.
    if (percent >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (percent <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(percent);
}

QString OperationProgress::formattedProgress() const
{
    return QStringLiteral("%1 / %2 (%3%)")
        .arg(formatByteCount(bytesCompleted), formatByteCount(bytesTotal),
             QString::number(percentComplete()));
}

QString OperationProgress::toRaw(OperationType type)
{
    for (const TypeName& entry : kTypeNames) {
        if (entry.type == type)
            return QLatin1String(entry.raw);
    }
    return {};
}

std::optional<OperationProgress::OperationType> OperationProgress::operationTypeFromRaw(const QString& raw)
{
    for (const TypeName& entry : kTypeNames) {
        // The match is exact and case-sensitive: "Copy" gives nothing.
        if (raw == QLatin1String(entry.raw))
            return entry.type;
    }
    return std::nullopt;
}
