#pragma once

#include <QString>

// Creates local folders.
class FolderMaker
{
public:
    // Creates the folder; withParents also creates the missing folders above
    // it and accepts a folder that already exists. Throws PlatformException
    // naming the folder that could not be made (EEXIST when an item is in
    // the way).
    static void make(const QString& path, bool withParents);
};
