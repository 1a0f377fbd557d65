#pragma once

#include "Quillmast/model/git/GitStatus.h"

#include <QString>

// One changed path of a repository, by absolute path.
struct GitFileStatus
{
    QString path;
    GitStatus status;

    bool operator==(const GitFileStatus&) const = default;
};
