/*
 * Copies chosen objects from another ship's geometry file into the current model, together with
 * the material records their polygons use. readImportSourceBytes reads the other file's header and
 * object records into an ImportSource that keeps the file's bytes, buildImportTree turns those
 * records into a tree keyed "o<record>" that follows their mother links, and tickedImportRecords
 * turns the ticked nodes back into record numbers. importRecords then reads each chosen record's
 * lists and materials from the kept bytes, checks the model's counts against the limit, and only
 * then appends materials, texture entries and objects. Each object gets its own copy of every
 * material it uses, even when another imported object uses the same source material.
 */
#include "tools/object_import.h"

#include <limits>

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/text.h"
#include "geometry/geometry_reader.h"
#include "geometry/matrix_math.h"

namespace skelvar {

namespace {

// The largest count a 16-bit signed field can hold (32767); the model stores its object, material
// and texture counts in such fields.
constexpr int kMaxCount = std::numeric_limits<std::int16_t>::max();

// The object of one record with its lists, read as the geometry reader reads
// them (the vertex normals follow the face normals in the normal list).
PolygonObject readRecordObject(const ImportSource& source, int index)
{
    // The index is range-checked by importRecords before this is called.
    const ImportRecord& rec = source.records[static_cast<std::size_t>(index)];
    // A fresh reader over the whole of the other file; each list is found by the offsets in the
    // record, not by reading on from a previous position.
    ByteReader r(source.data, source.path);
    PolygonObject o;
    o.name = rec.name;
    o.flags = rec.flags;
    o.vertexCount = rec.nVertices;
    o.polygonCount = rec.nPolygons;
    o.faceNormalCount = rec.nFaceNormals;
    o.vertexNormalCount = rec.nVertNormals;

    readVertexList(r, rec, o);
    readNormalList(r, rec.normalOffset, rec.nFaceNormals, "the face normal list", o.faceNormals);
    readNormalList(r, vertexNormalListOffset(rec), rec.nVertNormals, "the vertex normal list", o.vertexNormals);
    // The import copies the material record each polygon names, so the
    // index must name one.
    readPolygonList(r, rec, o, [&r](std::size_t, const Polygon& p, std::int64_t at) {
        if (p.material < 0)
            r.fail(at + 10, "a material index that is not negative, found " + std::to_string(p.material));
    });

    // Only after the matrix is in place can it be checked along with the lists below, at offsets
    // counted from rec.matrixOffset.
    o.localMatrix = transposeMatrix(rec.fileMatrix);
    // The other file may hold infinities or NaN (its format allows them);
    // brought into this ship they would spoil its size, views and exports.
    const RecordNumbers numbers = nonFiniteNumbersOf(o, rec, rec.matrixOffset);
    if (numbers.found.any())
        r.fail(numbers.firstOffset, finiteNumbersExpected(o.name, numbers.found));
    // The source's animation, sharing and mother links are not carried over: every imported object
    // hangs under mother 1.
    o.animationIndex = -1;
    o.sharedWith = -1;
    o.mother = 1;
    return o;
}

// A material record of the other file with its texture name.
struct SourceMaterial {
    ObjectMaterial material;
    std::string textureName;
};

SourceMaterial readSourceMaterial(const ImportSource& source, int m)
{
    // The public list is used whenever the other file has any public materials; with a public
    // count of 0 the local list is read instead.
    const bool usePublic = source.publicMaterialCount > 0;
    const std::int64_t listOffset = usePublic ? source.publicMaterialOffset : source.localMaterialOffset;
    ByteReader r(source.data, source.path);
    // Records are fixed-size and indexed from 0, so material 3 starts three records past the
    // list's offset.
    const std::int64_t at = listOffset + std::int64_t{m} * kMaterialRecordSize;
    r.requireRecords(at, 1, kMaterialRecordSize, "the material record a polygon uses");
    r.seek(at);
    SourceMaterial out;
    // Read only to move past it; the name a material shows is the texture name read below.
    r.i32("a material's name offset");
    std::uint8_t c[3][4];
    r.bytes(c[0], 4, "a material's ambient colour");
    r.bytes(c[1], 4, "a material's diffuse colour");
    r.bytes(c[2], 4, "a material's specular colour");
    out.material.ambient = colourFromFileBytes(c[0][0], c[0][1], c[0][2], c[0][3]);
    out.material.diffuse = colourFromFileBytes(c[1][0], c[1][1], c[1][2], c[1][3]);
    out.material.specular = colourFromFileBytes(c[2][0], c[2][1], c[2][2], c[2][3]);
    out.material.kAlpha = r.f32("a material's kAlpha");
    const std::int32_t nameOffset = r.i32("a material's texture name offset");
    out.material.setFlagsWord(r.u16("a material's flags"));
    out.material.fullAmbient = r.i16("a material's full ambient value");
    // The record belongs to the other file: there is no place in the current
    // file that an in-place material edit could patch.
    out.material.filePosition = 0;
    out.textureName = r.cStringAt(nameOffset, "a texture name");
    return out;
}

struct PlannedObject {
    int record = 0;
    PolygonObject object;
    std::vector<std::int32_t> materials; // distinct source indices, in order of first use
};

} // namespace

ImportSource readImportSourceBytes(Bytes data, const std::string& path, bool previousIsRiftfall)
{
    ImportSource s;
    s.path = path;
    s.data = std::move(data);
    ByteReader r(s.data, path);
    static_cast<GeometryHeader&>(s) = readGeometryHeader(r);
    // A version that is neither kVersionFSR nor kVersionFS keeps the kind the caller passes in, so
    // a file of unknown version is read like the previous one.
    s.isRiftfall = s.version == kVersionFSR ? true : s.version == kVersionFS ? false : previousIsRiftfall;
    if (s.objectCount > kMaxCount)
        r.fail(40, "a number of objects between 0 and 32767, found " + std::to_string(s.objectCount));
    // A negative count in the header is read as no records at all.
    const std::int32_t count = s.objectCount > 0 ? s.objectCount : 0;
    r.requireRecords(kGeometryHeaderSize, count, objectRecordSize(s.isRiftfall), "the object records");
    s.records.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        ImportRecord& rec = s.records[static_cast<std::size_t>(i)];
        const ObjectRecord file = readObjectRecord(r, s.isRiftfall);
        static_cast<ObjectRecordLists&>(rec) = file;
        rec.mother = linkNumberFromOffset(file.mother, s.isRiftfall);
        // A link is a 1-based record number, with 0 meaning none; a value of count names the last
        // record.
        if (rec.mother < 0 || rec.mother > count)
            r.fail(file.linkFieldOffset, "a mother link to one of the " + std::to_string(count) +
                                             " object records, found offset " + std::to_string(file.mother));
        rec.daughterOffset = file.daughter;
        rec.sisterOffset = file.sister;
        rec.fileMatrix = file.fileMatrix;
        rec.matrixOffset = file.matrixOffset();
        rec.name = r.cStringAt(rec.nameOffset, "an object name");
    }
    return s;
}

ImportSource readImportSource(const std::string& path, bool previousIsRiftfall)
{
    return readImportSourceBytes(readWholeFile(path), path, previousIsRiftfall);
}

KeyedTree buildImportTree(const ImportSource& source)
{
    KeyedTree tree;
    for (std::size_t i = 0; i < source.records.size(); ++i) {
        const ImportRecord& rec = source.records[i];
        // While record 0 is being added, "o0" is not yet in the tree, so record 0 always becomes a
        // root; later linked records go under it for now and are put under their real mother by
        // the loop below.
        const KeyedTree::Position base = tree.find("o0");
        if (rec.mother != 0 && base != KeyedTree::kNone)
            tree.addChild(base, "o" + std::to_string(i), rec.name);
        else
            tree.addRoot("o" + std::to_string(i), rec.name);
    }
    // Nodes are numbered from 1 in the order added, so the node at position
    // `mother` is that record's node. A move into a node's own subtree is
    // refused by the tree, so a looping file cannot hide nodes.
    for (std::size_t i = source.records.size(); i-- > 0;) {
        const std::int32_t mother = source.records[i].mother;
        if (mother > 0)
            tree.move(static_cast<KeyedTree::Position>(i + 1), static_cast<KeyedTree::Position>(mother));
    }
    for (KeyedTree::Position p : tree.collectionOrder())
        tree.setExpanded(p, true);
    return tree;
}

std::vector<int> tickedImportRecords(const KeyedTree& tree)
{
    std::vector<int> records;
    for (KeyedTree::Position p : tree.collectionOrder()) {
        if (!tree.tick(p))
            continue;
        const std::string& key = tree.key(p);
        // Only keys of the form "o<number>" come from buildImportTree; any other ticked node is
        // passed over.
        if (key.size() > 1 && key[0] == 'o')
            records.push_back(std::stoi(key.substr(1)));
    }
    return records;
}

ImportResult importRecords(ShipModel& model, const ImportSource& source, const std::vector<int>& recordIndices,
                           const std::string& currentGeometryPath)
{
    ImportResult result;

    // Read everything first, so a damaged list leaves the model untouched.
    std::vector<PlannedObject> planned;
    // Counts each object's distinct materials separately, because each object gets its own copies.
    std::size_t materialCopies = 0;
    for (int index : recordIndices) {
        if (index < 0 || static_cast<std::size_t>(index) >= source.records.size())
            throw FormatError(source.path, kGeometryHeaderSize,
                              "an object record number below " + std::to_string(source.records.size()) + ", asked for " +
                                  std::to_string(index));
        PlannedObject p;
        p.record = index;
        p.object = readRecordObject(source, index);
        // A linear search of the materials already seen; the list stays in order of first use,
        // which fixes the order of the copies and of the new material indices.
        for (const Polygon& poly : p.object.polygons) {
            bool seen = false;
            for (std::int32_t m : p.materials)
                seen = seen || m == poly.material;
            if (!seen)
                p.materials.push_back(poly.material);
        }
        materialCopies += p.materials.size();
        planned.push_back(std::move(p));
    }
    // The three limits are checked before anything is added, so a refusal leaves the model as it
    // was.
    if (model.objects.size() + planned.size() > static_cast<std::size_t>(kMaxCount))
        throw FormatError(source.path, 0, "objects that fit a ship of at most 32767 objects");
    if (model.materials.size() + materialCopies > static_cast<std::size_t>(kMaxCount))
        throw FormatError(source.path, 0, "materials that fit a ship of at most 32767 materials");
    std::vector<std::vector<SourceMaterial>> sourceMaterials;
    std::size_t newTextureNames = 0;
    {
        // One name per material copy, counted even when the texture is already in the model, so
        // the check below may refuse an import that would have fit; two objects of three materials
        // each count 6.
        std::vector<std::string> names;
        for (const PlannedObject& p : planned) {
            sourceMaterials.emplace_back();
            for (std::int32_t m : p.materials) {
                sourceMaterials.back().push_back(readSourceMaterial(source, m));
                names.push_back(sourceMaterials.back().back().textureName);
            }
        }
        newTextureNames = names.size();
    }
    if (model.textures.size() + newTextureNames > static_cast<std::size_t>(kMaxCount))
        throw FormatError(source.path, 0, "textures that fit a ship of at most 32767 texture names");

    // For "other.geo", otherBase is "other"; it is put before each texture name, so textures from
    // the other file do not take the entry of a texture of the same name in this ship.
    const std::string otherFolder = folderOf(source.path);
    std::string otherBase = fileNameOf(source.path);
    if (const auto dot = otherBase.find_last_of('.'); dot != std::string::npos)
        otherBase.erase(dot);
    const std::string currentFolder = folderOf(currentGeometryPath);

    for (std::size_t k = 0; k < planned.size(); ++k) {
        PlannedObject& p = planned[k];
        PolygonObject& o = p.object;
        for (std::int32_t m : p.materials)
            result.infoLines.push_back("Added material: " + std::to_string(m));
        result.programLogLines.push_back("^^ " + std::to_string(p.materials.size()));

        // Matching runs against this copy so that a polygon already given a new index is not
        // caught again: if source material 5 becomes 7, a later pass for source material 7 must
        // not move it.
        const std::vector<Polygon> original = o.polygons;
        for (std::size_t j = 0; j < p.materials.size(); ++j) {
            const std::int32_t m = p.materials[j];
            const SourceMaterial& src = sourceMaterials[k][j];
            result.infoLines.push_back("Getting material: " + std::to_string(m));
            ObjectMaterial material = src.material;
            // The no-texture name is used unchanged, so such materials share the model's existing
            // entry for it.
            const bool noTexture = src.textureName == kNoTextureName;
            const std::string name = noTexture ? src.textureName : otherBase + src.textureName;
            bool addedEntry = false;
            const int entry = model.findOrAddTexture(name, &addedEntry);
            // Only a texture entry new to the model gets an ImportedTexture; its .lif file paths
            // are set only when both names pass isSafeFileComponent.
            if (addedEntry) {
                ImportedTexture added;
                added.entryIndex = entry;
                added.name = name;
                if (!noTexture && isSafeFileComponent(src.textureName) && isSafeFileComponent(name)) {
                    added.sourceLifPath = otherFolder + src.textureName + ".lif";
                    added.targetLifPath = currentFolder + name + ".lif";
                    added.sourceExists = fileExists(added.sourceLifPath);
                } else if (!noTexture) {
                    result.warnings.push_back("The texture name \"" + src.textureName.substr(0, 60) +
                                              "\" cannot name a file; its texture is not copied");
                }
                result.newTextures.push_back(added);
            }
            material.texture = static_cast<std::int16_t>(entry);
            const int newIndex = static_cast<int>(model.materials.size());
            model.materials.push_back(material);
            result.materialIndices.push_back(newIndex);
            result.infoLines.push_back("- Material: " + std::to_string(newIndex) + " name: " + name +
                                       " textureNo: " + std::to_string(entry));
            result.infoLines.push_back("- Texture: " + name);
            // Each polygon is renumbered once, from its index in the other
            // file to the index of the copy.
            for (std::size_t q = 0; q < original.size(); ++q) {
                if (original[q].material != m)
                    continue;
                result.programLogLines.push_back(std::to_string(q) + ": " + std::to_string(original[q].material) +
                                                 " : " + std::to_string(m));
                o.polygons[q].material = newIndex;
                result.programLogLines.push_back("++ " + std::to_string(q) + ": " + std::to_string(newIndex));
            }
            model.materialCount = static_cast<std::int16_t>(model.materials.size());
            // Each copied material also counts as public, one more per copy.
            model.publicMaterialCount = static_cast<std::int16_t>(model.publicMaterialCount + 1);
        }
        // The index the object takes in model.objects, reported so the caller can find what was
        // added.
        result.objectIndices.push_back(static_cast<int>(model.objects.size()));
        model.objects.push_back(std::move(o));
        model.objectCount = static_cast<std::int16_t>(model.objects.size());
    }
    return result;
}

} // namespace skelvar
