#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/checked_index.h"
#include "geometry/math_types.h"

namespace skelvar {

inline constexpr const char* kDeletedName = "**DELETED**";
inline constexpr const char* kNoTextureName = "RMF99ba";
inline constexpr std::int32_t kVersionFS = 1026;
inline constexpr std::int32_t kVersionFSR = 1280;

struct Vertex {
    float x = 0, y = 0, z = 0;
    std::int32_t normalIndex = 0;
    friend bool operator==(const Vertex&, const Vertex&) = default;
};

struct Polygon {
    std::int32_t vertex0 = 0, vertex1 = 0, vertex2 = 0;
    std::int32_t material = 0;
    std::int32_t faceNormal = 0;
    std::int16_t flags = 0;
    std::int16_t reserved = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0, s2 = 0, t2 = 0;
    friend bool operator==(const Polygon&, const Polygon&) = default;
};

// Red, green, blue, alpha as held in memory.
using ColourBytes = std::array<std::uint8_t, 4>;

struct PolygonObject {
    std::string name;
    std::int32_t flags = 0;
    Matrix4 localMatrix;
    std::vector<Polygon> polygons;
    std::vector<Vertex> vertices;
    std::vector<Vector3> faceNormals;
    std::vector<Vector3> vertexNormals;
    std::int32_t faceNormalCount = 0;
    std::int32_t vertexNormalCount = 0;
    std::int32_t polygonCount = 0;
    std::int32_t vertexCount = 0;
    std::int32_t motherOffset = 0, daughterOffset = 0, sisterOffset = 0;
    std::int32_t mother = 0, daughter = 0, sister = 0; // 1-based, 0 = none
    Vector3 maxExtent, minExtent, size;
    std::int16_t animationIndex = -1;
    std::int16_t sharedWith = -1;
    std::int32_t writtenVertexOffset = 0, writtenFaceNormalOffset = 0;
    std::int32_t writtenVertexNormalOffset = 0, writtenPolygonOffset = 0;

    bool isDeleted() const { return name == kDeletedName; }
};

// Scene-side handles of a material and a texture live with the preview, not
// in the document; the document keeps only what the files hold.
// Sets o.size to the span between its extents. Whatever sets the extents
// calls it, so everything that shows a size (the preview, the tools, the
// command line) only reads it.
void refreshObjectSize(PolygonObject& o);

struct ObjectMaterial {
    ColourBytes ambient{}, diffuse{}, specular{};
    std::int16_t texture = 0;
    bool smoothing = false, flatShaded = false, twoSided = false;
    bool baseColour = false, stripeColour = false, selfIlluminated = false;
    float kAlpha = 0;
    std::int16_t fullAmbient = 0;
    std::int32_t filePosition = 0; // 1-based file position of the record

    std::uint16_t flagsWord() const;
    void setFlagsWord(std::uint16_t word);
};

struct TextureEntry {
    std::string name;
    bool loaded = false;
    std::int32_t width = 0, height = 0, flags = 0; // from the texture file when loaded
};

struct ShipModel {
    std::vector<PolygonObject> objects;
    std::int16_t objectCount = 0;
    std::int16_t publicMaterialCount = 0;
    std::int16_t localMaterialCount = 0;
    std::vector<ObjectMaterial> materials;
    std::int16_t materialCount = 0;
    std::vector<TextureEntry> textures;
    std::int32_t formatVersion = kVersionFS;

    bool isRiftfall() const { return formatVersion == kVersionFSR; }
    // Empties the arrays; the counts and formatVersion are left for the reader.
    void clearArrays();
    // Index of the texture entry with this exact name, or -1.
    int findTexture(const std::string& name) const;
    // Index of the texture entry with this exact name, appending a new entry
    // (not loaded) when there is none; *added says which.
    int findOrAddTexture(const std::string& name, bool* added = nullptr);
    // Index of the first object with this exact name, or -1.
    int findObject(const std::string& name) const;
    // Object i (deleted ones included); throws std::out_of_range for an
    // index the model does not have.
    PolygonObject& object(int i) { return checkedElement(objects, i, "object"); }
    const PolygonObject& object(int i) const { return checkedElement(objects, i, "object"); }
};

} // namespace skelvar
