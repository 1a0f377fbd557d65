/*
 * Fixes glibc's arena count and two malloc thresholds for the process.
 */
#include "Quillmast/model/platform/MallocArenas.h"

#include <malloc.h>

void MallocArenas::limit()
{
    ::mallopt(M_ARENA_MAX, maximum);
    ::mallopt(M_TRIM_THRESHOLD, topKeptBytes);
    ::mallopt(M_MMAP_THRESHOLD, ownMappingFromBytes);
}
