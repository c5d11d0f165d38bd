#include "exchange/gltf_export.h"

#include "base/memory_release.h"

#include <assimp/Exporter.hpp>
#include <assimp/anim.h>
#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/mesh.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/text.h"
#include "exchange/png_writer.h"
#include "geometry/finite_numbers.h"
#include "lif/lif_image.h"
#include "preview/frame_keys.h"
#include "preview/playback.h"

namespace skelvar {

namespace {

aiColor4D colourOf(const ColourBytes& c, float alpha = 1.0f)
{
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, alpha};
}

// Assimp's arrays of owned pointers, filled from a vector the scene then owns.
template <typename T>
T** ownedArray(std::vector<T*>& items)
{
    if (items.empty())
        return nullptr;
    auto** out = new T*[items.size()];
    std::copy(items.begin(), items.end(), out);
    items.clear();
    return out;
}

// A mesh vertex is one ship vertex with one texture position: corners that
// share both share the vertex.
struct CornerKey {
    std::int32_t vertex;
    std::uint32_t s, t;
    bool operator==(const CornerKey&) const = default;
};

struct CornerHash {
    std::size_t operator()(const CornerKey& k) const
    {
        std::size_t h = static_cast<std::size_t>(k.vertex) * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<std::size_t>(k.s) << 1) + 0x7F4A7C15u + (h << 6) + (h >> 2);
        h ^= static_cast<std::size_t>(k.t) + 0x9E3779B9u + (h << 6) + (h >> 2);
        return h;
    }
};

std::uint32_t bitsOf(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

Vector3 faceNormalOf(const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Vector3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    Vector3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0)
        n = {n.x / len, n.y / len, n.z / len};
    else
        n = {0, 0, 1};
    return n;
}

// The polygons of one object that use one material as an Assimp mesh.
aiMesh* buildMesh(const PolygonObject& o, const std::vector<const Polygon*>& polygons, unsigned material)
{
    auto mesh = std::make_unique<aiMesh>();
    mesh->mName = aiString(o.name);
    mesh->mMaterialIndex = material;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;

    std::unordered_map<CornerKey, unsigned, CornerHash> corners;
    std::vector<aiVector3D> positions, normals, uvs;
    std::vector<std::array<unsigned, 3>> faces;
    faces.reserve(polygons.size());
    for (const Polygon* p : polygons) {
        const std::int32_t vs[3] = {p->vertex0, p->vertex1, p->vertex2};
        const float ss[3] = {p->s0, p->s1, p->s2}, ts[3] = {p->t0, p->t1, p->t2};
        const Vertex* v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = &o.vertices[static_cast<std::size_t>(vs[k])];
        const Vector3 face = faceNormalOf({v[0]->x, v[0]->y, v[0]->z}, {v[1]->x, v[1]->y, v[1]->z},
                                          {v[2]->x, v[2]->y, v[2]->z});
        std::array<unsigned, 3> idx{};
        for (int k = 0; k < 3; ++k) {
            const CornerKey key{vs[k], bitsOf(ss[k]), bitsOf(ts[k])};
            auto [it, added] = corners.try_emplace(key, static_cast<unsigned>(positions.size()));
            if (added) {
                positions.emplace_back(v[k]->x, v[k]->y, v[k]->z);
                Vector3 n = face;
                // The vertex's normal index counts the object's face normals
                // first, then its vertex normals.
                const std::int64_t ni = v[k]->normalIndex, faceCount = o.faceNormalCount;
                if (ni >= 0 && ni < faceCount && static_cast<std::size_t>(ni) < o.faceNormals.size())
                    n = o.faceNormals[static_cast<std::size_t>(ni)];
                else if (ni >= faceCount && static_cast<std::size_t>(ni - faceCount) < o.vertexNormals.size())
                    n = o.vertexNormals[static_cast<std::size_t>(ni - faceCount)];
                const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                normals.push_back(len > 0 ? aiVector3D(n.x / len, n.y / len, n.z / len)
                                          : aiVector3D(face.x, face.y, face.z));
                // Assimp's glTF writer turns V over (glTF's origin is the
                // top-left corner, Assimp's the bottom-left); the ship's texture
                // positions already count from the top.
                uvs.emplace_back(ss[k], 1.0f - ts[k], 0.0f);
            }
            idx[static_cast<std::size_t>(k)] = it->second;
        }
        faces.push_back(idx);
    }

    const auto n = static_cast<unsigned>(positions.size());
    mesh->mNumVertices = n;
    mesh->mVertices = new aiVector3D[n];
    mesh->mNormals = new aiVector3D[n];
    mesh->mTextureCoords[0] = new aiVector3D[n];
    mesh->mNumUVComponents[0] = 2;
    std::copy(positions.begin(), positions.end(), mesh->mVertices);
    std::copy(normals.begin(), normals.end(), mesh->mNormals);
    std::copy(uvs.begin(), uvs.end(), mesh->mTextureCoords[0]);
    mesh->mNumFaces = static_cast<unsigned>(faces.size());
    mesh->mFaces = new aiFace[faces.size()];
    for (std::size_t f = 0; f < faces.size(); ++f) {
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3]{faces[f][0], faces[f][1], faces[f][2]};
    }
    return mesh.release();
}

// A local matrix as a glTF node holds it: the rotation and translation as
// they stand (translation in the last column); the bottom row, which the
// ship files carry as plain numbers, is made affine as glTF requires.
aiMatrix4x4 nodeMatrix(const Matrix4& m)
{
    return aiMatrix4x4(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], 0, 0, 0, 1);
}

std::string utf8Text(const std::string& text) { return isValidUtf8(text) ? text : latin1AsUtf8(text); }

// The values of a chunk as its node's extras.
nlohmann::json chunkExtras(const MexChunk& c)
{
    const auto vec = [](float x, float y, float z) { return nlohmann::json::array({x, y, z}); };
    return {
        {"kind", utf8Text(c.kind)},
        {"type", utf8Text(std::string(mexTypeOfKind(c.kind)))},
        {"longName", utf8Text(c.longName)},
        {"position", vec(c.position.x, c.position.y, c.position.z)},
        {"direction", vec(c.direction.x, c.direction.y, c.direction.z)},
        {"coneAngle", c.coneAngle},
        {"edgeAngle", c.edgeAngle},
        {"colour", nlohmann::json::array({c.colour.red, c.colour.green, c.colour.blue})},
        {"level", c.level},
    };
}

std::uint32_t u32At(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void putU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Assimp 5.2's glTF writer drops node metadata, so the chunks' values are put
// into the JSON it wrote: each chunk node (an empty node of the chunk's name:
// no mesh, no children) gets its chunk's extras, chunks of one name in order.
// The binary chunk is kept as it was.
Bytes withChunkExtras(const Bytes& glb, const std::vector<const MexChunk*>& chunks)
{
    constexpr std::uint32_t kJson = 0x4E4F534A;
    if (chunks.empty() || glb.size() < 20 || u32At(glb, 16) != kJson)
        return glb;
    const std::size_t jsonLength = u32At(glb, 12);
    if (20 + jsonLength > glb.size())
        return glb;
    // JSON the library cannot take (a name that is not UTF-8) goes out as
    // Assimp wrote it, without the extras.
    nlohmann::json doc = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + static_cast<std::ptrdiff_t>(jsonLength),
                                               nullptr, false);
    if (doc.is_discarded())
        return glb;
    std::map<std::string, std::deque<const MexChunk*>> byName;
    for (const MexChunk* c : chunks)
        byName[c->name].push_back(c);
    if (doc.contains("nodes")) {
        for (nlohmann::json& node : doc["nodes"]) {
            if (node.contains("mesh") || node.contains("children") || !node.contains("name"))
                continue;
            const auto it = byName.find(node["name"].get<std::string>());
            if (it == byName.end() || it->second.empty())
                continue;
            node["extras"] = chunkExtras(*it->second.front());
            it->second.pop_front();
        }
    }
    std::string json = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    json.append((4 - json.size() % 4) % 4, ' ');
    const Bytes rest(glb.begin() + 20 + static_cast<std::ptrdiff_t>(jsonLength), glb.end());
    Bytes out;
    out.reserve(12 + 8 + json.size() + rest.size());
    putU32(out, u32At(glb, 0));
    putU32(out, u32At(glb, 4));
    putU32(out, static_cast<std::uint32_t>(12 + 8 + json.size() + rest.size()));
    putU32(out, static_cast<std::uint32_t>(json.size()));
    putU32(out, kJson);
    out.insert(out.end(), json.begin(), json.end());
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

aiMetadata* chunkMetadata(const MexChunk& c)
{
    aiMetadata* md = aiMetadata::Alloc(9);
    md->Set(0, "kind", aiString(c.kind));
    md->Set(1, "type", aiString(std::string(mexTypeOfKind(c.kind))));
    md->Set(2, "longName", aiString(c.longName));
    md->Set(3, "position", aiVector3D(c.position.x, c.position.y, c.position.z));
    md->Set(4, "direction", aiVector3D(c.direction.x, c.direction.y, c.direction.z));
    md->Set(5, "coneAngle", c.coneAngle);
    md->Set(6, "edgeAngle", c.edgeAngle);
    md->Set(7, "colour", aiVector3D(c.colour.red, c.colour.green, c.colour.blue));
    md->Set(8, "level", static_cast<int32_t>(c.level));
    return md;
}

// One object's motion in one animation, sampled at the keys the preview
// interpolates between, from the animation's start to its last key. The
// preview turns a frame by the conjugate of its key quaternion; glTF turns a
// node by the quaternion itself.
aiNodeAnim* objectMotion(const std::string& nodeName, const AnimationSet& set, int track, int animation)
{
    const FrameKeySetHandle keys = FrameKeySet::create();
    const float length = recordTrackKeys(*keys, nullptr, set, track, animation);
    std::vector<float> times{0.0f};
    for (const PositionKey& k : keys->positionKeys()) {
        const auto t = static_cast<float>(k.time);
        if (t > times.back() && t <= length)
            times.push_back(t);
    }
    auto* motion = new aiNodeAnim();
    motion->mNodeName = aiString(nodeName);
    const auto n = static_cast<unsigned>(times.size());
    motion->mNumPositionKeys = motion->mNumRotationKeys = n;
    motion->mPositionKeys = new aiVectorKey[n];
    motion->mRotationKeys = new aiQuatKey[n];
    for (unsigned i = 0; i < n; ++i) {
        const Vector3 p = keys->positionAt(times[i], KeyEvaluation::Once);
        Quaternion q = keys->rotationAt(times[i], KeyEvaluation::Once);
        const float len = std::sqrt(q.s * q.s + q.x * q.x + q.y * q.y + q.z * q.z);
        if (len > 0)
            q = {q.s / len, q.x / len, q.y / len, q.z / len};
        motion->mPositionKeys[i] = aiVectorKey(times[i], aiVector3D(p.x, p.y, p.z));
        motion->mRotationKeys[i] = aiQuatKey(times[i], aiQuaternion(q.s, -q.x, -q.y, -q.z));
    }
    // The preview's key pose is a pure rotation: no scale while it plays.
    motion->mNumScalingKeys = 1;
    motion->mScalingKeys = new aiVectorKey[1];
    motion->mScalingKeys[0] = aiVectorKey(0.0, aiVector3D(1, 1, 1));
    return motion;
}

void addChildren(aiNode* node, std::vector<aiNode*>& children)
{
    if (children.empty())
        return;
    node->mNumChildren = static_cast<unsigned>(children.size());
    for (aiNode* c : children)
        c->mParent = node;
    node->mChildren = ownedArray(children);
}

} // namespace

Bytes encodeGlb(const GltfExportSource& source, GltfExportSummary* summaryOut)
{
    if (!source.model)
        throw SaveError("No ship to export");
    const ShipModel& model = *source.model;
    // A geometry file may hold infinities or NaN; glTF's JSON cannot, and
    // Assimp's writer would only say that it failed.
    for (const PolygonObject& o : model.objects) {
        if (o.isDeleted())
            continue;
        if (const NonFiniteNumbers found = findNonFiniteNumbers(o); found.any())
            throw SaveError("The object \"" + o.name + "\" holds numbers that are not finite (" + found.summary() +
                            "; first: " + found.firstText() + "), which a glTF file cannot hold");
    }
    GltfExportSummary summary;
    auto scene = std::make_unique<aiScene>();

    // Textures: every loaded texture with a composed picture, embedded as PNG.
    std::vector<aiTexture*> textures;
    std::vector<int> embeddedOf(model.textures.size(), -1);
    for (std::size_t t = 0; t < model.textures.size(); ++t) {
        if (!source.textures)
            break;
        const auto it = source.textures->find(model.textures[t].name);
        if (it == source.textures->end() || it->second.width <= 0 || it->second.height <= 0)
            continue;
        const Bytes png = encodePng(it->second);
        auto* tex = new aiTexture();
        tex->mWidth = static_cast<unsigned>(png.size());
        tex->mHeight = 0;
        std::strcpy(tex->achFormatHint, "png");
        tex->mFilename = aiString(model.textures[t].name + ".png");
        tex->pcData = reinterpret_cast<aiTexel*>(new std::uint8_t[png.size()]);
        std::memcpy(tex->pcData, png.data(), png.size());
        embeddedOf[t] = static_cast<int>(textures.size());
        textures.push_back(tex);
    }
    summary.textures = static_cast<int>(textures.size());

    // Materials: the ship's own, then one plain grey for polygons naming none.
    const int shipMaterials = std::clamp<int>(model.materialCount, 0, static_cast<int>(model.materials.size()));
    std::vector<aiMaterial*> materials;
    for (int m = 0; m < shipMaterials; ++m) {
        const ObjectMaterial& sm = model.materials[static_cast<std::size_t>(m)];
        auto* mat = new aiMaterial();
        const aiString name("material " + std::to_string(m));
        mat->AddProperty(&name, AI_MATKEY_NAME);
        bool transparent = false;
        int embedded = -1;
        if (sm.texture >= 0 && static_cast<std::size_t>(sm.texture) < model.textures.size()) {
            embedded = embeddedOf[static_cast<std::size_t>(sm.texture)];
            transparent = (model.textures[static_cast<std::size_t>(sm.texture)].flags & kLifFlagAlpha) != 0;
        }
        // A textured material shows its picture unchanged; the colour tints
        // only untextured faces.
        const aiColor4D diffuse = embedded >= 0 ? aiColor4D(1, 1, 1, 1) : colourOf(sm.diffuse);
        const aiColor4D ambient = colourOf(sm.ambient), specular = colourOf(sm.specular);
        mat->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
        mat->AddProperty(&diffuse, 1, AI_MATKEY_BASE_COLOR);
        mat->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
        mat->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
        const int twoSided = sm.twoSided ? 1 : 0;
        mat->AddProperty(&twoSided, 1, AI_MATKEY_TWOSIDED);
        if (transparent) {
            const aiString blend("BLEND");
            mat->AddProperty(&blend, AI_MATKEY_GLTF_ALPHAMODE);
        }
        if (embedded >= 0) {
            const aiString path("*" + std::to_string(embedded));
            mat->AddProperty(&path, AI_MATKEY_TEXTURE(aiTextureType_DIFFUSE, 0));
            mat->AddProperty(&path, AI_MATKEY_TEXTURE(aiTextureType_BASE_COLOR, 0));
        }
        materials.push_back(mat);
    }
    {
        auto* mat = new aiMaterial();
        const aiString name("no material");
        const aiColor4D grey(0.5f, 0.5f, 0.5f, 1);
        mat->AddProperty(&name, AI_MATKEY_NAME);
        mat->AddProperty(&grey, 1, AI_MATKEY_COLOR_DIFFUSE);
        mat->AddProperty(&grey, 1, AI_MATKEY_BASE_COLOR);
        materials.push_back(mat);
    }
    const auto fallbackMaterial = static_cast<unsigned>(shipMaterials);
    summary.materials = static_cast<int>(materials.size());

    // Object nodes with their meshes.
    const std::size_t count = model.objects.size();
    std::vector<aiMesh*> meshes;
    std::vector<aiNode*> nodes(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        const PolygonObject& o = model.objects[i];
        if (o.isDeleted())
            continue;
        auto* node = new aiNode(o.name);
        node->mTransformation = nodeMatrix(o.localMatrix);
        nodes[i] = node;

        std::map<unsigned, std::vector<const Polygon*>> byMaterial;
        const auto vertexCount = static_cast<std::int64_t>(o.vertices.size());
        for (const Polygon& p : o.polygons) {
            // A polygon naming a vertex the object lacks cannot be written.
            if (p.vertex0 < 0 || p.vertex0 >= vertexCount || p.vertex1 < 0 || p.vertex1 >= vertexCount ||
                p.vertex2 < 0 || p.vertex2 >= vertexCount)
                continue;
            const unsigned m = p.material >= 0 && p.material < shipMaterials ? static_cast<unsigned>(p.material)
                                                                             : fallbackMaterial;
            byMaterial[m].push_back(&p);
        }
        std::vector<unsigned> meshIndices;
        for (const auto& [m, polygons] : byMaterial) {
            meshIndices.push_back(static_cast<unsigned>(meshes.size()));
            meshes.push_back(buildMesh(o, polygons, m));
            summary.triangles += static_cast<std::int64_t>(polygons.size());
        }
        if (!meshIndices.empty()) {
            node->mNumMeshes = static_cast<unsigned>(meshIndices.size());
            node->mMeshes = new unsigned[meshIndices.size()];
            std::copy(meshIndices.begin(), meshIndices.end(), node->mMeshes);
        }
    }

    // Mothers: a link to a missing or deleted object, or one that closes a
    // loop, puts the object at the top of the ship.
    std::vector<int> parent(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        const int mother = model.objects[i].mother - 1;
        if (nodes[i] && mother >= 0 && static_cast<std::size_t>(mother) < count && nodes[static_cast<std::size_t>(mother)])
            parent[i] = mother;
    }
    for (std::size_t i = 0; i < count; ++i) {
        int at = parent[i];
        std::size_t steps = 0;
        while (at >= 0 && steps <= count) {
            at = parent[static_cast<std::size_t>(at)];
            ++steps;
        }
        if (steps > count)
            parent[i] = -1;
    }
    std::vector<std::vector<aiNode*>> children(count);
    auto* root = new aiNode(source.sceneName.empty() ? std::string("ship") : source.sceneName);
    scene->mRootNode = root;
    std::vector<aiNode*> top;
    for (std::size_t i = 0; i < count; ++i) {
        if (!nodes[i])
            continue;
        ++summary.nodes;
        if (parent[i] >= 0)
            children[static_cast<std::size_t>(parent[i])].push_back(nodes[i]);
        else
            top.push_back(nodes[i]);
    }
    for (std::size_t i = 0; i < count; ++i)
        if (nodes[i])
            addChildren(nodes[i], children[i]);

    // Extension chunks: empty nodes at their position. Their values go along
    // as node metadata (for writers that carry it) and as the nodes' extras
    // (withChunkExtras).
    if (source.chunks) {
        for (const MexChunk& c : *source.chunks) {
            if (c.name == kDeletedName)
                continue;
            auto* node = new aiNode(c.name);
            node->mTransformation = aiMatrix4x4(1, 0, 0, c.position.x, 0, 1, 0, c.position.y, 0, 0, 1, c.position.z,
                                                0, 0, 0, 1);
            node->mMetaData = chunkMetadata(c);
            top.push_back(node);
            ++summary.nodes;
        }
    }
    addChildren(root, top);
    ++summary.nodes;

    // Animations: only those in which something moves (a glTF animation
    // needs a channel).
    std::vector<aiAnimation*> animations;
    if (source.animations) {
        const AnimationSet& set = *source.animations;
        for (std::size_t a = 0; a < set.animations.size(); ++a) {
            std::vector<aiNodeAnim*> channels;
            for (std::size_t i = 0; i < count; ++i) {
                const int track = model.objects[i].animationIndex;
                if (!nodes[i] || track < 0 || static_cast<std::size_t>(track) >= set.tracks.size() ||
                    countKeysInRange(set, track, static_cast<int>(a)) < 2)
                    continue;
                channels.push_back(objectMotion(model.objects[i].name, set, track, static_cast<int>(a)));
            }
            if (channels.empty())
                continue;
            auto* animation = new aiAnimation();
            animation->mName = aiString(set.animations[a].name);
            animation->mTicksPerSecond = 1;
            for (const aiNodeAnim* c : channels)
                animation->mDuration = std::max(animation->mDuration, c->mPositionKeys[c->mNumPositionKeys - 1].mTime);
            animation->mNumChannels = static_cast<unsigned>(channels.size());
            animation->mChannels = ownedArray(channels);
            animations.push_back(animation);
        }
    }
    summary.animations = static_cast<int>(animations.size());
    scene->mNumAnimations = static_cast<unsigned>(animations.size());
    scene->mAnimations = ownedArray(animations);

    summary.meshes = static_cast<int>(meshes.size());
    scene->mNumMeshes = static_cast<unsigned>(meshes.size());
    scene->mMeshes = ownedArray(meshes);
    scene->mNumMaterials = static_cast<unsigned>(materials.size());
    scene->mMaterials = ownedArray(materials);
    scene->mNumTextures = static_cast<unsigned>(textures.size());
    scene->mTextures = ownedArray(textures);

    // Assimp's glTF writer grows its one binary buffer to the exact size at
    // every array it adds (four or five for each mesh), each time taking a
    // new block and copying everything so far into it: for a ship of a
    // million triangles, fresh mappings from the system cost a minute of
    // processor time, half of it in the kernel.
    const LargeBlocksFromTheHeap heapForTheWriter;
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene.get(), "glb2", 0);
    if (!blob || !blob->data)
        throw SaveError(std::string("The glTF writer refused the ship: ") + exporter.GetErrorString());
    const auto* data = static_cast<const std::uint8_t*>(blob->data);
    std::vector<const MexChunk*> written;
    if (source.chunks)
        for (const MexChunk& c : *source.chunks)
            if (c.name != kDeletedName)
                written.push_back(&c);
    Bytes out = withChunkExtras(Bytes(data, data + blob->size), written);
    if (summaryOut)
        *summaryOut = summary;
    return out;
}

GltfExportSummary writeGlbFile(const std::string& path, const GltfExportSource& source)
{
    GltfExportSummary summary;
    const Bytes bytes = encodeGlb(source, &summary);
    writeFileAtomically(path, bytes);
    return summary;
}

} // namespace skelvar
