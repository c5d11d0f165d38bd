#pragma once
#include <array>
#include <string>

#include "base/byte_io.h"
#include "lif/lif_image.h"

namespace skelvar {

class EventLog;

// What a texture read tells the windows: the caller enables and shows these,
// the reader touches no window.
struct LifReadResult {
    // The reader's answer: the file exists and (with pixels) holds at least one pixel.
    bool ok = false;
    bool exists = false;
    // The damage checks found the file damaged: "Fix 3dex Lifs" and "&Fix Lif"
    // are to be enabled and the warning shown.
    bool damaged = false;
    // The viewer's warning line: kLifCorruptedWarning when damaged, else empty.
    std::string warning;
    // View modes 1 .. 7 (index 0 unused) the viewer offers for this file,
    // from the header's layer bits; mode 1 is always offered.
    std::array<bool, 8> viewModeEnabled{};
};

// Reads a texture file. Without pixels only the header is taken and the
// damage checks made. The image is replaced only when the read succeeds (a
// missing file, or one that cannot be read, leaves it as it was).
// Throws FormatError when the header is cut short or a block the header
// points to lies outside the file; nothing is allocated from a size the file
// cannot hold. Logs "Loading Lif " + path and the layers at level 2.
LifReadResult readLifFile(const std::string& path, bool wantPixels, LifImage& image, EventLog* log = nullptr);

// The same over bytes in memory; fileName names the file in errors and logs.
LifReadResult parseLifFile(const Bytes& data, const std::string& fileName, bool wantPixels, LifImage& image,
                           EventLog* log = nullptr);

// The view modes the layer bits of a flags word offer (index 1 .. 7).
std::array<bool, 8> lifViewModesForFlags(std::int32_t flags);

} // namespace skelvar
