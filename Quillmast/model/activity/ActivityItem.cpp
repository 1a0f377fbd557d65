/*
 * Maps activity states to their stored texts and back, and derives the active flag, elapsed
 * seconds and progress text from an item's fields.
 */
#include "Quillmast/model/activity/ActivityItem.h"

#include "TessalCore/core/ByteCountFormatter.h"

#include <array>

namespace {

// The rows must follow the enum's order, because toRaw uses the status as the index: queued is 2
// and picks the third row.
constexpr std::array<std::pair<ActivityStatus, const char*>, 6> kRawValues{{
    {ActivityStatus::running, "Running"},
    {ActivityStatus::paused, "Paused"},
    {ActivityStatus::queued, "Queued"},
    {ActivityStatus::completed, "Completed"},
    {ActivityStatus::failed, "Failed"},
    {ActivityStatus::cancelled, "Cancelled"},
}};

}  // namespace

QString toRaw(ActivityStatus status)
{
    return QString::fromLatin1(kRawValues.at(std::size_t(status)).second);
}

std::optional<ActivityStatus> activityStatusFromRaw(const QString& raw)
{
    for (const auto& [status, text] : kRawValues) {
        // Case counts: "Paused" is found, "paused" gives none.
        if (raw == QLatin1String(text))
            return status;
    }
    return std::nullopt;
}

bool ActivityItem::isActive() const
{
    return status == ActivityStatus::running || status == ActivityStatus::paused
        || status == ActivityStatus::queued;
}

double ActivityItem::elapsedTime(const QDateTime& now) const
{
    // Negative when now lies before the start; 1500 ms give 1.5.
    return double(startTime.msecsTo(now)) / 1000.0;
}

QString ActivityItem::formattedProgress() const
{
    return formatByteCount(processedBytes) + QStringLiteral(" of ") + formatByteCount(totalBytes);
}
