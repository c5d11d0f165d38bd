#include <gtest/gtest.h>

#include <cstdlib>

#include "base/memory_release.h"

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#define SKELVAR_GLIBC_HEAP 1
#endif

using namespace skelvar;

// After the writer's time with large blocks from the heap, a large block is
// still taken from the heap, as the library's moving threshold would have had
// it, not mapped afresh from the system (and filled page by page) each time.
TEST(LargeBlocksFromTheHeap, AfterwardsLargeBlocksStillComeFromTheHeap)
{
#ifdef SKELVAR_GLIBC_HEAP
    {
        const LargeBlocksFromTheHeap writer;
    }
    const std::size_t mapped = mallinfo2().hblks;
    void* volatile block = std::malloc(16u << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mapped);
    std::free(block);
#else
    GTEST_SKIP() << "the C library's heap is not glibc's here";
#endif
}
