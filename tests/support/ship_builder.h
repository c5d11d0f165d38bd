#pragma once
// A small builder of ShipModel documents for tests.
//
//   ShipBuilder b;                          // FS variant; ShipBuilder b(kVersionFSR) for FS:R
//   int red  = b.material("hull");          // material using texture "hull"
//   int none = b.material();                // material without texture ("RMF99ba" entry)
//   int root = b.object("Root", -1, 2);     // root object with 2 triangles
//   int gun  = b.object("Gun", root, 1, red); // child of Root
//   ShipModel model = b.build();            // or b.model() to keep editing in place
//
// Every object gets distinct vertices (a triangle strip with triangles + 2
// vertices, coordinates on both sides of 0), one face normal per triangle, a
// local matrix with a translation and a non-zero "Shear" element (so a
// missed transpose shows), and links that chain children in the order they
// were added. Materials get distinct colours, kAlpha and fullAmbient.
// The counts (objectCount, materialCount, publicMaterialCount, the
// per-object counts) always match the arrays.

#include <cstdint>
#include <string>

#include "geometry/model.h"

namespace skelvar::test {

class ShipBuilder {
public:
    explicit ShipBuilder(std::int32_t formatVersion = kVersionFS) { model_.formatVersion = formatVersion; }

    // Adds a texture entry if no entry has that name; returns its index.
    int texture(const std::string& name)
    {
        int index = model_.findTexture(name);
        if (index < 0) {
            TextureEntry entry;
            entry.name = name;
            model_.textures.push_back(entry);
            index = static_cast<int>(model_.textures.size()) - 1;
        }
        return index;
    }

    // Adds a material that uses the named texture (empty: no texture, that is
    // the "RMF99ba" entry) with the given flags word (2 smoothing, 4 flat, 8
    // two-sided, 16 base colour, 32 stripe colour, 64 self-illuminated).
    // Returns the material index.
    int material(const std::string& textureName = "", std::uint16_t flagsWord = 0)
    {
        const int i = static_cast<int>(model_.materials.size());
        ObjectMaterial m;
        const auto b = static_cast<std::uint8_t>(i * 3);
        m.ambient = {static_cast<std::uint8_t>(10 + b), 20, 30, 0};
        m.diffuse = {static_cast<std::uint8_t>(40 + b), 50, 60, 0};
        m.specular = {static_cast<std::uint8_t>(70 + b), 80, 90, 0};
        m.kAlpha = 0.5f + 0.125f * static_cast<float>(i);
        m.fullAmbient = static_cast<std::int16_t>(i + 1);
        m.setFlagsWord(flagsWord);
        m.texture = static_cast<std::int16_t>(texture(textureName.empty() ? kNoTextureName : textureName));
        model_.materials.push_back(m);
        syncCounts();
        return i;
    }

    // Adds an object under the object at index `mother` (-1: no mother) with
    // `triangles` triangles using material `materialIndex`. Returns its index.
    int object(const std::string& name, int mother = -1, int triangles = 1, int materialIndex = 0)
    {
        const int index = static_cast<int>(model_.objects.size());
        PolygonObject o;
        o.name = name;
        o.flags = 0x10000 | (index * 5 + 1);
        const float base = static_cast<float>(index);
        for (int v = 0; v < triangles + 2; ++v) {
            Vertex vx;
            vx.x = base + 0.5f * static_cast<float>(v) - 1.0f;
            vx.y = (v % 2) ? 1.25f : -0.75f;
            vx.z = 0.25f * base + 0.125f * static_cast<float>(v);
            vx.normalIndex = v < triangles ? v : triangles - 1;
            o.vertices.push_back(vx);
        }
        for (int t = 0; t < triangles; ++t) {
            Polygon p;
            p.vertex0 = t;
            p.vertex1 = t + 1;
            p.vertex2 = t + 2;
            p.material = materialIndex;
            p.faceNormal = t;
            p.flags = static_cast<std::int16_t>(0x0A5 + t);
            p.reserved = static_cast<std::int16_t>(7 + t);
            p.s0 = 0.0f; p.t0 = 0.25f * t;
            p.s1 = 1.0f; p.t1 = 0.5f;
            p.s2 = 0.5f; p.t2 = 1.0f;
            o.polygons.push_back(p);
            o.faceNormals.push_back(Vector3{0.0f, (t % 2) ? -1.0f : 0.0f, (t % 2) ? 0.0f : 1.0f});
        }
        o.faceNormalCount = triangles;
        o.vertexNormalCount = 0;
        o.polygonCount = triangles;
        o.vertexCount = triangles + 2;
        o.localMatrix = Matrix4::identity();
        o.localMatrix[3] = base;
        o.localMatrix[7] = 2.0f * base;
        o.localMatrix[11] = -base;
        o.localMatrix[12] = 0.5f;
        if (mother >= 0) {
            o.mother = mother + 1;
            PolygonObject& m = model_.objects.at(static_cast<std::size_t>(mother));
            if (m.daughter == 0) {
                m.daughter = index + 1;
            } else {
                int last = m.daughter - 1;
                while (model_.objects[static_cast<std::size_t>(last)].sister != 0)
                    last = model_.objects[static_cast<std::size_t>(last)].sister - 1;
                model_.objects[static_cast<std::size_t>(last)].sister = index + 1;
            }
        }
        model_.objects.push_back(std::move(o));
        syncCounts();
        return index;
    }

    // Marks an object deleted the way the hierarchy editor does: renamed to
    // "**DELETED**" and taken out of its mother's chain of children. Its own
    // children (if any) are not moved; tests delete leaves.
    void deleteObject(int index)
    {
        PolygonObject& o = at(index);
        const int number = index + 1;
        for (auto& other : model_.objects) {
            if (other.daughter == number)
                other.daughter = o.sister;
            if (other.sister == number)
                other.sister = o.sister;
        }
        o.name = kDeletedName;
        o.mother = o.daughter = o.sister = 0;
    }

    PolygonObject& at(int index) { return model_.objects.at(static_cast<std::size_t>(index)); }
    ShipModel& model() { return model_; }
    ShipModel build() const { return model_; }

private:
    void syncCounts()
    {
        model_.objectCount = static_cast<std::int16_t>(model_.objects.size());
        model_.materialCount = static_cast<std::int16_t>(model_.materials.size());
        model_.publicMaterialCount = model_.materialCount;
    }

    ShipModel model_;
};

} // namespace skelvar::test
