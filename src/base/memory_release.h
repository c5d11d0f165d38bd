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

// Keeps freed blocks for the next ones instead of giving the top of the heap
// back as soon as a little is free, and maps only blocks larger than
// kLargestHeapBlock. A software OpenGL driver takes tens of megabytes of
// small blocks for the triangles of every frame and frees them when the
// frame is drawn; with the library's starting thresholds those pages went
// back to the system after each frame and were faulted in afresh at the
// next, which cost a textured frame of a large ship a third of its time.
// The resident size at its peak is the same either way. Once set, the
// thresholds no longer move by themselves.
void keepFreedPagesBetweenFrames();

// While one lives, large blocks come from the heap, which keeps what is
// freed, instead of each being a fresh mapping from the system, filled page
// by page and unmapped when the next one comes: for a writer that grows one
// buffer by copying it into ever larger blocks, each new block then reuses
// the pages of the ones before. Afterwards the free pages go back to the
// system, and the thresholds are those of keepFreedPagesBetweenFrames():
// once set, they no longer move, and their defaults would leave a window
// that frees and takes its driver's blocks at every frame mapping and
// filling them afresh each time.
class LargeBlocksFromTheHeap {
public:
    LargeBlocksFromTheHeap();
    ~LargeBlocksFromTheHeap();
    LargeBlocksFromTheHeap(const LargeBlocksFromTheHeap&) = delete;
    LargeBlocksFromTheHeap& operator=(const LargeBlocksFromTheHeap&) = delete;
};

// The C library's ceiling for its moving threshold on 64-bit systems.
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;

} // namespace skelvar
