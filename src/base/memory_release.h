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
// the pages of the ones before. Afterwards the C library's defaults come
// back and the free pages go back to the system.
class LargeBlocksFromTheHeap {
public:
    LargeBlocksFromTheHeap();
    ~LargeBlocksFromTheHeap();
    LargeBlocksFromTheHeap(const LargeBlocksFromTheHeap&) = delete;
    LargeBlocksFromTheHeap& operator=(const LargeBlocksFromTheHeap&) = delete;
};

} // namespace skelvar
