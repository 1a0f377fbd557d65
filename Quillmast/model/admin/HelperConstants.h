#pragma once

#include <QString>

// The names and the version by which the application and the helper find
// and check each other. The helper keeps an identical copy.
namespace HelperConstants {

inline const QString bundleIdentifier = QStringLiteral("com.quillmast.helper");
inline const QString machServiceName = QStringLiteral("com.quillmast.helper");
inline const QString helperVersion = QStringLiteral("1.2.0");
inline const QString errorDomain = QStringLiteral("com.quillmast.helper.error");
inline const QString authorizationRightName = QStringLiteral("com.quillmast.helper.authorize");

// Where systemd listens for the application on the helper's behalf.
inline const QString socketPath = QStringLiteral("/run/com.quillmast.helper.sock");

// The wire's bounds: a record travels in one packet, a message may span
// records up to its stated length.
inline constexpr qsizetype maxRecordSize = 64 * 1024;
inline constexpr qsizetype maxMessageSize = 16 * 1024 * 1024;
// The bytes of the hello that each request must carry back.
inline constexpr qsizetype tokenSize = 32;
// More connections than this at once are closed at accept.
inline constexpr int maxConnections = 64;

}  // namespace HelperConstants
