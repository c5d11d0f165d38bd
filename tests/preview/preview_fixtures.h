#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/model.h"
#include "preview/preview_scene.h"

namespace skelvar::test {

// Two points or directions alike to within TOLERANCE in each coordinate.
inline void expectNear(const Vector3& a, const Vector3& b, double tolerance = 1e-5)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// An object whose polygons are the two triangles of a square of side 2*half
// in the plane z = 0, centred on the origin, all with one material.
inline PolygonObject squareObject(const std::string& name, int mother, float half, int material = 0)
{
    PolygonObject o;
    o.name = name;
    o.mother = mother;
    o.localMatrix = Matrix4::identity();
    o.vertices = {{-half, -half, 0, 0}, {-half, half, 0, 0}, {half, half, 0, 0}, {half, -half, 0, 0}};
    Polygon a;
    a.vertex0 = 0;
    a.vertex1 = 1;
    a.vertex2 = 2;
    a.material = material;
    a.s0 = 0, a.t0 = 1, a.s1 = 0, a.t1 = 0, a.s2 = 1, a.t2 = 0;
    Polygon b = a;
    b.vertex1 = 2;
    b.vertex2 = 3;
    b.s1 = 1, b.t1 = 0, b.s2 = 1, b.t2 = 1;
    o.polygons = {a, b};
    o.polygonCount = 2;
    o.vertexCount = 4;
    o.minExtent = {-half, -half, 0};
    o.maxExtent = {half, half, 0};
    refreshObjectSize(o);
    return o;
}

inline void setTranslation(PolygonObject& o, float x, float y, float z)
{
    o.localMatrix[3] = x;
    o.localMatrix[7] = y;
    o.localMatrix[11] = z;
}

// A model of the given objects with one material on a texture entry.
inline ShipModel modelOf(std::vector<PolygonObject> objects, bool textureLoaded = false, bool twoSided = false)
{
    ShipModel m;
    m.objects = std::move(objects);
    m.objectCount = static_cast<std::int16_t>(m.objects.size());
    ObjectMaterial mat;
    mat.texture = 0;
    mat.twoSided = twoSided;
    m.materials = {mat};
    m.materialCount = 1;
    TextureEntry t;
    t.name = "hull";
    t.loaded = textureLoaded;
    m.textures = {t};
    return m;
}

} // namespace skelvar::test
