#pragma once
#include <cstddef>
#include <optional>
#include <vector>

namespace skelvar {

struct PickHit;
struct PreviewScene;

// What one hit of a click on the preview belongs to, told by the scene item
// whose frame carries the hit visual: a geometry object, the gizmo of an
// extension chunk, one of the origin axis needles, or something else.
struct PickTarget {
    enum class Kind { None, Object, Chunk, OriginAxis };
    Kind kind = Kind::None;
    // Kind::Object: the object's index.
    int object = -1;
    // Kind::Chunk: the chunk's index.
    int chunk = -1;
    // How deep in the scene the carrying frame lies (the scene root is 0):
    // an object mounted on another lies deeper than its mother.
    std::size_t depth = 0;

    static PickTarget ofObject(int index, std::size_t depth) { return {Kind::Object, index, -1, depth}; }
    static PickTarget ofChunk(int index, std::size_t depth) { return {Kind::Chunk, -1, index, depth}; }
    static PickTarget ofOriginAxis(std::size_t depth) { return {Kind::OriginAxis, -1, -1, depth}; }
    static PickTarget ofNothing(std::size_t depth) { return {Kind::None, -1, -1, depth}; }

    friend bool operator==(const PickTarget&, const PickTarget&) = default;
};

// The target of each hit, in the hits' order (nearest first).
std::vector<PickTarget> pickTargets(const PreviewScene& preview, const std::vector<PickHit>& hits);
// Everything under the canvas point (x, y), as targets.
std::vector<PickTarget> pickTargetsAt(const PreviewScene& preview, double x, double y);

// The object a click selects: only a hit on an object's own mesh names it
// (gizmos hang under the root object's frame, and a click on one must not
// select the root object). The deepest wins, the first found among equally
// deep ones; -1 when no hit is on an object.
int pickedObject(const std::vector<PickTarget>& targets);
// The object a click at (x, y) selects; no value when nothing at all is
// under the point.
std::optional<int> objectUnderPoint(const PreviewScene& preview, double x, double y);

} // namespace skelvar
