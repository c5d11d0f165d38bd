#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/memory_release.h"

// Under AddressSanitizer (gcc says so with a macro, clang with a feature)
// the heap is the sanitizer's, whatever the C library.
#if defined(__SANITIZE_ADDRESS__)
#define SKELVAR_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKELVAR_SANITIZER_HEAP 1
#endif
#endif

#if defined(__GLIBC__) && !defined(SKELVAR_SANITIZER_HEAP)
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
    GTEST_SKIP() << "the heap is not glibc's here";
#endif
}

// A driver's frame takes many small blocks and frees them all when it is
// drawn: they stay in the heap for the next frame instead of going back to
// the system (and being faulted in again) as soon as the frame is done.
TEST(KeepFreedPagesBetweenFrames, AFramesFreedBlocksStayInTheHeap)
{
#ifdef SKELVAR_GLIBC_HEAP
    mallopt(M_TRIM_THRESHOLD, 128 * 1024); // the library's starting value
    keepFreedPagesBetweenFrames();
    constexpr std::size_t kBlocks = 256, kBlockSize = 64 * 1024; // 16 MB
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i)
        blocks.push_back(std::malloc(kBlockSize));
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
    const std::size_t heldBefore = mallinfo2().arena;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    EXPECT_EQ(mallinfo2().arena, heldBefore);
    EXPECT_GE(mallinfo2().fordblks, kBlocks * kBlockSize);
#else
    GTEST_SKIP() << "the heap is not glibc's here";
#endif
}
