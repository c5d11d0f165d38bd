/*
 * Builds the vertex and face lists of the preview gizmos (sphere, cone, line, box and turret
 * field) and copies a list into a mesh as coloured faces. Each builder returns a GizmoShape whose
 * faces index its own vertices; addShapeToMesh then writes out every face's corners as separate
 * points. Cone and turret field take their size from viewScale. The cone's sizing lives in one
 * helper that coneMeasure also calls, so the measure matches the drawn shape. Cone and turret
 * field faces are added in both windings so each side shows.
 */
#include "preview/gizmo_shapes.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "geometry/matrix_math.h"

namespace skelvar {

namespace {

Vector3 add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

float floatLength(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The arc cosine form of the gun angles, kept inside its domain: a length
// that rounding pushed just above 1 reads as 1.
double gunArcCosine(double x) { return arcCosine(std::min(x, 1.0)); }

} // namespace

// Makes two turns: first about X by the angle between direction and +Z (cosine vz / n, sine h /
// n), then about Z towards the direction's horizontal part. For (0, 0, 1) with direction (2, 0,
// 0), n = h = 2: the first turn gives (0, 1, 0) and the second gives (1, 0, 0).
Vector3 rotateToDirection(const Vector3& point, const Vector3& direction)
{
    const float a = point.x, b = point.y, c = point.z;
    const float vx = direction.x, vy = direction.y, vz = direction.z;
    const float h = std::sqrt(vx * vx + vy * vy);
    const float n = std::sqrt(vx * vx + vy * vy + vz * vz);
    float b1 = b, c1 = c;
    if (n != 0) {
        b1 = b * vz / n + c * h / n;
        c1 = -b * h / n + c * vz / n;
    }
    float a1 = a, b2 = b1;
    // A direction along ±Z has no horizontal part (h = 0), so the second turn is skipped instead
    // of dividing by zero.
    if (h != 0) {
        a1 = a * vy / h + b1 * vx / h;
        b2 = -a * vx / h + b1 * vy / h;
    }
    return {a1, b2, c1};
}

GizmoShape sphereShape(const Vector3& c, float r)
{
    // e = r·√½ puts the 45-degree points on the sphere. Vertex 0 is the top pole, 1 to 4 a ring at
    // y + e, 5 to 12 the equator in eight steps, 13 to 16 a ring at y - e and 17 the bottom pole.
    const float e = 0.707106781f * r;
    const float x = c.x, y = c.y, z = c.z;
    GizmoShape s;
    s.vertices = {{x, y + r, z},     {x - e, y + e, z}, {x, y + e, z + e}, {x + e, y + e, z}, {x, y + e, z - e},
                  {x - r, y, z},     {x - e, y, z + e}, {x, y, z + r},     {x + e, y, z + e}, {x + r, y, z},
                  {x + e, y, z - e}, {x, y, z - r},     {x - e, y, z - e}, {x - e, y - e, z}, {x, y - e, z + e},
                  {x + e, y - e, z}, {x, y - e, z - e}, {x, y - r, z}};
    s.faces = {{0, 2, 1},    {0, 3, 2},    {0, 4, 3},    {0, 1, 4},    {1, 6, 5},    {1, 2, 6},    {2, 7, 6},
               {2, 8, 7},    {2, 3, 8},    {3, 9, 8},    {3, 10, 9},   {3, 4, 10},   {4, 11, 10},  {4, 12, 11},
               {4, 1, 12},   {1, 5, 12},   {13, 5, 6},   {13, 6, 14},  {14, 6, 7},   {14, 7, 8},   {14, 8, 15},
               {15, 8, 9},   {15, 9, 10},  {15, 10, 16}, {16, 10, 11}, {16, 11, 12}, {16, 12, 13}, {13, 12, 5},
               {17, 14, 15}, {17, 15, 16}, {17, 16, 13}, {17, 13, 14}};
    return s;
}

namespace {

struct ConeSetup {
    double angle;  // radians
    double length; // along the axis
    double rim;
    bool flat;
};

// Degrees become radians in float, then the two are summed in double. A direction no longer than a
// tenth of viewScale gets a slant side of viewScale / 1.5: with viewScale 3 and 60 degrees, the
// length is 2 · 0.5 = 1 and the rim is 1 · tan 60° ≈ 1.73.
ConeSetup coneSetup(const Vector3& direction, float coneAngle, float edgeAngle, double viewScale)
{
    const float coneTerm = static_cast<float>(coneAngle * kPi / 180.0);
    const float edgeTerm = static_cast<float>(edgeAngle * kPi / 180.0);
    const double c = static_cast<double>(coneTerm) + static_cast<double>(edgeTerm);
    const double len = floatLength(direction);
    const bool shortAxis = len <= 0.1 * viewScale;
    ConeSetup s{c, 0, 0, false};
    if (c >= kPi / 2) {
        // At a quarter turn the rim has no finite size; such a cone is drawn
        // as a flat disc whose radius is the length it would have had.
        s.flat = true;
        s.length = 0;
        s.rim = shortAxis ? viewScale / 1.5 : len;
        return s;
    }
    s.length = shortAxis ? (viewScale / 1.5) * std::cos(c) : len;
    s.rim = std::abs(s.length * std::sin(c) / std::cos(c));
    return s;
}

} // namespace

ConeMeasure coneMeasure(const Vector3& direction, float coneAngle, float edgeAngle, double viewScale)
{
    const ConeSetup s = coneSetup(direction, coneAngle, edgeAngle, viewScale);
    return {s.length, s.rim};
}

GizmoShape coneShape(const Vector3& apex, const Vector3& direction, float coneAngle, float edgeAngle,
                     double viewScale)
{
    const ConeSetup setup = coneSetup(direction, coneAngle, edgeAngle, viewScale);
    const float m = static_cast<float>(setup.rim);
    // Eight rim points at 45-degree steps round the axis, at height length. In the flat case
    // length is 0, so they lie in a disc through the apex.
    const float u = static_cast<float>(0.707106781 * setup.rim);
    const float l = static_cast<float>(setup.length);
    const Vector3 local[9] = {{0, 0, 0},  {m, 0, l},   {u, u, l},  {0, m, l}, {-u, u, l},
                              {-m, 0, l}, {-u, -u, l}, {0, -m, l}, {u, -u, l}};
    GizmoShape s;
    s.vertices.push_back(apex);
    for (int k = 1; k <= 8; ++k)
        s.vertices.push_back(add(apex, rotateToDirection(local[k], direction)));
    // Eight fan triangles from the apex round the rim, closing from 8 back to 1, then the same
    // eight reversed: sixteen in all.
    for (int k = 1; k <= 7; ++k)
        s.faces.push_back({0, k, k + 1});
    s.faces.push_back({0, 8, 1});
    for (int k = 1; k <= 7; ++k)
        s.faces.push_back({0, k + 1, k});
    s.faces.push_back({0, 1, 8});
    return s;
}

GizmoShape lineShape(const Vector3& origin, const Vector3& vector, double viewScale)
{
    // The length test is an exact float comparison. With viewScale 6, (0, 1, 0) is drawn 2 long,
    // and (0, 2, 0) is drawn 2 long as given. The face has no area, so buildMeshFillData skips it
    // and the line shows only among the edges.
    const double k = floatLength(vector) == 1.0f ? viewScale / 3.0 : 1.0;
    GizmoShape s;
    const Vector3 end{static_cast<float>(origin.x + k * vector.x), static_cast<float>(origin.y + k * vector.y),
                      static_cast<float>(origin.z + k * vector.z)};
    s.vertices = {origin, end, origin};
    s.faces = {{0, 1, 2}};
    return s;
}

GizmoShape boxShape(const Vector3& c, const Vector3& d)
{
    const float x = c.x, y = c.y, z = c.z, w = d.x, h = d.y, dd = d.z;
    GizmoShape s;
    // Each face lists its own four corners, so the shape has 24 vertices and no face shares one.
    const std::vector<std::vector<Vector3>> faces = {
        {{x + w, y, z}, {x + w, y + h, z}, {x + w, y + h, z + dd}, {x + w, y, z + dd}},
        {{x, y + h, z}, {x, y, z}, {x, y, z + dd}, {x, y + h, z + dd}},
        {{x, y, z}, {x + w, y, z}, {x + w, y, z + dd}, {x, y, z + dd}},
        {{x + w, y, z + dd}, {x + w, y + h, z + dd}, {x, y + h, z + dd}, {x, y, z + dd}},
        {{x, y + h, z + dd}, {x + w, y + h, z + dd}, {x + w, y + h, z}, {x, y + h, z}},
        {{x, y, z}, {x, y + h, z}, {x + w, y + h, z}, {x + w, y, z}},
    };
    for (const auto& f : faces) {
        std::vector<int> idx;
        for (const auto& p : f) {
            idx.push_back(static_cast<int>(s.vertices.size()));
            s.vertices.push_back(p);
        }
        s.faces.push_back(idx);
    }
    return s;
}

GizmoShape turretFieldShape(const Vector3& direction, const TurretLimits& limits, const Vector3& boundAngles,
                            double viewScale)
{
    // Converts degrees to radians. When the bound object's z angle is outside 0 to 90, the turn
    // limits are negated and the two declination limits swap places.
    const double k = 0.017453292519944444;
    const double zAngle = boundAngles.z;
    double a1, a2, e1, e2;
    if (zAngle >= 0 && zAngle <= 90) {
        a1 = limits.minTurnAngle * k;
        a2 = limits.maxTurnAngle * k;
        e1 = limits.minDeclination * k;
        e2 = limits.maxDeclination * k;
    } else {
        a1 = -limits.minTurnAngle * k;
        a2 = -limits.maxTurnAngle * k;
        e1 = limits.maxDeclination * k;
        e2 = limits.minDeclination * k;
    }

    const float len = floatLength(direction);
    Vector3 n{0, 0, 0};
    if (len != 0)
        n = {direction.x / len, direction.y / len, direction.z / len};
    // Components under 0.001 snap to 0, so a direction close to an axis takes the exact-axis
    // branches below.
    for (float* v : {&n.x, &n.y, &n.z})
        if (std::abs(*v) < 0.001f)
            *v = 0;
    const double nx = n.x, ny = n.y, nz = n.z;

    double u;
    // u is the angle between direction and the YZ plane: the arc cosine of the length of its YZ
    // part, signed by x. Along ±X it is ±π/2.
    if (ny == 0 && nz == 0)
        u = nx < 0 ? -1.5707964 : 1.5707964;
    else {
        u = gunArcCosine(std::sqrt(ny * ny + nz * nz));
        if (nx < 0)
            u = -u;
    }
    double w;
    // w is the angle from the XZ plane, then moved into the quadrant of y and z. For (0, 0.6,
    // -0.8), arccos 0.8 ≈ 0.64, and since y > 0 and z < 0 it becomes π - 0.64 ≈ 2.50.
    if (nz == 0 && nx == 0)
        w = ny < 0 ? -1.5707964 : 1.5707964;
    else {
        w = gunArcCosine(std::sqrt(nx * nx + nz * nz));
        if (ny < 0 && nz > 0)
            w = -w;
        else if (ny < 0 && nz < 0)
            w = w - kPi;
        else if (ny > 0 && nz < 0)
            w = kPi - w;
    }

    const double r = static_cast<float>(viewScale / 1.5);
    // With zero limits and direction (0, 0, 1), u and w are both 0 and every point is (0, 0, r),
    // so the pyramid opens along +Z.
    auto point = [&](double elevation, double azimuth) {
        return Vector3{static_cast<float>(r * std::sin(u + elevation)), static_cast<float>(r * std::sin(w + azimuth)),
                       static_cast<float>(r * std::cos(w + azimuth) * std::cos(u + elevation))};
    };
    GizmoShape s;
    s.vertices = {{0, 0, 0}, point(e1, a1), point(e1, a2), point(e2, a2), point(e2, a1)};
    s.faces = {{0, 1, 2}, {0, 2, 1}, {0, 2, 3}, {0, 3, 2}, {0, 3, 4}, {0, 4, 3}, {0, 4, 1}, {0, 1, 4}};
    return s;
}

void addShapeToMesh(Mesh& mesh, const GizmoShape& shape, PackedColour colour, const MaterialHandle& material)
{
    // Reserves room for four corners per face, the most any builder here makes.
    mesh.reserve(mesh.faceCount() + shape.faces.size(), mesh.corners().size() + shape.faces.size() * 4);
    for (const auto& f : shape.faces) {
        Face face;
        for (int index : f) {
            const Vector3& p = shape.vertices.at(static_cast<std::size_t>(index));
            face.addCorner(p.x, p.y, p.z);
        }
        face.setColour(colour);
        face.setMaterial(material);
        mesh.addFace(face);
    }
}

} // namespace skelvar
