/*
 * Builds and keeps the extension tree. resetMexTree lays down the root and the six groups from
 * kGroups, and addMexChunkNode hangs chunk nodes under them by kind. Group texts double as
 * counters that mexGroupCount parses and changeMexGroupCount rewrites. A chunk key is its kind
 * letter plus its array index, so parseMexChunkKey maps a node back to its chunk.
 */
#include "mex/mex_tree.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "base/text.h"

namespace skelvar {

namespace {

struct MexGroup {
    std::string_view kind;
    std::string_view key;
    std::string_view caption;
};

// In the order the groups are created, which fixes their positions 2 to 7.
constexpr std::array<MexGroup, 6> kGroups{{
    {"g", "gRoot", "Guns"},
    {"d", "dRoot", "Damage points"},
    {"e", "eRoot", "Engines"},
    {"k", "kRoot", "Docking points"},
    {"s", "sRoot", "Salvage points"},
    {"n", "nRoot", "Navlights"},
}};

// A linear search over the six groups; "c", "r" and unknown kinds get null.
const MexGroup* groupOf(std::string_view kind)
{
    for (const auto& g : kGroups)
        if (g.kind == kind)
            return &g;
    return nullptr;
}

} // namespace

void resetMexTree(KeyedTree& tree)
{
    tree.clear();
    const auto root = tree.addRoot(std::string(kMexRootKey), "Mex Entries");
    tree.setExpanded(root, true);
    for (const auto& g : kGroups)
        tree.addChild(root, std::string(g.key), std::string(g.caption));
}

std::string mexChunkKey(std::string_view kind, int index)
{
    return std::string(kind) + std::to_string(index);
}

bool parseMexChunkKey(std::string_view key, std::string& kind, int& index)
{
    // One letter plus up to 10 digits, enough for 2147483647. "Root" fails on its first letter,
    // and "gRoot" fails in the digit loop.
    if (key.size() < 2 || key.size() > 11 || !isMexKind(key.substr(0, 1)))
        return false;
    long long value = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // Catches 10-digit values over the int range, such as "g9999999999".
    if (value > 0x7FFFFFFF)
        return false;
    kind = std::string(key.substr(0, 1));
    index = static_cast<int>(value);
    return true;
}

std::string_view mexGroupKey(std::string_view kind)
{
    const MexGroup* g = groupOf(kind);
    return g ? g->key : std::string_view{};
}

std::string_view mexGroupCaption(std::string_view kind)
{
    const MexGroup* g = groupOf(kind);
    return g ? g->caption : std::string_view{};
}

// "Guns (3)" gives 3 and "Guns" gives 0. Without a ")" after the "(", the number runs to the
// text's end: "Guns (3" also gives 3.
int mexGroupCount(std::string_view groupText)
{
    const auto open = groupText.find('(');
    if (open == std::string_view::npos)
        return 0;
    auto close = groupText.rfind(')');
    if (close == std::string_view::npos || close < open)
        close = groupText.size();
    const double value = leadingNumber(groupText.substr(open + 1, close - open - 1));
    // Non-finite or huge values count as 0, so the int conversion stays in range.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return 0;
    return static_cast<int>(value);
}

void changeMexGroupCount(KeyedTree& tree, std::string_view kind, int delta)
{
    const MexGroup* g = groupOf(kind);
    if (!g)
        return;
    const auto node = tree.find(g->key);
    if (node == KeyedTree::kNone)
        return;
    // A freshly reset group reads 0, so the first chunk turns "Guns" into "Guns (1)".
    const int count = mexGroupCount(tree.text(node)) + delta;
    tree.setText(node, std::string(g->caption) + " (" + std::to_string(count) + ")");
}

std::string mexNodeText(const MexChunk& chunk)
{
    if (chunk.kind == "c")
        return "Collision Sphere";
    if (chunk.kind == "r")
        return "Bounding box";
    return hasLongName(chunk.kind) ? chunk.longName : chunk.name;
}

KeyedTree::Position addMexChunkNode(KeyedTree& tree, const MexChunk& chunk, int index)
{
    if (!isMexKind(chunk.kind))
        throw std::invalid_argument("A chunk of unknown kind has no node in the extension tree");
    const std::string_view groupKey = mexGroupKey(chunk.kind);
    // An empty group key means a sphere or box, which hangs under the root.
    const auto parent = tree.find(groupKey.empty() ? kMexRootKey : groupKey);
    if (parent == KeyedTree::kNone)
        throw std::invalid_argument("The extension tree has no node for the chunk's group");
    return tree.addChild(parent, mexChunkKey(chunk.kind, index), mexNodeText(chunk));
}

} // namespace skelvar
