#pragma once
#include <string>
#include <string_view>

#include "base/keyed_tree.h"
#include "mex/mex_chunk.h"

namespace skelvar {

// The extension tree (treeMex): a root node "Root" ("Mex Entries") with six
// group nodes under it at positions 2 to 7: "gRoot" guns, "dRoot" damage
// points, "eRoot" engines, "kRoot" docking points, "sRoot" salvage points,
// "nRoot" navigation lights. Collision spheres and bounding boxes hang
// directly under "Root". A chunk's node key is its kind and its index in the
// chunk array ("c0", "g12"); group texts carry their number of chunks, as in
// "Guns (3)".

inline constexpr std::string_view kMexRootKey = "Root";

// Clears the tree and creates the root (expanded) and the six group nodes,
// their texts without counts.
void resetMexTree(KeyedTree& tree);

// The node key of chunk index: kind followed by the index in plain decimal.
std::string mexChunkKey(std::string_view kind, int index);
// Splits a chunk node key into its kind and chunk index. False for the root
// and group keys and for any key that is not a known kind letter followed by
// decimal digits.
bool parseMexChunkKey(std::string_view key, std::string& kind, int& index);

// The group node key of a grouped kind ("gRoot" for "g"); empty for the kinds
// that hang under the root ("c", "r") and for unknown kinds.
std::string_view mexGroupKey(std::string_view kind);
// The group's text without its count ("Guns", "Damage points", ...).
std::string_view mexGroupCaption(std::string_view kind);

// The count a group text carries: the number between "(" and the last ")",
// 0 when the text has no "(".
int mexGroupCount(std::string_view groupText);
// Sets the group of kind to its current count plus delta; nothing for kinds
// without a group.
void changeMexGroupCount(KeyedTree& tree, std::string_view kind, int delta);

// The text of a chunk's node: "Collision Sphere", "Bounding box", the long
// name of docking points, salvage points and lights, else the name.
std::string mexNodeText(const MexChunk& chunk);

// Adds the node of chunk index as the last child of its group (of the root for
// spheres and boxes), unticked. Group counts are not changed. Throws
// std::invalid_argument for a chunk of unknown kind or a tree without the
// group node.
KeyedTree::Position addMexChunkNode(KeyedTree& tree, const MexChunk& chunk, int index);

} // namespace skelvar
