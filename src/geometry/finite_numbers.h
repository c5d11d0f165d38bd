#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "geometry/math_types.h"
#include "geometry/model.h"

// Numbers of an object that are not finite (infinities, NaN). A geometry
// file can hold them, so a ship read from disk may carry them and still
// loads; what other tools bring in never does: the imports refuse them, and
// the repair tool's inspection reports them.

namespace skelvar {

// The kinds of numbers an object holds, in the order they are looked at.
enum class NumberKind { LocalMatrix, VertexPosition, FaceNormal, VertexNormal, TextureCoordinate };
inline constexpr std::size_t kNumberKinds = 5;

bool isFiniteVector(const Vector3& v);

// What findNonFiniteNumbers found in one object.
struct NonFiniteNumbers {
    // Per kind: how many entries hold at least one number that is not
    // finite (matrix elements, vertices, face normals, vertex normals,
    // polygons for their texture coordinates).
    std::array<std::int64_t, kNumberKinds> entries{};
    // The first such entry, kinds in the order above.
    NumberKind firstKind = NumberKind::LocalMatrix;
    std::size_t firstIndex = 0;
    float firstValue = 0;

    bool any() const;
    // "24 vertex positions, the texture coordinates of 2 polygons".
    std::string summary() const;
    // "vertex position 3 holds Infinity" (entries counted from 0).
    std::string firstText() const;
};

NonFiniteNumbers findNonFiniteNumbers(const PolygonObject& o);

// What a refusal expected: "finite numbers in the object "Hull"; not
// finite: 24 vertex positions (first: vertex position 0 holds Infinity)".
std::string finiteNumbersExpected(const std::string& objectName, const NonFiniteNumbers& found);

} // namespace skelvar
