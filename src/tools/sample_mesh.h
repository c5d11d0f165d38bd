#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/math_types.h"
#include "geometry/model.h"

namespace skelvar {

// A point of a cross-section, in the section's own plane.
struct SectionPoint {
    float u = 0, v = 0;
};

// One cross-section of a loft: a convex ring of points, counter-clockwise
// seen from the loft's +z end, at height z along the loft's axis.
struct LoftSection {
    float z = 0;
    std::vector<SectionPoint> ring;
};

// Where the loft's own axes go in the object: a proper rotation (so the
// winding stays outward) and an offset.
enum class LoftAxis {
    AlongZ, // the loft's z is the object's +z
    AlongY, // the loft's z is the object's +y (the ring's v then runs along -z)
};

// Materials of a loft: the sides, the side faces that look downwards (used
// when not -1), and the two end caps.
struct LoftMaterials {
    int side = 0;
    int underside = -1;
    int startCap = 0;
    int endCap = 0;
};

// Collects the triangles of one polygon object. Every triangle gets its own
// unit face normal, worked out from its corners the way the normals code
// does (so stored and recomputed normals agree), and texture coordinates
// from a planar projection along the normal's main axis, spread over the
// object's extent so each texture covers the part once.
class MeshBuilder {
public:
    int vertex(const Vector3& p);
    // Corners in the order that makes the face normal point outwards.
    void triangle(int a, int b, int c, int material);

    // A closed solid lofted through the sections (at least two, all rings
    // of at least three points). Neighbouring rings may differ in their
    // number of points: they are stitched by angle. Each end is closed by a
    // fan around the ring's centre. Returns the number of triangles added.
    int loft(const std::vector<LoftSection>& sections, LoftAxis axis, const Vector3& offset,
             const LoftMaterials& materials);

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    int triangleCount() const { return static_cast<int>(triangles_.size()); }

    // Fills the object's vertices, polygons, face normals, counts and
    // extents; vertex normal lists stay empty (the writer builds them for
    // smoothed objects). A vertex's normal index is the face normal of the
    // first triangle that uses it.
    void fill(PolygonObject& object) const;

private:
    struct Triangle {
        std::array<int, 3> corner{};
        int material = 0;
    };
    std::vector<Vector3> vertices_;
    std::vector<Triangle> triangles_;
};

// Ring shapes.
// A regular polygon of n points and the given radius, the first at angle
// phase (radians) from the +u axis.
std::vector<SectionPoint> regularRing(int n, float radius, float phase = 0);
// A rectangle of half sizes halfU x halfV with its corners cut by chamfer
// (8 points; 4 when chamfer is 0), shifted by (0, offsetV).
std::vector<SectionPoint> chamferedRing(float halfU, float halfV, float chamfer, float offsetV = 0);

} // namespace skelvar
