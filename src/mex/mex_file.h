#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/checked_index.h"
#include "base/keyed_tree.h"
#include "mex/mex_chunk.h"

namespace skelvar {

class EventLog;
class StatusReporter;

// Variant numbers in the header of an extension file.
inline constexpr std::uint16_t kMexVariantFarstead = 258;  // 0x0102
inline constexpr std::uint16_t kMexVariantRiftfall = 262;  // 0x0106

// The extension document of a ship: the chunks and the tree that lists them.
struct MexDocument {
    // Indices 0 .. chunkCount() - 1; deleted chunks keep their index.
    std::vector<MexChunk> chunks;
    // treeMex: the root, the six groups and one node per chunk that is saved.
    KeyedTree tree;
    // The variant number of the file read (258, 262 or any other value).
    std::uint16_t variant = kMexVariantFarstead;

    int chunkCount() const { return static_cast<int>(chunks.size()); }
    // Chunk i (deleted ones included); throws std::out_of_range for an index
    // the document does not have.
    MexChunk& chunk(int i) { return checkedElement(chunks, i, "chunk"); }
    const MexChunk& chunk(int i) const { return checkedElement(chunks, i, "chunk"); }
};

struct MexReadOptions {
    // The NavLightSize preference: the drawing size given to every light read.
    float navLightSize = 3;
    // Information lines go here (information box and ship log); none when null.
    EventLog* log = nullptr;
    // Status bar panel 3 shows "MEX"; nothing when null.
    StatusReporter* status = nullptr;
};

// Reads the bytes of an extension file into a new document with a fresh tree:
// one node per chunk of a known kind, group texts with their counts, no node
// ticked. Chunks of an unknown type keep a blank record (kind empty) and get
// no node. Throws FormatError, naming the offset, for a file that does not
// hold what its header promises.
MexDocument parseMexFile(const Bytes& data, const std::string& fileName, const MexReadOptions& options = {});

// Reads the file at path into doc. Returns false, leaving doc as it was, when
// no file exists there. On a FormatError doc is left as it was too.
bool readMexFile(const std::string& path, MexDocument& doc, const MexReadOptions& options = {});

// The number of chunks a save writes: every node of the tree but the root and
// the groups.
int mexWrittenChunkCount(const KeyedTree& tree);

// The bytes of the file for doc: the chunks of the tree's nodes in collection
// order. Throws SaveError for a chunk that cannot be written in this layout (a
// name over 7 or a long name over 19 characters, a light colour outside
// 0-255, a node key that names no chunk).
Bytes encodeMexFile(const MexDocument& doc, bool isRiftfall);

// Saves doc to path in the given variant. Writes nothing and returns false
// when the document has no chunks. The file is replaced atomically; on a
// SaveError nothing on disk has changed.
bool writeMexFile(const std::string& path, const MexDocument& doc, bool isRiftfall, EventLog* log = nullptr);

// Rescales every chunk's data by percent / 100: the centre and radius of a
// collision sphere, the corner and dimensions of a bounding box, the position
// of the other known kinds.
void scaleMexChunks(std::vector<MexChunk>& chunks, double percent);

} // namespace skelvar
