#include "base/memory_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace skelvar {

void returnLargeBlocksToSystem()
{
#if defined(__GLIBC__)
    // The library's own starting threshold, now fixed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace skelvar
