#pragma once

namespace skelvar {

// Large blocks (a mesh's corners, a list read from a file, a buffer handed
// to the OpenGL driver) come from the system and go back to it one by one,
// so a freed block leaves the process's resident size at once. Left to
// itself, the C library raises that threshold each time such a block is
// freed and keeps later ones in its heap, where a hole freed between live
// blocks stays resident until a block of its size comes along: a large ship
// then costs the memory of the scene it no longer keeps. Called once at the
// start of a program, before anything large is allocated.
void returnLargeBlocksToSystem();

} // namespace skelvar
