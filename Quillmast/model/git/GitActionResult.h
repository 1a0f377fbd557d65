#pragma once

#include <QString>

// How one Git action on a path ended; message is git's own word on a failure.
struct GitActionResult
{
    bool succeeded = false;
    QString message;

    explicit operator bool() const { return succeeded; }
};
