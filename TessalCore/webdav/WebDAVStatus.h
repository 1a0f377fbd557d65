#pragma once

#include "TessalCore/core/TessalError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the status of a WebDAV request means for the operation that sent it:
// nothing when it succeeded, else the error naming the path the status is
// about (the source of a copy or move, the parent where a folder is
// missing, the destination that exists).
class WebDAVStatus
{
public:
    WebDAVStatus() = delete;

    static std::optional<TessalError> failure(const QByteArray& method, int status, const QString& path,
                                              const QString& destination = {});
    // The path without its last component; "/" for a top-level item.
    static QString parentOf(const QString& path);
};
