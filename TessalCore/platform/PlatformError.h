#pragma once

#include <QString>

// A platform error as a copyable value: Linux errors use the domain "POSIX"
// with errno values; plug-ins raise errors of the domain "JSPlugin".
struct PlatformError
{
    QString domain;
    qint64 code = 0;
    QString message;
    QString path;

    static inline const QString posixDomain = QStringLiteral("POSIX");

    // The errno value with its system text and the path it is about.
    static PlatformError fromErrno(int errorNumber, const QString& path = {});

    // The user-facing text: the message, naming the path when there is one.
    QString localizedDescription() const;

    bool operator==(const PlatformError&) const = default;
};

// PlatformException, which code that includes this header throws and catches,
// is a TessalError.
#include "TessalCore/core/TessalError.h"
