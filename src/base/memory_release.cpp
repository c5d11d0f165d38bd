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
    mallopt(M_MMAP_MAX, 65536);            // glibc's default
    mallopt(M_TRIM_THRESHOLD, 128 * 1024); // glibc's default
#endif
    returnFreedPages();
}

} // namespace skelvar
