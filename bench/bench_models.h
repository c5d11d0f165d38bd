/*
 * Builds the synthetic models and texture that the benchmarks run on. gridObject makes one bumpy
 * square grid. largeShip puts a large grid hull and eight small grid guns into a one-material
 * textured ship. gridModel gives a single grid its own face normal per triangle. composeTexture
 * fills a 1024 x 1024 picture from a fixed seed, so every run sees the same bytes.
 */
#pragma once
// The models every benchmark measures on: bumpy grids of a given number of
// triangles, alone (normals) or as a large textured ship with small objects
// under it (preview).

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "geometry/model.h"
#include "lif/lif_image.h"

namespace skelvar::bench {

inline PolygonObject gridObject(const std::string& name, int mother, std::int64_t triangles, float size)
{
    // The side is rounded up, so the grid has at least the triangles asked for: 199712 halves to
    // 99856, whose root is 316, giving exactly 2 x 316² triangles; 1 000 000 gives side 708 and 1
    // 002 528 triangles.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(triangles) / 2.0)));
    PolygonObject o;
    o.name = name;
    o.mother = mother;
    o.localMatrix = Matrix4::identity();
    o.vertices.reserve(static_cast<std::size_t>(side + 1) * static_cast<std::size_t>(side + 1));
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            const float x = size * (static_cast<float>(i) / static_cast<float>(side) - 0.5f);
            const float y = size * (static_cast<float>(j) / static_cast<float>(side) - 0.5f);
            // A gentle bump of at most 2% of the size keeps the surface from being flat and stays
            // inside the z extents set below.
            const float z = 0.02f * size * std::sin(0.05f * static_cast<float>(i)) * std::cos(0.07f * static_cast<float>(j));
            o.vertices.push_back({x, y, z, 0});
        }
    o.polygons.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 2);
    // Vertices are stored row by row, side + 1 to a row.
    const auto at = [side](int i, int j) { return j * (side + 1) + i; };
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            // Each cell splits along its diagonal from (i, j) to (i + 1, j + 1), and the two
            // triangles' texture positions together cover the whole texture square on the cell.
            Polygon a;
            a.vertex0 = at(i, j);
            a.vertex1 = at(i, j + 1);
            a.vertex2 = at(i + 1, j + 1);
            a.s0 = 0, a.t0 = 1, a.s1 = 0, a.t1 = 0, a.s2 = 1, a.t2 = 0;
            Polygon b = a;
            b.vertex1 = at(i + 1, j + 1);
            b.vertex2 = at(i + 1, j);
            b.s1 = 1, b.t1 = 0, b.s2 = 1, b.t2 = 1;
            o.polygons.push_back(a);
            o.polygons.push_back(b);
        }
    o.polygonCount = static_cast<std::int32_t>(o.polygons.size());
    o.vertexCount = static_cast<std::int32_t>(o.vertices.size());
    o.minExtent = {-size / 2, -size / 2, -0.02f * size};
    o.maxExtent = {size / 2, size / 2, 0.02f * size};
    return o;
}

// The hull of about `triangles` triangles and eight guns of 200 on it.
inline ShipModel largeShip(std::int64_t triangles)
{
    ShipModel m;
    m.objects.push_back(gridObject("Hull", 0, triangles, 1000));
    for (int g = 0; g < 8; ++g) {
        PolygonObject gun = gridObject("Gun" + std::to_string(g), 1, 200, 20);
        // Elements 3 and 11 place each gun: x runs from -300 in steps of 80, so gun 4 sits at 20,
        // and every gun sits 30 above the hull, where the pick benchmark aims.
        gun.localMatrix[3] = -300.0f + 80.0f * static_cast<float>(g);
        gun.localMatrix[11] = 30;
        m.objects.push_back(gun);
    }
    m.objectCount = static_cast<std::int16_t>(m.objects.size());
    ObjectMaterial mat;
    mat.texture = 0;
    m.materials = {mat};
    m.materialCount = 1;
    TextureEntry t;
    t.name = "hull";
    t.loaded = true;
    m.textures = {t};
    return m;
}

// One grid object of about `triangles` triangles with one face normal per
// triangle, for the normals benchmark: every inner vertex is shared by six
// triangles.
inline ShipModel gridModel(std::int64_t triangles)
{
    ShipModel model;
    PolygonObject o = gridObject("Grid", 0, triangles, 1000);
    o.faceNormals.reserve(o.polygons.size());
    for (Polygon& p : o.polygons) {
        p.faceNormal = static_cast<std::int32_t>(o.faceNormals.size());
        // t cycles from 0 to 0.996, so the normals differ from face to face yet each stays unit
        // length.
        const float t = 0.001f * static_cast<float>(o.faceNormals.size() % 997);
        o.faceNormals.push_back(Vector3{t, 0.0f, std::sqrt(1.0f - t * t)});
    }
    o.faceNormalCount = static_cast<std::int32_t>(o.faceNormals.size());
    model.objects.push_back(std::move(o));
    return model;
}

// A 1024 x 1024 texture with a palette and both team tables, or true colour.
inline LifImage composeTexture(bool trueColour)
{
    LifImage image;
    image.width = 1024;
    image.height = 1024;
    image.pixelCount = image.width * image.height;
    image.rgbData = trueColour;
    image.pixels.resize(static_cast<std::size_t>(image.pixelCount) * 4);
    // A fixed seed means every run composes the same picture.
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(trueColour || i % 4 == 0 ? rng() : 0);
    for (int i = 0; i < 256; ++i) {
        image.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                            static_cast<std::uint8_t>(i * 7), 255};
        image.team0[i] = static_cast<std::uint8_t>(i % 3 == 0 ? i : 0);
        image.team1[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 255 - i : 0);
    }
    return image;
}

} // namespace skelvar::bench
