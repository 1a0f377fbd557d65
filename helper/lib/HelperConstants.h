#pragma once

#include <QString>

// The names and the version by which the application and the helper find
// and check each other. The application keeps an identical copy.
namespace HelperConstants {

inline const QString bundleIdentifier = QStringLiteral("com.quillmast.helper");
inline const QString machServiceName = QStringLiteral("com.quillmast.helper");
inline const QString helperVersion = QStringLiteral("1.2.0");
inline const QString errorDomain = QStringLiteral("com.quillmast.helper.error");
inline const QString authorizationRightName = QStringLiteral("com.quillmast.helper.authorize");

}  // namespace HelperConstants
