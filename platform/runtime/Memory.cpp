#include "runtime/Memory.h"

#include <cstdlib> // names the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zv {

void MapLargeBlocksApart()
{
#if defined(__GLIBC__)
    // The C library raises the size from which it maps a block apart each time such a block is freed (up to
    // 32 MiB): after the first large grid is let go, the next one's blocks come from the heap, and their room
    // stays with the process once freed, beside whatever the next tab builds. A fixed size keeps that from
    // happening.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace zv
