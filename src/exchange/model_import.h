#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/model.h"
#include "lif/lif_image.h"

namespace skelvar {

// What a ship's files hold at most: object, material and texture counts are
// 16-bit, and so are a polygon's vertex indices (0 .. 32767).
inline constexpr std::int64_t kMaxShipItems = 32767;
inline constexpr std::int64_t kMaxObjectVertices = 32768;
// The longest name an imported object or texture gets. Names from other
// tools become letters, digits, "_" and "-" only, so they stay single words
// in the ship definition's lines and safe as texture file names.
inline constexpr std::size_t kImportNameLength = 31;

// Whether a name is already in use.
using NameTaken = std::function<bool(const std::string&)>;

// A name from another tool as the ship takes it: every character other than
// a letter, digit, "_" or "-" becomes "_", the name is cut to
// kImportNameLength, an empty one becomes `fallback`, and a name that is
// taken gets "_2", "_3", ... (the name shortened to keep the length).
std::string fitImportName(std::string_view wanted, std::string_view fallback, const NameTaken& taken);

// A texture entry the import adds. Every one but the no-texture entry comes
// with its texture file, to be written beside the ship as name + ".lif".
struct ModelTexture {
    std::string name;
    bool hasPicture = false;
    LifImage image;
};

// One 3D file read for a ship, ready to be appended to it.
struct ModelImport {
    std::string path;
    // Appended at the ship's object count, parents before children. `mother`
    // is set (1-based, the base object for the file's top nodes); daughter
    // and sister are left to the hierarchy. For an empty ship the first
    // object is the new base object (mother 0).
    std::vector<PolygonObject> objects;
    std::vector<ObjectMaterial> materials; // appended at the material count
    std::vector<ModelTexture> textures;    // appended after the ship's entries
    std::vector<std::string> warnings;     // what was left out, for the user
    std::int64_t triangles = 0;
};

// Reads a 3D file through Assimp (glTF, FBX, Collada, 3DS, STL, PLY, OBJ and
// the other formats Assimp knows) as new objects of `ship`.
//
// Every node that holds triangles, or has a descendant that does, becomes an
// object with its name and local matrix; the file's root node, when it holds
// no mesh itself, is not one: its matrix (where Assimp puts a file's axis and
// unit conversion) is folded into the matrices of its children. The top
// objects hang under the ship's base object; in an empty ship the one top
// object becomes the base, or a base named after the file holds several.
// Meshes are triangulated; a node's meshes become one object, split into
// child objects where they hold more vertices than an object can index.
// Materials become ship materials (diffuse, ambient, specular, two-sided,
// opacity as kAlpha); each diffuse picture (embedded, or a file beside the
// 3D file) becomes a texture. A picture that cannot be found or read leaves
// its material without texture and adds a warning.
//
// Throws FileError, before any picture is unpacked, when the file cannot be
// read or when the ship would hold more objects, materials or textures than
// its files can count. `textureFileTaken` tells texture names whose file
// already lies beside the ship; they are not used.
ModelImport readModelFile(const std::string& path, const ShipModel& ship, const NameTaken& textureFileTaken = {});

// Writes the import's pictures as texture files (name + ".lif") into
// folder, which ends with a separator or is empty. All or nothing: when one
// cannot be written, those written are removed again and the SaveError goes
// on up. Returns the paths written.
std::vector<std::string> writeModelTextures(const std::string& folder, const ModelImport& import);

// Appends what readModelFile planned for this ship (nothing else may have
// changed it since) and brings the counts up to date.
void appendModelImport(ShipModel& ship, ModelImport& import);

} // namespace skelvar
