#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/math_types.h"
#include "geometry/model.h"

namespace skelvar {

// Red, green and blue, each 0-255 as the documents keep them.
struct MexColour {
    float red = 0, green = 0, blue = 0;
    friend bool operator==(const MexColour&, const MexColour&) = default;
};

// One chunk of a ship's mesh-extension file.
struct MexChunk {
    // "c" collision sphere, "g" gun, "d" damage point, "e" engine, "r" bounding
    // box, "k" docking point, "s" salvage point, "n" navigation light; empty for
    // a chunk of a type this editor does not know.
    std::string kind;
    // The name from the chunk header, at most 7 characters; "**DELETED**"
    // marks a deleted chunk.
    std::string name;
    // The name in the data of docking points, salvage points and lights (at
    // most 19 characters); empty for other kinds.
    std::string longName;
    // Position; the centre of a collision sphere, the corner of a bounding box.
    Vector3 position;
    // Orientation of guns, damage points, engines, docking and salvage points;
    // the dimensions of a bounding box.
    Vector3 direction;
    // Cone angle in degrees; the radius of a collision sphere; the drawing size
    // of a light.
    float coneAngle = 0;
    float edgeAngle = 0;
    // A light's own colour; for other kinds the drawing colour of their kind.
    MexColour colour;
    // Level of a collision sphere or bounding box.
    std::int32_t level = 0;

    friend bool operator==(const MexChunk&, const MexChunk&) = default;
};

// A deleted chunk is marked like a deleted object: kDeletedName of geometry/model.h.

// Field widths of the file: the header name holds 7 characters and its
// terminator, the long name 19 and its terminator.
inline constexpr std::size_t kMexNameMax = 7;
inline constexpr std::size_t kMexLongNameMax = 19;

// The known kind letters.
inline constexpr std::string_view kMexKinds = "cgderksn";

bool isMexKind(std::string_view kind);
// Kinds whose chunks keep a long name: docking, salvage points and lights.
bool hasLongName(std::string_view kind);
// The chunk type text of the file for a kind ("Col", "Gun", ...), empty for
// an unknown kind; and back, empty for an unknown type.
std::string_view mexTypeOfKind(std::string_view kind);
std::string_view mexKindOfType(std::string_view type);

} // namespace skelvar
