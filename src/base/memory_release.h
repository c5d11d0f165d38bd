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

} // namespace skelvar
