/*
 * Reads a 3D file through Assimp and builds a ModelImport: objects, materials and textures ready
 * to append to an existing ship, with the ship itself left unchanged. ModelReader::run works in a
 * fixed order. It plans which nodes, materials and pictures are used, checks numbers and counts,
 * and only then decodes pictures and builds materials and objects. Texture, material and object
 * indices are numbered after the ship's current entries, so appendModelImport must append to that
 * same, unchanged ship. fitImportName makes every new name plain ASCII, short and unique.
 */
#include "exchange/model_import.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "exchange/lif_from_picture.h"
#include "exchange/picture_decode.h"
#include "geometry/geometry_records.h"
#include "geometry/normals.h"
#include "lif/lif_writer.h"

namespace skelvar {

namespace {

// Pictures larger than this are not read from disk.
constexpr std::uint64_t kMaxPictureFileBytes = 256ull * 1024 * 1024;

// Lowercases byte by byte through unsigned char, for the case-insensitive texture name checks.
std::string lowered(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string countText(std::int64_t n, const char* what) { return std::to_string(n) + " " + what; }

// Assimp's messages, as they stand but on one line: some end with a line
// break or hold several lines.
std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    // Line breaks become spaces first, so a message ending in "\n" loses its trailing space here.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string vectorText(const aiVector3D& v)
{
    return "(" + formatSingle(v.x) + ", " + formatSingle(v.y) + ", " + formatSingle(v.z) + ")";
}

bool isFinite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Copies row by row without transposing, because both matrices keep the same element order.
Matrix4 matrixOf(const aiMatrix4x4& a)
{
    // Both hold the translation in the last column (elements 3, 7, 11).
    Matrix4 m;
    const float v[16] = {a.a1, a.a2, a.a3, a.a4, a.b1, a.b2, a.b3, a.b4,
                         a.c1, a.c2, a.c3, a.c4, a.d1, a.d2, a.d3, a.d4};
    std::copy(v, v + 16, m.m.begin());
    return m;
}

ColourBytes colourBytes(const aiColor4D& c)
{
    // Clamps to 0..1 before scaling and rounding, so 0.5 becomes lround(127.5) = 128 and
    // out-of-range values stop at 0 or 255.
    const auto byte = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    // Colours in a ship's memory carry alpha 0, as the reader leaves them.
    return {byte(c.r), byte(c.g), byte(c.b), 0};
}

// A material's opacity: its own value, else the alpha of its diffuse colour.
float opacityOf(const aiMaterial& mat)
{
    // Opaque grey when the material names neither a diffuse nor a base colour. In that case the
    // opacity fallback is 1.
    aiColor4D c(0.8f, 0.8f, 0.8f, 1);
    if (mat.Get(AI_MATKEY_COLOR_DIFFUSE, c) != AI_SUCCESS)
        mat.Get(AI_MATKEY_BASE_COLOR, c);
    float opacity = 1;
    if (mat.Get(AI_MATKEY_OPACITY, opacity) != AI_SUCCESS)
        opacity = c.a;
    return opacity;
}

// Names a node in refusal messages.
std::string nodeLabel(const aiNode& node)
{
    return node.mName.length > 0 ? "node \"" + std::string(node.mName.C_Str()) + "\"" : std::string("an unnamed node");
}

// Whether any mesh of a scene read without Assimp's steps has a face of
// three corners or more.
bool holdsFaces(const aiScene& scene)
{
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            if (mesh.mFaces[f].mNumIndices >= 3)
                return true;
    }
    return false;
}

// Only meshes flagged as holding triangles, with at least one face and one vertex, count as
// geometry.
bool isTriangleMesh(const aiMesh& mesh)
{
    return (mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) != 0 && mesh.mNumFaces > 0 && mesh.mNumVertices > 0;
}

// One node of the file that becomes objects, in the order the walk found it.
struct PlannedNode {
    // Points into the scene that importer_ owns, so it is valid only while the reader lives.
    const aiNode* node = nullptr;
    int parent = -1;         // index into the planned nodes, -1 for a top node
    // The node's local transformation. For a child of a dropped root, the root's transformation is
    // folded in.
    Matrix4 matrix;
    // The node's triangle meshes in groups that each fit one object; a node
    // without meshes has one empty group.
    std::vector<std::vector<unsigned>> groups;
};

// Used once per file. run fills out_ and moves it out, and the importer member owns the scene that
// every planned node points into.
class ModelReader {
public:
    ModelReader(const std::string& path, const ShipModel& ship, const NameTaken& textureFileTaken)
        : path_(path), ship_(ship), textureFileTaken_(textureFileTaken)
    {
    }

    ModelImport run()
    {
        // Checked first, so a missing file gets FileReadError rather than Assimp's wording.
        if (!fileExists(path_))
            throw FileReadError(path_, "No such file");
        // SplitLargeMeshes is told to split meshes at the object vertex limit. The triangle limit
        // is set so high that only the vertex count decides a split.
        importer_.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, static_cast<int>(kMaxObjectVertices));
        importer_.SetPropertyInteger(AI_CONFIG_PP_SLM_TRIANGLE_LIMIT, 1 << 30);
        // Asks Assimp to convert FBX units to metres.
        importer_.SetPropertyBool(AI_CONFIG_FBX_CONVERT_TO_M, true);
        scene_ = importer_.ReadFile(path_, aiProcess_Triangulate | aiProcess_SortByPType |
                                               aiProcess_JoinIdenticalVertices | aiProcess_SplitLargeMeshes |
                                               aiProcess_ValidateDataStructure);
        if (!scene_ || !scene_->mRootNode) {
            const std::string error = oneLine(importer_.GetErrorString());
            // Assimp words a file of points or lines as a fault of its own
            // steps ("No meshes remaining", "Mesh contains no faces"); the
            // file as it stands tells what the modder needs to hear.
            Assimp::Importer bare;
            // A second read with no steps, only to tell whether the file holds just points or
            // lines. If so, refuseNoTriangles throws; otherwise Assimp's own error is reported.
            if (const aiScene* plain = bare.ReadFile(path_, 0); plain && !holdsFaces(*plain))
                refuseNoTriangles(*plain);
            throw FileError(path_ + ": " + error, path_);
        }

        out_.path = path_;
        // Order matters. Every later step reads nodes_. Numbers and counts are refused before any
        // picture is decoded. buildMaterials reads the texture entries that buildTextures fills.
        planNodes();
        requireFiniteNumbers();
        planMaterials();
        checkCounts();
        buildTextures();
        buildMaterials();
        buildObjects();
        // Moves the result out, so the reader cannot be run again.
        return std::move(out_);
    }

private:
    // ---- The plan: which nodes, materials and textures, before any is built ----

    void planNodes()
    {
        // Pre-order with an explicit stack: a file may nest nodes deeper than
        // a call stack would like.
        struct Visit {
            const aiNode* node;
            int parentVisit;
        };
        // Children are pushed in reverse so they pop in file order. Root with children A and B
        // visits root, A, A's subtree, then B. parentVisit is the parent's position in order.
        std::vector<Visit> order;
        std::vector<const aiNode*> stack{scene_->mRootNode};
        std::vector<int> parentOf{-1};
        while (!stack.empty()) {
            const aiNode* n = stack.back();
            const int parent = parentOf.back();
            stack.pop_back();
            parentOf.pop_back();
            const int self = static_cast<int>(order.size());
            order.push_back({n, parent});
            for (unsigned c = n->mNumChildren; c-- > 0;) {
                stack.push_back(n->mChildren[c]);
                parentOf.push_back(self);
            }
        }
        // A node is kept when it or a descendant holds triangles.
        std::vector<bool> kept(order.size(), false);
        // Walks backwards. Pre-order puts every node before its descendants, so a child is marked
        // before its parent, and a kept child marks its parent in turn.
        for (std::size_t i = order.size(); i-- > 0;) {
            const aiNode* n = order[i].node;
            for (unsigned k = 0; k < n->mNumMeshes && !kept[i]; ++k)
                kept[i] = n->mMeshes[k] < scene_->mNumMeshes && isTriangleMesh(*scene_->mMeshes[n->mMeshes[k]]);
            if (kept[i] && order[i].parentVisit >= 0)
                kept[static_cast<std::size_t>(order[i].parentVisit)] = true;
        }
        const aiNode* root = scene_->mRootNode;
        bool rootHasMesh = false;
        for (unsigned k = 0; k < root->mNumMeshes && !rootHasMesh; ++k)
            rootHasMesh = isTriangleMesh(*scene_->mMeshes[root->mMeshes[k]]);

        std::vector<int> plannedOf(order.size(), -1);
        for (std::size_t i = 0; i < order.size(); ++i) {
            // The root is dropped unless it holds triangles itself; its kept children then become
            // top nodes.
            if (!kept[i] || (i == 0 && !rootHasMesh))
                continue;
            PlannedNode p;
            p.node = order[i].node;
            const int parentVisit = order[i].parentVisit;
            // The parent's position is already set because pre-order plans ancestors first.
            // Children of a dropped root get -1, since plannedOf[0] stays -1.
            p.parent = parentVisit >= 0 ? plannedOf[static_cast<std::size_t>(parentVisit)] : -1;
            aiMatrix4x4 m = p.node->mTransformation;
            // Parent-times-child order, so a top node keeps the world placement it had under the
            // dropped root.
            if (parentVisit == 0 && !rootHasMesh)
                m = root->mTransformation * m; // the file's own axis and unit conversion
            p.matrix = matrixOf(m);
            groupMeshes(p);
            plannedOf[i] = static_cast<int>(nodes_.size());
            nodes_.push_back(std::move(p));
        }
        // No node holds a triangle mesh, so refuseNoTriangles throws.
        if (nodes_.empty())
            refuseNoTriangles(*scene_);
        // Counts an object for every mesh group, including extra groups that become child objects.
        for (const PlannedNode& p : nodes_) {
            objectCount_ += static_cast<std::int64_t>(p.groups.size());
            if (p.parent < 0)
                ++topObjects_;
        }
        // An empty ship gets a base object: the one top node, or a new one.
        newBase_ = ship_.objects.empty() && !(topObjects_ == 1 && nodes_.front().groups.size() == 1);
        if (newBase_)
            ++objectCount_;
    }

    // Always throws. It only scans the meshes to add "only points or lines" to the message when
    // they explain the empty result.
    [[noreturn]] void refuseNoTriangles(const aiScene& scene) const
    {
        // Vertices without faces are a point cloud too.
        bool pointsOrLines = false;
        for (unsigned m = 0; m < scene.mNumMeshes && !pointsOrLines; ++m) {
            const aiMesh& mesh = *scene.mMeshes[m];
            pointsOrLines = (mesh.mPrimitiveTypes & (aiPrimitiveType_POINT | aiPrimitiveType_LINE)) != 0 ||
                            (mesh.mNumFaces == 0 && mesh.mNumVertices > 0);
            for (unsigned f = 0; f < mesh.mNumFaces && !pointsOrLines; ++f)
                pointsOrLines = mesh.mFaces[f].mNumIndices > 0 && mesh.mFaces[f].mNumIndices < 3;
        }
        throw FileError(path_ + ": the file holds no triangles" + (pointsOrLines ? " (only points or lines)" : ""), path_);
    }

    // Packs the node's triangle meshes greedily in file order. A new group starts when the next
    // mesh would pass the vertex limit. With a limit of 100, meshes of 60, 50 and 30 vertices give
    // {60} and {50, 30}. No mesh is split here.
    void groupMeshes(PlannedNode& p)
    {
        std::vector<unsigned> group;
        std::int64_t vertices = 0;
        for (unsigned k = 0; k < p.node->mNumMeshes; ++k) {
            const unsigned index = p.node->mMeshes[k];
            const aiMesh& mesh = *scene_->mMeshes[index];
            if (!isTriangleMesh(mesh))
                continue;
            if (!group.empty() && vertices + mesh.mNumVertices > kMaxObjectVertices) {
                p.groups.push_back(std::move(group));
                group.clear();
                vertices = 0;
            }
            group.push_back(index);
            vertices += mesh.mNumVertices;
        }
        // A node with no triangle meshes still gets one empty group, so it becomes an empty object
        // that keeps the hierarchy.
        if (!group.empty() || p.groups.empty())
            p.groups.push_back(std::move(group));
    }

    // Infinities and NaN would reach the ship's files and every view of it
    // (a size of "inf", a camera nowhere): a file holding one is refused,
    // naming where, before anything is built.
    void requireFiniteNumbers() const
    {
        // Only planned nodes and their grouped meshes are checked, which is exactly what gets
        // built.
        for (const PlannedNode& p : nodes_) {
            for (int i = 0; i < 16; ++i)
                if (!std::isfinite(p.matrix[i]))
                    throw FileError(path_ + ": the matrix of " + nodeLabel(*p.node) +
                                        " holds a number that is not finite: " + formatSingle(p.matrix[i]),
                                    path_);
            for (const auto& group : p.groups)
                for (unsigned index : group)
                    requireFiniteMesh(*scene_->mMeshes[index], *p.node);
        }
    }

    void requireFiniteMesh(const aiMesh& mesh, const aiNode& node) const
    {
        const auto refuse = [&](const char* what, const std::string& value) {
            throw FileError(path_ + ": a " + what + " of " + nodeLabel(node) + " is not finite: " + value, path_);
        };
        // Only the first texture coordinate set is checked, the same set objectFrom reads.
        const aiVector3D* uv = mesh.mTextureCoords[0];
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            if (!isFinite(mesh.mVertices[v]))
                refuse("vertex position", vectorText(mesh.mVertices[v]));
            if (mesh.mNormals && !isFinite(mesh.mNormals[v]))
                refuse("vertex normal", vectorText(mesh.mNormals[v]));
            if (uv && !(std::isfinite(uv[v].x) && std::isfinite(uv[v].y)))
                refuse("texture coordinate", "(" + formatSingle(uv[v].x) + ", " + formatSingle(uv[v].y) + ")");
        }
    }

    void planMaterials()
    {
        // File materials get positions in order of first use over the kept meshes. An index past
        // the file's materials is left out, and its meshes later take material 0.
        for (const PlannedNode& p : nodes_)
            for (const auto& group : p.groups)
                for (unsigned mesh : group) {
                    const unsigned m = scene_->mMeshes[mesh]->mMaterialIndex;
                    if (m < scene_->mNumMaterials && !materialOf_.count(m)) {
                        materialOf_[m] = static_cast<int>(usedMaterials_.size());
                        usedMaterials_.push_back(m);
                    }
                }
        for (unsigned m : usedMaterials_) {
            const aiMaterial& mat = *scene_->mMaterials[m];
            // Refused here, before anything is built; buildMaterials then only needs to clamp.
            if (const float opacity = opacityOf(mat); !std::isfinite(opacity))
                throw FileError(path_ + ": the opacity of the material \"" + std::string(mat.GetName().C_Str()) +
                                    "\" is not finite: " + formatSingle(opacity),
                                path_);
            // The first diffuse texture, else the first base-colour texture. Keys are
            // de-duplicated, so materials sharing a picture share one texture entry.
            aiString texture;
            if (mat.GetTexture(aiTextureType_DIFFUSE, 0, &texture) != AI_SUCCESS &&
                mat.GetTexture(aiTextureType_BASE_COLOR, 0, &texture) != AI_SUCCESS)
                continue;
            const std::string key = texture.C_Str();
            if (!key.empty() && !plannedTextureOf_.count(key)) {
                plannedTextureOf_[key] = static_cast<int>(plannedTextures_.size());
                plannedTextures_.push_back(key);
            }
        }
    }

    void checkCounts() const
    {
        // Refuses when the ship's count plus the file's additions would exceed kMaxShipItems, and
        // names both numbers in the message.
        const auto refuse = [&](std::int64_t has, std::int64_t adds, const char* what) {
            if (has + adds > kMaxShipItems)
                throw FileError(path_ + ": it would give the ship " + countText(has + adds, what) +
                                    " (" + countText(has, "already there") + ", " + std::to_string(adds) +
                                    " from the file), but a ship holds at most " + countText(kMaxShipItems, what),
                                path_);
        };
        refuse(static_cast<std::int64_t>(ship_.objects.size()), objectCount_, "objects");
        refuse(static_cast<std::int64_t>(ship_.materials.size()), static_cast<std::int64_t>(usedMaterials_.size()),
               "materials");
        // The no-texture entry may come on top of the pictures.
        refuse(static_cast<std::int64_t>(ship_.textures.size()),
               static_cast<std::int64_t>(plannedTextures_.size()) + 1, "textures");
    }

    // ---- Building ----

    bool textureNameTaken(const std::string& name) const
    {
        // Compares without case against the no-texture name, the ship's textures, the textures
        // this import has already named, and finally the caller's predicate, which gets the name
        // unlowered.
        const std::string low = lowered(name);
        if (low == lowered(kNoTextureName))
            return true;
        for (const TextureEntry& t : ship_.textures)
            if (lowered(t.name) == low)
                return true;
        for (const ModelTexture& t : out_.textures)
            if (lowered(t.name) == low)
                return true;
        return textureFileTaken_ && textureFileTaken_(name);
    }

    RgbaImage pictureOf(const std::string& key, std::string& nameOut)
    {
        const auto [embedded, index] = scene_->GetEmbeddedTextureAndIndex(key.c_str());
        // When mHeight is 0, Assimp holds a compressed file of mWidth bytes. Otherwise it holds
        // raw texels, whose sides are checked before any pixel is copied.
        if (embedded) {
            const std::string label = embedded->mFilename.length > 0 ? embedded->mFilename.C_Str()
                                                                      : "picture " + std::to_string(index);
            // The name comes from the embedded file name's stem, or "picture N" for an unnamed
            // one.
            nameOut = std::filesystem::path(label).stem().string();
            if (embedded->mHeight == 0) {
                const auto* data = reinterpret_cast<const std::uint8_t*>(embedded->pcData);
                return decodePicture(Bytes(data, data + embedded->mWidth), path_ + " (" + label + ")");
            }
            RgbaImage picture;
            picture.width = static_cast<std::int32_t>(embedded->mWidth);
            picture.height = static_cast<std::int32_t>(embedded->mHeight);
            if (picture.width > kMaxPictureSide || picture.height > kMaxPictureSide)
                throw FormatError(path_, 0, "a picture of at most " + std::to_string(kMaxPictureSide) +
                                                " pixels on a side");
            const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
            picture.rgba.reserve(count * 4);
            for (std::size_t i = 0; i < count; ++i) {
                const aiTexel& t = embedded->pcData[i];
                picture.rgba.insert(picture.rgba.end(), {t.r, t.g, t.b, t.a});
            }
            return picture;
        }
        // A file named relative to the 3D file (or absolute); tools on other
        // systems write either separator. Failing that, the same name beside
        // the 3D file.
        std::string relative = key;
        // For example, "..\tex\hull.png" becomes "../tex/hull.png", resolved against the 3D file's
        // folder. If that file is absent, "hull.png" beside the 3D file is tried, and the texture
        // is named "hull".
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
        std::filesystem::path file = std::filesystem::path(relative);
        if (file.is_relative())
            file = folder / file;
        if (!fileExists(file.string()))
            file = folder / std::filesystem::path(relative).filename();
        nameOut = file.stem().string();
        // The read is capped at kMaxPictureFileBytes.
        return decodePicture(readWholeFile(file.string(), kMaxPictureFileBytes), file.string());
    }

    void buildTextures()
    {
        // -1 marks a picture that could not be read. Its materials then fall back to the
        // no-texture entry.
        textureEntryOf_.assign(plannedTextures_.size(), -1);
        const int first = static_cast<int>(ship_.textures.size());
        for (std::size_t t = 0; t < plannedTextures_.size(); ++t) {
            ModelTexture texture;
            std::string wanted;
            try {
                const RgbaImage picture = pictureOf(plannedTextures_[t], wanted);
                texture.image = lifFromPicture(picture);
            } catch (const std::exception& e) {
                out_.warnings.push_back("the picture " + plannedTextures_[t] +
                                        " could not be read, its materials have no texture: " + e.what());
                continue;
            }
            texture.hasPicture = true;
            // The name is chosen only after decoding succeeds, so a failed picture reserves no
            // name. Two pictures called "hull" become hull and hull_2.
            texture.name = fitImportName(wanted, "texture", [&](const std::string& n) { return textureNameTaken(n); });
            // Entries are numbered after the ship's textures, in the order they are added to
            // out_.textures.
            textureEntryOf_[t] = first + static_cast<int>(out_.textures.size());
            out_.textures.push_back(std::move(texture));
        }
    }

    // Built lazily and cached, so it exists only if some material lacks a readable texture. The
    // ship's own entry is reused when it has one; otherwise a picture-less entry is appended once.
    int noTextureEntry()
    {
        if (noTextureEntry_ >= 0)
            return noTextureEntry_;
        noTextureEntry_ = ship_.findTexture(kNoTextureName);
        if (noTextureEntry_ < 0) {
            ModelTexture none;
            none.name = kNoTextureName;
            noTextureEntry_ = static_cast<int>(ship_.textures.size() + out_.textures.size());
            out_.textures.push_back(std::move(none));
        }
        return noTextureEntry_;
    }

    void buildMaterials()
    {
        for (unsigned m : usedMaterials_) {
            const aiMaterial& mat = *scene_->mMaterials[m];
            ObjectMaterial sm;
            // The same defaults as opacityOf, so the colour and the opacity agree.
            aiColor4D c(0.8f, 0.8f, 0.8f, 1);
            if (mat.Get(AI_MATKEY_COLOR_DIFFUSE, c) != AI_SUCCESS)
                mat.Get(AI_MATKEY_BASE_COLOR, c);
            sm.diffuse = colourBytes(c);
            sm.kAlpha = std::clamp(opacityOf(mat), 0.0f, 1.0f);
            // Black when the file gives no ambient or specular colour.
            aiColor4D ambient(0, 0, 0, 1), specular(0, 0, 0, 1);
            mat.Get(AI_MATKEY_COLOR_AMBIENT, ambient);
            mat.Get(AI_MATKEY_COLOR_SPECULAR, specular);
            sm.ambient = colourBytes(ambient);
            sm.specular = colourBytes(specular);
            // Stays false when the file does not say.
            int twoSided = 0;
            mat.Get(AI_MATKEY_TWOSIDED, twoSided);
            sm.twoSided = twoSided != 0;

            int entry = -1;
            aiString texture;
            if (mat.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS ||
                mat.GetTexture(aiTextureType_BASE_COLOR, 0, &texture) == AI_SUCCESS) {
                const auto it = plannedTextureOf_.find(texture.C_Str());
                if (it != plannedTextureOf_.end())
                    entry = textureEntryOf_[static_cast<std::size_t>(it->second)];
            }
            // Fits in int16 because checkCounts limited the number of textures.
            sm.texture = static_cast<std::int16_t>(entry >= 0 ? entry : noTextureEntry());
            out_.materials.push_back(sm);
        }
    }

    bool objectNameTaken(const std::string& name) const
    {
        // Exact, case-sensitive comparison, unlike the texture names.
        return takenObjectNames_.count(name) != 0;
    }

    std::string objectName(std::string_view wanted)
    {
        // Every name given out is recorded, so later objects never reuse it.
        std::string name = fitImportName(wanted, "object", [&](const std::string& n) { return objectNameTaken(n); });
        takenObjectNames_.insert(name);
        return name;
    }

    PolygonObject objectFrom(const std::vector<unsigned>& meshes, std::string name, const Matrix4& matrix, int mother)
    {
        PolygonObject o;
        o.name = std::move(name);
        o.localMatrix = matrix;
        o.mother = mother;
        o.animationIndex = -1;
        o.sharedWith = -1;
        // Starts false for an empty mesh list, so an empty object takes the other branch, which
        // then does nothing.
        bool allNormals = !meshes.empty();
        const int firstMaterial = static_cast<int>(ship_.materials.size());
        for (unsigned index : meshes) {
            const aiMesh& mesh = *scene_->mMeshes[index];
            allNormals = allNormals && mesh.mNormals;
            // Vertices of later meshes follow the earlier ones. If the first mesh has 4 vertices,
            // the second mesh's index 0 becomes 4.
            const auto base = static_cast<std::int32_t>(o.vertices.size());
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                o.vertices.push_back(Vertex{mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z, 0});
            const auto it = materialOf_.find(mesh.mMaterialIndex);
            // The ship's current material count plus the position in usedMaterials_, which matches
            // the order appendModelImport appends in.
            const std::int32_t material = it != materialOf_.end() ? firstMaterial + it->second : 0;
            const aiVector3D* uv = mesh.mTextureCoords[0];
            for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
                const aiFace& face = mesh.mFaces[f];
                // Faces without three corners are skipped.
                if (face.mNumIndices != 3)
                    continue;
                Polygon p;
                p.material = material;
                // One face normal per polygon, at the polygon's own index.
                p.faceNormal = static_cast<std::int32_t>(o.polygons.size());
                std::int32_t* corners[3] = {&p.vertex0, &p.vertex1, &p.vertex2};
                float* s[3] = {&p.s0, &p.s1, &p.s2};
                float* t[3] = {&p.t0, &p.t1, &p.t2};
                for (int k = 0; k < 3; ++k) {
                    const unsigned i = face.mIndices[k];
                    *corners[k] = base + static_cast<std::int32_t>(i);
                    // Assimp counts V from the bottom edge, the ship from the top.
                    if (uv) {
                        *s[k] = uv[i].x;
                        *t[k] = 1.0f - uv[i].y;
                    }
                }
                o.polygons.push_back(p);
            }
        }
        for (std::size_t k = 0; k < o.polygons.size(); ++k) {
            Vector3 n = faceNormalOf(o, static_cast<int>(k));
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            // A degenerate triangle, one of zero area, gets (0, 0, 1) instead of a division by
            // zero.
            o.faceNormals.push_back(len > 0 ? Vector3{n.x / len, n.y / len, n.z / len} : Vector3{0, 0, 1});
        }
        o.faceNormalCount = static_cast<std::int32_t>(o.faceNormals.size());
        // File normals are used only when every mesh has them. They follow the face normals in one
        // index space, so with 10 polygons, vertex 3 points at normal 13.
        if (allNormals && !o.polygons.empty()) {
            for (unsigned index : meshes) {
                const aiMesh& mesh = *scene_->mMeshes[index];
                for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                    o.vertexNormals.push_back({mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z});
            }
            for (std::size_t v = 0; v < o.vertices.size(); ++v)
                o.vertices[v].normalIndex = o.faceNormalCount + static_cast<std::int32_t>(v);
        } else {
            // Without normals of its own a vertex points at the face normal
            // of the first polygon that uses it.
            std::vector<bool> set(o.vertices.size(), false);
            for (const Polygon& p : o.polygons)
                for (std::int32_t v : {p.vertex0, p.vertex1, p.vertex2})
                    if (!set[static_cast<std::size_t>(v)]) {
                        set[static_cast<std::size_t>(v)] = true;
                        o.vertices[static_cast<std::size_t>(v)].normalIndex = p.faceNormal;
                    }
        }
        o.vertexNormalCount = static_cast<std::int32_t>(o.vertexNormals.size());
        o.polygonCount = static_cast<std::int32_t>(o.polygons.size());
        o.vertexCount = static_cast<std::int32_t>(o.vertices.size());
        growExtents(o);
        refreshObjectSize(o);
        // Adds to the import's triangle total shown to the caller.
        out_.triangles += o.polygonCount;
        return o;
    }

    void buildObjects()
    {
        // New names avoid the ship's current object names and the deleted-object name.
        for (const PolygonObject& o : ship_.objects)
            takenObjectNames_.insert(o.name);
        takenObjectNames_.insert(kDeletedName);
        const int first = static_cast<int>(ship_.objects.size());
        // The 1-based number of the object each top node hangs under.
        int topMother = 1;
        // Only set for an empty ship, so the new base is object 1 with mother 0. For a non-empty
        // ship, top nodes hang under its object 1.
        if (newBase_) {
            const std::string stem = std::filesystem::path(path_).stem().string();
            out_.objects.push_back(objectFrom({}, objectName(stem), Matrix4::identity(), 0));
        } else if (ship_.objects.empty()) {
            topMother = 0; // the one top node is the base
        }
        std::vector<int> numberOf(nodes_.size(), 0);
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            const PlannedNode& p = nodes_[i];
            // Parents come before children in nodes_, so numberOf of the parent is always set by
            // now.
            const int mother = p.parent < 0 ? topMother : numberOf[static_cast<std::size_t>(p.parent)];
            const std::string name = objectName(p.node->mName.C_Str());
            // The 1-based number in the final object list. For example, with 5 objects already in
            // the ship, the import's third object is 5 + 2 + 1 = 8.
            numberOf[i] = first + static_cast<int>(out_.objects.size()) + 1;
            out_.objects.push_back(objectFrom(p.groups.front(), name, p.matrix, mother));
            // Meshes past what one object can index go to children of it.
            for (std::size_t g = 1; g < p.groups.size(); ++g)
                out_.objects.push_back(objectFrom(p.groups[g], objectName(name), Matrix4::identity(), numberOf[i]));
        }
    }

    std::string path_;
    const ShipModel& ship_;
    NameTaken textureFileTaken_;
    Assimp::Importer importer_;
    const aiScene* scene_ = nullptr;
    ModelImport out_;

    // In pre-order, so every node comes after its parent.
    std::vector<PlannedNode> nodes_;
    // Includes the extra groups and any new base object.
    std::int64_t objectCount_ = 0;
    int topObjects_ = 0;
    bool newBase_ = false;
    std::vector<unsigned> usedMaterials_;            // file material indices in order of first use
    std::map<unsigned, int> materialOf_;             // file material -> position in usedMaterials_
    std::vector<std::string> plannedTextures_;       // texture keys in order of first use
    std::map<std::string, int> plannedTextureOf_;
    std::vector<int> textureEntryOf_;                // per planned texture: the ship's entry, -1 unread
    int noTextureEntry_ = -1;
    std::set<std::string> takenObjectNames_;
};

} // namespace

// Every byte other than ASCII letters, digits, '_' and '-' becomes '_'. A name with no letter or
// digit takes the fallback, and the result is cut to kImportNameLength. For example, "Hull
// Plate.001" gives "Hull_Plate_001", and if that is taken, "Hull_Plate_001_2". The suffix replaces
// the tail, so the length never grows past the limit.
std::string fitImportName(std::string_view wanted, std::string_view fallback, const NameTaken& taken)
{
    std::string base;
    bool meaningful = false;
    for (char c : wanted) {
        const auto u = static_cast<unsigned char>(c);
        // A multi-byte UTF-8 character becomes one '_' per byte.
        const bool kept = u < 128 && (std::isalnum(u) || c == '_' || c == '-');
        base += kept ? c : '_';
        meaningful = meaningful || (u < 128 && std::isalnum(u));
    }
    if (!meaningful)
        base = std::string(fallback);
    if (base.size() > kImportNameLength)
        base.resize(kImportNameLength);
    // A null predicate accepts the name as it is.
    if (!taken || !taken(base))
        return base;
    for (int n = 2;; ++n) {
        std::string suffix = "_";
        suffix += std::to_string(n);
        const std::string candidate = base.substr(0, kImportNameLength - suffix.size()) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

ModelImport readModelFile(const std::string& path, const ShipModel& ship, const NameTaken& textureFileTaken)
{
    ModelReader reader(path, ship, textureFileTaken);
    return reader.run();
}

// The folder is joined by plain concatenation, so it must end with a separator. Entries without a
// picture, such as the no-texture entry, are not written.
std::vector<std::string> writeModelTextures(const std::string& folder, const ModelImport& import)
{
    std::vector<std::string> written;
    try {
        for (const ModelTexture& t : import.textures) {
            if (!t.hasPicture)
                continue;
            const std::string path = folder + t.name + ".lif";
            writeLifFile(path, t.image);
            written.push_back(path);
        }
    } catch (...) {
        for (const std::string& path : written) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
        throw;
    }
    return written;
}

void appendModelImport(ShipModel& ship, ModelImport& import)
{
    // Appended in import order, so each texture lands at the index its materials were given when
    // the file was read.
    for (ModelTexture& t : import.textures) {
        TextureEntry entry;
        entry.name = t.name;
        // Only the size is stored in the entry; the picture itself reaches disk through
        // writeModelTextures.
        if (t.hasPicture) {
            entry.width = t.image.width;
            entry.height = t.image.height;
        }
        ship.textures.push_back(std::move(entry));
    }
    for (const ObjectMaterial& m : import.materials)
        ship.materials.push_back(m);
    ship.materialCount = static_cast<std::int16_t>(ship.materials.size());
    // The imported materials are counted as public, on top of the ship's current public count.
    ship.publicMaterialCount = static_cast<std::int16_t>(ship.publicMaterialCount + import.materials.size());
    for (PolygonObject& o : import.objects)
        ship.objects.push_back(std::move(o));
    import.objects.clear();
    ship.objectCount = static_cast<std::int16_t>(ship.objects.size());
}

} // namespace skelvar
