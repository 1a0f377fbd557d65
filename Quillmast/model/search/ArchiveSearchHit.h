#pragma once

#include "Quillmast/model/search/SearchResult.h"

#include <QString>

// One hit of the archive search. The result's path is the archive's file
// name, ":" and the entry's path ("docs.zip:/src/main.c"), so hits merge
// by it as any other; the archive's full path and the entry's path ride
// beside it apart, for opening the entry where it lies.
struct ArchiveSearchHit
{
    SearchResult result;
    // The archive file's full local path.
    QString archivePath;
    // The entry's path inside the archive, as its provider gives it ("/src/main.c").
    QString entryPath;
};
