/*
 * Sets glibc's malloc thresholds and trims its heap; with any other C library each function here
 * compiles to nothing.
 */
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

void keepFreedPagesBetweenFrames()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock); // as the library pairs them
#endif
}

LargeBlocksFromTheHeap::LargeBlocksFromTheHeap()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);
    // A 1 GiB trim threshold keeps free from handing the top of the heap back while the guard
    // lives.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

LargeBlocksFromTheHeap::~LargeBlocksFromTheHeap()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 65536); // the library's default
#endif
    keepFreedPagesBetweenFrames();
    returnFreedPages();
}

} // namespace skelvar
