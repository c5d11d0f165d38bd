#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/math_types.h"

namespace skelvar {

// One node (bone) of a skeletal sequence file.
struct SequenceNode {
    std::int16_t nodeId = 0;
    std::string nodeName;
    std::int16_t parentId = -1;
    int objectIndex = -1; // the geometry object it animates, -1 for none
    int trackIndex = -1;  // its new track, -1 for none
};

// One node's pose in one frame.
struct SequenceBone {
    std::int16_t boneId = 0;
    float px = 0, py = 0, pz = 0;
    float rx = 0, ry = 0, rz = 0; // the file's angles, radians
    Quaternion fileQuat;          // the file's orientation, scalar first
    Vector3 angles;               // converted to the keyframe convention
    Quaternion checkQuat;         // the keyframe orientation of angles
};

// One frame: its time and one bone per node, in node order.
struct SequenceFrame {
    float frameTime = 0;
    std::vector<SequenceBone> bones;
};

struct SequenceFile {
    std::vector<SequenceNode> nodes;
    std::vector<SequenceFrame> frames;
};

// Parses the text of a sequence file: a version line, "nodes" with lines of
// id, quoted name and parent id up to "end", then "skeleton" with frames of
// one "time t" line and one line of seven numbers (bone id, x, y, z, rx, ry,
// rz) per node, up to "end" or the end of the text. Node ids must run
// 0 .. n - 1 in order and fit 16 bits, and every frame must hold one bone
// line per node; anything else throws FormatError with the byte offset of
// the offending line. A text with no node or no frame is refused the same way.
SequenceFile parseSequenceText(std::string_view text, const std::string& fileName);

// Reads and parses the file at path (FormatError when it cannot be read).
SequenceFile readSequenceFile(const std::string& path);

} // namespace skelvar
