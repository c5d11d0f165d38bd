/*
 * Builds closed triangle meshes for the sample models. Callers add points with vertex and
 * triangles with triangle, or whole solids with loft, which places each section's ring in the
 * object through place and stitches neighbouring rings into sides and end caps. fill then turns
 * the collected vertices and triangles into a PolygonObject, deriving each face normal with
 * unitNormal and texture coordinates by projecting corners onto the object's bounding box through
 * spread. The builder's two vectors are its only state, and indices returned by vertex stay valid
 * because vertices are never removed. regularRing and chamferedRing produce counter-clockwise
 * rings for loft sections.
 */
#include "tools/sample_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace skelvar {

namespace {

// Double precision for the cross product, so normals of thin triangles lose less to rounding
// before they are cut back to float.
struct Vec3d {
    double x = 0, y = 0, z = 0;
};

Vec3d toD(const Vector3& v) { return {v.x, v.y, v.z}; }
Vec3d sub(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d cross(const Vec3d& a, const Vec3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Normal of the triangle p0, p1, p2 by the right-hand rule, scaled to length 1; a degenerate
// triangle (zero or NaN length) gets the zero vector.
Vector3 unitNormal(const Vector3& p0, const Vector3& p1, const Vector3& p2)
{
    const Vec3d n = cross(sub(toD(p1), toD(p0)), sub(toD(p2), toD(p0)));
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(len > 0))
        return {0, 0, 0};
    return {static_cast<float>(n.x / len), static_cast<float>(n.y / len), static_cast<float>(n.z / len)};
}

// AlongY sends (u, v, z) to (u, z, -v), a mapping with determinant +1, so windings stay outward;
// for example u 1, v 2, z 3 becomes (1, 3, -2) before the offset is added.
Vector3 place(const SectionPoint& p, float z, LoftAxis axis, const Vector3& offset)
{
    if (axis == LoftAxis::AlongY)
        return {p.u + offset.x, z + offset.y, -p.v + offset.z};
    return {p.u + offset.x, p.v + offset.y, z + offset.z};
}

// Position of value within low..high as 0..1, e.g. 5 in 0..20 gives 0.25; a flat extent gives 0.5.
float spread(float value, float low, float high)
{
    return high > low ? (value - low) / (high - low) : 0.5f;
}

} // namespace

// Equal points are not merged: each call appends a new vertex and returns its index.
int MeshBuilder::vertex(const Vector3& p)
{
    vertices_.push_back(p);
    return static_cast<int>(vertices_.size()) - 1;
}

void MeshBuilder::triangle(int a, int b, int c, int material)
{
    triangles_.push_back(Triangle{{a, b, c}, material});
}

int MeshBuilder::loft(const std::vector<LoftSection>& sections, LoftAxis axis, const Vector3& offset,
                      const LoftMaterials& materials)
{
    if (sections.size() < 2)
        throw std::invalid_argument("a loft needs two sections");
    for (const LoftSection& s : sections)
        if (s.ring.size() < 3)
            throw std::invalid_argument("a loft section needs three points");

    // Vertices are appended section by section, one ring per section, in the sections' order.
    const int before = triangleCount();
    std::vector<std::vector<int>> rings;
    for (const LoftSection& s : sections) {
        std::vector<int> ring;
        for (const SectionPoint& p : s.ring)
            ring.push_back(vertex(place(p, s.z, axis, offset)));
        rings.push_back(std::move(ring));
    }

    // With underside set, side faces whose unit normal has y below -0.7, that is within about 45
    // degrees of straight down, take the underside material.
    const auto sideMaterial = [&](int a, int b, int c) {
        if (materials.underside < 0)
            return materials.side;
        const Vector3 n = unitNormal(vertices_[static_cast<std::size_t>(a)], vertices_[static_cast<std::size_t>(b)],
                                     vertices_[static_cast<std::size_t>(c)]);
        return n.y < -0.7f ? materials.underside : materials.side;
    };
    const auto side = [&](int a, int b, int c) { triangle(a, b, c, sideMaterial(a, b, c)); };

    // Neighbouring rings are stitched by walking both in step with the
    // fraction of the way round: each step closes one triangle on the ring
    // that lags behind, so rings of different sizes join without gaps.
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
        const std::vector<int>& lower = rings[r];
        const std::vector<int>& upper = rings[r + 1];
        const std::size_t a = lower.size(), b = upper.size();
        std::size_t i = 0, j = 0;
        while (i < a || j < b) {
            // Steps the lower ring when its next fraction (i+1)/a is below the upper ring's
            // (j+1)/b, compared by cross-multiplying to stay in integers. With a 4 and b 8 the
            // upper ring takes two steps for each lower one. Every pass advances i or j, so a pair
            // of rings yields a + b triangles; the modulo wraps to the first point once a ring is
            // finished.
            const bool stepLower = j == b || (i < a && (i + 1) * b < (j + 1) * a);
            if (stepLower) {
                side(lower[i], lower[(i + 1) % a], upper[j % b]);
                ++i;
            } else {
                side(lower[i % a], upper[(j + 1) % b], upper[j]);
                ++j;
            }
        }
    }

    // The fan centre is the plain average of the ring's points, which lies inside the convex rings
    // this expects.
    const auto cap = [&](const LoftSection& s, const std::vector<int>& ring, bool atStart, int material) {
        SectionPoint centre;
        for (const SectionPoint& p : s.ring) {
            centre.u += p.u;
            centre.v += p.v;
        }
        centre.u /= static_cast<float>(s.ring.size());
        centre.v /= static_cast<float>(s.ring.size());
        const int c = vertex(place(centre, s.z, axis, offset));
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; ++k) {
            // Reversed winding at the start so that cap's normal faces -z, away from the solid;
            // the end cap faces +z.
            if (atStart)
                triangle(c, ring[(k + 1) % n], ring[k], material);
            else
                triangle(c, ring[k], ring[(k + 1) % n], material);
        }
    };
    cap(sections.front(), rings.front(), true, materials.startCap);
    cap(sections.back(), rings.back(), false, materials.endCap);
    // For two rings of 8 points: 16 side triangles plus two caps of 8, 32 in all.
    return triangleCount() - before;
}

void MeshBuilder::fill(PolygonObject& object) const
{
    // Box over every collected vertex, used by a triangle or not; it drives both the texture
    // projection and the extents.
    constexpr float inf = std::numeric_limits<float>::infinity();
    Vector3 low{inf, inf, inf}, high{-inf, -inf, -inf};
    for (const Vector3& p : vertices_) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }

    // Slots are made first so normal indices can be set in the loop; coordinates are copied in
    // afterwards.
    object.vertices.assign(vertices_.size(), Vertex{});
    std::vector<bool> normalSet(vertices_.size(), false);
    object.polygons.clear();
    object.faceNormals.clear();
    object.polygons.reserve(triangles_.size());
    object.faceNormals.reserve(triangles_.size());
    for (std::size_t k = 0; k < triangles_.size(); ++k) {
        const Triangle& t = triangles_[k];
        const Vector3 p[3] = {vertices_[static_cast<std::size_t>(t.corner[0])],
                              vertices_[static_cast<std::size_t>(t.corner[1])],
                              vertices_[static_cast<std::size_t>(t.corner[2])]};
        const Vector3 n = unitNormal(p[0], p[1], p[2]);
        // The projection drops the axis where the normal is largest, ties going to x and then y; t
        // is flipped so the largest coordinate on its axis maps to t 0.
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        float s[3], tt[3];
        for (int c = 0; c < 3; ++c) {
            if (ax >= ay && ax >= az) {
                s[c] = spread(p[c].z, low.z, high.z);
                tt[c] = 1 - spread(p[c].y, low.y, high.y);
            } else if (ay >= az) {
                s[c] = spread(p[c].x, low.x, high.x);
                tt[c] = 1 - spread(p[c].z, low.z, high.z);
            } else {
                s[c] = spread(p[c].x, low.x, high.x);
                tt[c] = 1 - spread(p[c].y, low.y, high.y);
            }
        }
        Polygon poly;
        poly.vertex0 = t.corner[0];
        poly.vertex1 = t.corner[1];
        poly.vertex2 = t.corner[2];
        poly.material = t.material;
        // Face normals are stored one per triangle in the same order, so a triangle's index is its
        // normal's index.
        poly.faceNormal = static_cast<std::int32_t>(k);
        poly.s0 = s[0];
        poly.t0 = tt[0];
        poly.s1 = s[1];
        poly.t1 = tt[1];
        poly.s2 = s[2];
        poly.t2 = tt[2];
        object.polygons.push_back(poly);
        object.faceNormals.push_back(n);
        // normalSet keeps later triangles from overwriting the index a vertex already has.
        for (int corner : t.corner) {
            const auto v = static_cast<std::size_t>(corner);
            if (!normalSet[v]) {
                object.vertices[v].normalIndex = static_cast<std::int32_t>(k);
                normalSet[v] = true;
            }
        }
    }
    for (std::size_t v = 0; v < vertices_.size(); ++v) {
        object.vertices[v].x = vertices_[v].x;
        object.vertices[v].y = vertices_[v].y;
        object.vertices[v].z = vertices_[v].z;
    }

    object.vertexNormals.clear();
    // No vertex normals are written here, so their count is 0 to match the empty list.
    object.faceNormalCount = static_cast<std::int32_t>(object.faceNormals.size());
    object.vertexNormalCount = 0;
    object.polygonCount = static_cast<std::int32_t>(object.polygons.size());
    object.vertexCount = static_cast<std::int32_t>(object.vertices.size());

    // Extents as the reader works them out: a box that always holds the origin.
    object.maxExtent = {std::max(0.0f, high.x), std::max(0.0f, high.y), std::max(0.0f, high.z)};
    object.minExtent = {std::min(0.0f, low.x), std::min(0.0f, low.y), std::min(0.0f, low.z)};
    // With no vertices both corners of the box are the origin.
    if (vertices_.empty())
        object.maxExtent = object.minExtent = {0, 0, 0};
    refreshObjectSize(object);
}

std::vector<SectionPoint> regularRing(int n, float radius, float phase)
{
    std::vector<SectionPoint> ring;
    for (int k = 0; k < n; ++k) {
        // Angles grow with k, so points run counter-clockwise; n 4, radius 1, phase 0 gives (1,0),
        // (0,1), (-1,0), (0,-1). n of 0 or less gives an empty ring.
        const double a = phase + 2.0 * 3.14159265358979 * k / n;
        ring.push_back({static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))});
    }
    return ring;
}

std::vector<SectionPoint> chamferedRing(float halfU, float halfV, float chamfer, float offsetV)
{
    const float u = halfU, v = halfV, c = chamfer, o = offsetV;
    // Chamfer 0 or below: the plain rectangle, corners counter-clockwise from (u, -v).
    if (c <= 0)
        return {{u, -v + o}, {u, v + o}, {-u, v + o}, {-u, -v + o}};
    // Eight points counter-clockwise from the +u side; halfU 2, halfV 1, chamfer 0.5 give
    // (2,-0.5), (2,0.5), (1.5,1), (-1.5,1), (-2,0.5), (-2,-0.5), (-1.5,-1), (1.5,-1).
    return {{u, -v + c + o}, {u, v - c + o},  {u - c, v + o},  {-u + c, v + o},
            {-u, v - c + o}, {-u, -v + c + o}, {-u + c, -v + o}, {u - c, -v + o}};
}

} // namespace skelvar
