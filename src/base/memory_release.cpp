#include "base/memory_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace skelvar {

void returnFreedPages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

LargeBlocksFromTheHeap::LargeBlocksFromTheHeap()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

LargeBlocksFromTheHeap::~LargeBlocksFromTheHeap()
{
#if defined(__GLIBC__)
    // Set once, the thresholds no longer move by themselves (see the header).
    mallopt(M_MMAP_MAX, 65536); // the library's default
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock); // as the library pairs them
#endif
    returnFreedPages();
}

} // namespace skelvar
