#pragma once

#include <QString>

// One name found below the palette's folder.
struct TreeEntry
{
    // As on disk (through the path codec).
    QString name;
    QString path;
    // The parent folder relative to the root ("src", "src/lib").
    QString relativeParent;
    bool isDirectory = false;
};
