#pragma once

#include <QString>

// How a push or pull ended, with the text to show the user.
struct GitRemoteOutcome
{
    bool success = false;
    QString message;

    bool operator==(const GitRemoteOutcome&) const = default;
};
