#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

enum class ShareAccessLevel { viewer, editor };

QString toRaw(ShareAccessLevel level);
// Raw values compare exactly: "Viewer" is nothing.
std::optional<ShareAccessLevel> shareAccessLevelFromRaw(const QString& raw);

// A link to hand out, as a sharing service made it.
struct ShareLink
{
    QString url;
    ShareAccessLevel accessLevel = ShareAccessLevel::viewer;
    // Absent when the service gave no expiry.
    std::optional<QDateTime> expiresAt;

    bool operator==(const ShareLink&) const = default;
};
