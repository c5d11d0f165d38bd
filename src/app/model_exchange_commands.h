#pragma once
#include <string>
#include <vector>

#include "exchange/gltf_export.h"

namespace skelvar {

class Workspace;

inline constexpr const char* kModelImportTitle = "Import a 3D model";
inline constexpr const char* kModelFileFilter =
    "3D models (*.gltf;*.glb;*.fbx;*.dae;*.3ds;*.stl;*.ply;*.obj)|*.gltf;*.glb;*.fbx;*.dae;*.3ds;*.stl;*.ply;*.obj|"
    "All Files (*.*)|*.*";
inline constexpr const char* kGltfExportTitle = "Export glTF";
inline constexpr const char* kGltfFileFilter = "glTF binary files (*.glb)|*.glb";
inline constexpr const char* kExportNeedsShipMessage = "Open a ship first: there is nothing to export.";

// What a model import did, for callers that report it.
struct ModelImportReport {
    std::vector<int> objects;              // the new object indices
    std::vector<std::string> textureFiles; // texture files written beside the ship
    std::vector<std::string> warnings;     // what the file held that could not come in
};

// "3D model (glTF, FBX, Collada, 3DS, STL, PLY)...": asks for the file
// (start folder: the ship's folder), then importModelIntoWorkspace. False
// when cancelled or refused.
bool chooseAndImportModel(Workspace& ws);

// Brings the nodes of a 3D file into the open ship as objects under its base
// object, with their materials, and writes their pictures beside the ship as
// texture files (which the texture list then shows). One undo step; the
// texture files stay on disk when it is undone. A file that cannot be read,
// or that would give the ship more objects, materials or textures than its
// files hold, shows one message and changes nothing. Returns the number of
// objects added, -1 when nothing was imported.
int importModelIntoWorkspace(Workspace& ws, const std::string& path, ModelImportReport* report = nullptr);

// What the glTF export reads of the open ship: its documents and the
// textures as the load composed them.
GltfExportSource gltfExportSourceOf(const Workspace& ws);

// "Export glTF...": asks for the file to write (proposed: the ship's name
// with ".glb", beside it), then exportGltfFile. False when cancelled or
// failed.
bool chooseAndExportGltf(Workspace& ws);

// Writes the open ship as a binary glTF file; a failure shows one message
// and leaves an existing file whole.
bool exportGltfFile(Workspace& ws, const std::string& path);

} // namespace skelvar
