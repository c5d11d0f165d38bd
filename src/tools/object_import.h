#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/keyed_tree.h"
#include "geometry/geometry_records.h"
#include "geometry/math_types.h"
#include "geometry/model.h"

namespace skelvar {

// One object record of another geometry file, as the import window lists it.
struct ImportRecord : ObjectRecordLists {
    std::int32_t mother = 0;             // 1-based object number, 0 for none
    std::int32_t daughterOffset = 0, sisterOffset = 0;
    Matrix4 fileMatrix;                  // the 16 values in file order
    std::int64_t matrixOffset = 0;       // where they lie
    std::string name;
};

// Another geometry file opened for an import: its header, its object
// records, and its bytes (the import reads the objects' lists from them).
// records holds every record the header's object count names (none for a
// negative count).
struct ImportSource : GeometryHeader {
    std::string path;
    Bytes data;
    bool isRiftfall = false;
    std::vector<ImportRecord> records;
};

// Reads the header and every object record of the file at path. The
// variant is FS:R for version 1280, FS for 1026, and previousIsRiftfall for
// any other version. Throws FormatError when the records do not lie inside
// the file, a name cannot be read, or a mother link names no record.
ImportSource readImportSource(const std::string& path, bool previousIsRiftfall);
ImportSource readImportSourceBytes(Bytes data, const std::string& path, bool previousIsRiftfall);

// The import window's tree: node "o" + i with the record's name as text;
// records with a mother hang under the node of their mother, in the order
// the window's moves leave them; every node expanded, none ticked.
KeyedTree buildImportTree(const ImportSource& source);

// Record indices of the ticked nodes, in the tree's collection order.
std::vector<int> tickedImportRecords(const KeyedTree& tree);

// A texture entry the import added, with the texture file that belongs to
// it: the other file's folder + N + ".lif", to be copied beside the current
// ship as the entry's name + ".lif".
struct ImportedTexture {
    int entryIndex = 0;
    std::string name;           // prefixed name of the new entry
    std::string sourceLifPath;  // empty when N cannot name a file safely
    std::string targetLifPath;
    bool sourceExists = false;
};

struct ImportResult {
    std::vector<int> objectIndices;   // the new objects, in import order
    std::vector<int> materialIndices; // the new materials
    std::vector<ImportedTexture> newTextures;
    std::vector<std::string> infoLines;
    std::vector<std::string> programLogLines;
    std::vector<std::string> warnings;
};

// Appends the given records of source to model as children of the base
// object (mother 1), each with copies of the materials its polygons use
// (renumbered to the copies) and texture entries named after the other
// file ("ship2" + "hull01" for a texture "hull01" of ship2.peo; a material
// without a texture keeps the no-texture entry). An imported material's
// filePosition is 0: its record is not in the current file. The model is
// changed only when every record and material was read: a FormatError
// (damaged lists, a polygon whose vertex index lies outside its object, a
// material record outside the file) or a model that would exceed 32767
// objects, materials or textures leaves it as it was; so does a number that
// is not finite in a record's matrix or lists. Texture files are not
// copied here: newTextures names them.
ImportResult importRecords(ShipModel& model, const ImportSource& source, const std::vector<int>& recordIndices,
                           const std::string& currentGeometryPath);

} // namespace skelvar
