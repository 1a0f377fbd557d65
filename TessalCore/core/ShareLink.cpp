/*
 * Turns access levels into fixed texts and back; an unrecognised text gives nothing rather than
 * falling back to viewer.
 */
#include "TessalCore/core/ShareLink.h"

QString toRaw(ShareAccessLevel level)
{
    return level == ShareAccessLevel::editor ? QStringLiteral("editor") : QStringLiteral("viewer");
}

std::optional<ShareAccessLevel> shareAccessLevelFromRaw(const QString& raw)
{
    if (raw == QLatin1String("viewer"))
        return ShareAccessLevel::viewer;
    if (raw == QLatin1String("editor"))
        return ShareAccessLevel::editor;
    return std::nullopt;
}
