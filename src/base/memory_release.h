#pragma once

namespace skelvar {

// Gives the system back the whole free pages inside the heap. The C library
// keeps freed blocks for later ones, and a hole freed between blocks that
// stay stays resident until a block of its size comes along: the faces a
// scene frees mesh by mesh as their buffers go to the driver would
// otherwise still count in the program's resident size while the driver's
// copies, of other sizes, grow beside them. Called once such a structure has
// been freed, not on every frame.
void returnFreedPages();

// While one lives, large blocks come from the heap, which keeps what is
// freed, instead of each being a fresh mapping from the system, filled page
// by page and unmapped when the next one comes: for a writer that grows one
// buffer by copying it into ever larger blocks, each new block then reuses
// the pages of the ones before. Afterwards the free pages go back to the
// system, and large blocks are mapped again above the highest threshold the
// library would have moved to by itself (kLargestHeapBlock): once set, it no
// longer moves, and its default would leave a window that frees and takes
// its driver's large blocks at every frame mapping and filling them afresh
// each time.
class LargeBlocksFromTheHeap {
public:
    LargeBlocksFromTheHeap();
    ~LargeBlocksFromTheHeap();
    LargeBlocksFromTheHeap(const LargeBlocksFromTheHeap&) = delete;
    LargeBlocksFromTheHeap& operator=(const LargeBlocksFromTheHeap&) = delete;

    // The C library's ceiling for its moving threshold on 64-bit systems.
    static constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
};

} // namespace skelvar
