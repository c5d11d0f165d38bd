#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "geometry/model.h"

namespace skelvar {

class EventLog;

inline constexpr const char* kFixLifDoneMessage = "Fix Lif done!";

// A repaired texture: the new file and what its header now says.
struct LifRepair {
    std::string newPath; // empty for a repair in memory
    Bytes data;          // the new file's bytes
    std::int32_t flags = 0;
    std::int32_t dataOffset = 0, paletteOffset = 0, team0Offset = 0, team1Offset = 0;
};

// Builds the standard layout of a damaged texture (header, one index byte per
// pixel, palette, two team tables) from the bytes of the old file. A
// standard-size file has its blocks copied, a missing team table becoming
// zeros; a file of 3 or 4 colour bytes per pixel gets a palette of its first
// 256 colours. Throws FormatError when the old file cannot hold what its
// header describes (no bytes are made up).
LifRepair buildRepairedLif(const Bytes& old, const std::string& fileName, EventLog* log = nullptr);

// Repairs the texture file at path into path + ".new" (written atomically;
// the old file is never changed) and logs "Fix Lif done!". The caller shows
// that message and re-reads the old file's header.
LifRepair repairLifFile(const std::string& path, EventLog* log = nullptr);

// A texture file that a batch could not handle, with the reason.
struct LifFileFailure {
    std::string path;
    std::string reason;
};

struct LifBatchResult {
    std::vector<std::string> written; // repaired: the ".new" files; header edits: the files changed
    std::vector<LifFileFailure> failures;
};

// "Fix All Lifs": for every texture entry, in order, whose file (folder +
// name + ".lif") exists, reads its header and repairs it when the damage
// checks find it damaged. A file that cannot be read or written is listed in
// failures and the others go on; a name that cannot be a file name is
// refused, never joined into a path.
LifBatchResult repairDamagedLifs(const std::string& folder, const std::vector<TextureEntry>& textures,
                                 EventLog* log = nullptr);

} // namespace skelvar
