/*
 * Caps the number of glibc's malloc arenas for the whole process.
 */
#include "Quillmast/model/memory/MallocArenas.h"

#include <malloc.h>

void MallocArenas::limit()
{
    ::mallopt(M_ARENA_MAX, maximum);
}
