/*
 * Provides the info printer for OBJ files and the "peo" command with its inspect and
 * repair-materials subcommands for geometry files. The OBJ printer lists each group's counts and
 * size. peo inspect reads the whole file into memory once. It inspects the header and object
 * records from those bytes and, with --object, also takes one record's normal rows from the same
 * buffer. It prints text, or JSON built by inspectionJson and nonFiniteJson. repair-materials
 * first inspects the file, so its message can quote the header's old counts, and then calls
 * repairMaterialCounts, whose result tells whether anything was written.
 */
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/byte_io.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "cli/commands.h"
#include "tools/geometry_inspection.h"
#include "tools/obj_reader.h"

namespace skelvar::cli {

namespace {

// The three components each go through formatSingle, separated by single spaces, e.g. "1 0 -2.5"
// for the vector (1, 0, -2.5).
std::string spacedVectorText(const Vector3& v)
{
    return formatSingle(v.x) + " " + formatSingle(v.y) + " " + formatSingle(v.z);
}

int printObjInfo(const std::string& path, bool json)
{
    const ObjImport obj = readObjFile(path, 0);
    if (json) {
        nlohmann::json out;
        out["file"] = path;
        out["objects"] = nlohmann::json::array();
        for (const PolygonObject& o : obj.objects)
            out["objects"].push_back({{"name", o.name},
                                      {"vertexCount", o.vertexCount},
                                      {"polygonCount", o.polygonCount},
                                      {"faceNormalCount", o.faceNormalCount},
                                      {"vertexNormalCount", o.vertexNormalCount},
                                      {"minExtent", vectorJson(o.minExtent)},
                                      {"maxExtent", vectorJson(o.maxExtent)},
                                      {"size", vectorJson(o.size)}});
        printJson(out);
        return kExitOk;
    }
    // The text form counts groups and labels each object's polygon count as triangles.
    std::cout << path << ": OBJ file, " << obj.objects.size() << " groups\n";
    for (std::size_t i = 0; i < obj.objects.size(); ++i) {
        const PolygonObject& o = obj.objects[i];
        std::cout << padLeft(std::to_string(i), 4) << "  \"" << o.name << "\"  " << o.vertexCount << " vertices, "
                  << o.polygonCount << " triangles, " << o.vertexNormalCount << " vertex normals, size "
                  << spacedVectorText(o.size) << "\n";
    }
    return kExitOk;
}

// Ties the ".obj" extension to printObjInfo for the info command.
const InfoRegistration objInfoRegistration{{".obj"}, printObjInfo};

// Per kind, how many entries hold a number that is not finite, and where
// the first lies; null for a record without any.
nlohmann::json nonFiniteJson(const RecordNumbers& numbers)
{
    // A record without any non-finite number gives JSON null, so its "nonFiniteNumbers" key is
    // null rather than an object of zero counts.
    if (!numbers.found.any())
        return nullptr;
    const auto& n = numbers.found.entries;
    // The per-kind counts are indexed by the NumberKind value cast to an index, so each key below
    // reads the count for exactly one kind.
    const auto at = [&](NumberKind k) { return n[static_cast<std::size_t>(k)]; };
    return {{"localMatrixElements", at(NumberKind::LocalMatrix)},
            {"vertexPositions", at(NumberKind::VertexPosition)},
            {"faceNormals", at(NumberKind::FaceNormal)},
            {"vertexNormals", at(NumberKind::VertexNormal)},
            {"polygonTextureCoordinates", at(NumberKind::TextureCoordinate)},
            {"first", numbers.found.firstText()},
            {"firstOffset", numbers.firstOffset}};
}

// Copies the inspection field by field into JSON. The optional computed material count becomes
// null when there is none, and a record whose name cannot be read gets a null name instead of
// text.
nlohmann::json inspectionJson(const GeometryInspection& in)
{
    nlohmann::json out;
    out["file"] = in.path;
    out["version"] = in.version;
    out["objectCount"] = in.objectCount;
    out["publicMaterialCount"] = in.publicMaterialCount;
    out["localMaterialCount"] = in.localMaterialCount;
    out["materialCount"] = in.materialCount;
    out["materialListOffset"] = in.materialListOffset;
    out["materialRecordsFit"] = in.materialRecordsFit;
    out["computedMaterialCount"] =
        in.computedMaterialCount ? nlohmann::json(*in.computedMaterialCount) : nlohmann::json(nullptr);
    out["materialsNeedRepair"] = in.materialsNeedRepair;
    out["materialsRepairable"] = in.materialsRepairable;
    out["firstRecordPosition"] = in.firstRecordPosition;
    out["recordsTruncated"] = in.recordsTruncated;
    out["records"] = nlohmann::json::array();
    for (const InspectedObjectRecord& r : in.records)
        out["records"].push_back({{"number", r.number},
                                  {"position", r.position},
                                  {"name", r.nameReadable ? nlohmann::json(r.name) : nlohmann::json(nullptr)},
                                  {"nameOffset", r.nameOffset},
                                  {"flags", r.flags},
                                  {"nVertices", r.nVertices},
                                  {"nFaceNormals", r.nFaceNormals},
                                  {"nVertNormals", r.nVertNormals},
                                  {"nPolygons", r.nPolygons},
                                  {"vertexOffset", r.vertexOffset},
                                  {"vertexNormalOffset", r.vertexNormalOffset},
                                  {"normalOffset", r.normalOffset},
                                  {"polygonOffset", r.polygonOffset},
                                  {"nonFiniteNumbers", nonFiniteJson(r.nonFinite)}});
    return out;
}

// Prints, in order: the header line, the computed material label, the repair hint, the
// material-fit warning, one line per record, the truncation note, and the lines about non-finite
// numbers.
void printInspectionText(const GeometryInspection& in)
{
    std::cout << in.path << ": geometry file, Version: " << in.version << ", Objects: " << in.objectCount
              << ", Mats: " << in.materialCount << " (" << in.publicMaterialCount << " public + "
              << in.localMaterialCount << " local, list at " << in.materialListOffset << ")\n";
    std::cout << computedMaterialsLabel(in);
    // The hint appears only when the header disagrees; materialsRepairable chooses between
    // pointing to repair-materials and saying the count cannot be written.
    if (in.materialsNeedRepair)
        std::cout << (in.materialsRepairable ? "  (the header disagrees: run 'peo repair-materials')"
                                             : "  (the header disagrees, but this count cannot be written)");
    std::cout << "\n";
    if (!in.materialRecordsFit)
        std::cout << "The header's material records do not fit in the file\n";
    std::cout << "Object Information @ " << in.firstRecordPosition << "\n";
    for (const InspectedObjectRecord& r : in.records) {
        std::cout << padLeft(std::to_string(r.number), 4) << " @ " << r.position << "  "
                  << (r.nameReadable ? "\"" + r.name + "\"" : "(name outside the file)") << "  Vertex Offset: "
                  << r.vertexOffset << "  Polygon Offset: " << r.polygonOffset << "  Vert Normal offset: "
                  << r.vertexNormalOffset << "  Face Normal offset: " << r.normalOffset << "  String Offset: "
                  << r.nameOffset << "  Face Normals: " << r.nFaceNormals << "  Vertex Normals: " << r.nVertNormals
                  << "\n";
    }
    // records holds only the records that fit in the file, so it can be shorter than objectCount;
    // e.g. a header claiming 10 objects with room for 7 prints "only 7".
    if (in.recordsTruncated)
        std::cout << "The header claims " << in.objectCount << " objects; only " << in.records.size()
                  << " records fit in the file\n";
    for (const std::string& line : nonFiniteNumberLines(in))
        std::cout << line << "\n";
}

int inspectPeo(const std::string& path, bool json, std::optional<int> object)
{
    // The same bytes are used for the inspection and for the normal rows, so the file is read
    // once.
    const Bytes data = readWholeFile(path);
    const GeometryInspection in = inspectGeometryBytes(data, path);
    std::vector<NormalRow> rows;
    if (object) {
        // Record numbers count from 1. With 3 records, 1 to 3 are accepted, while 0 or 4 throw a
        // FormatError placed just after the header. When there are no records, every number fails.
        if (*object < 1 || static_cast<std::size_t>(*object) > in.records.size())
            throw FormatError(path, kInspectionHeaderSize,
                              "an object record number from 1 to " + std::to_string(in.records.size()) +
                                  ", asked for " + std::to_string(*object));
        // Converts the 1-based record number to the 0-based index that objectNormalRows takes.
        rows = objectNormalRows(data, path, *object - 1);
    }
    if (json) {
        nlohmann::json out = inspectionJson(in);
        if (object) {
            out["normals"] = nlohmann::json::array();
            for (const NormalRow& r : rows)
                out["normals"].push_back({{"index", r.index},
                                          {"first", vectorJson(r.first)},
                                          {"second", r.hasSecond ? vectorJson(r.second) : nlohmann::json(nullptr)}});
        }
        printJson(out);
        return kExitOk;
    }
    printInspectionText(in);
    if (object) {
        std::cout << "Normals of record " << *object << ": " << rows.size() << " rows\n";
        for (const NormalRow& r : rows)
            std::cout << padLeft(std::to_string(r.index), 6) << "  " << spacedVectorText(r.first) << "  |  "
                      << (r.hasSecond ? spacedVectorText(r.second) : std::string("(past the end of the file)")) << "\n";
    }
    return kExitOk;
}

// Inspects first so the message can quote the header's old counts. When repairMaterialCounts
// returns false, the file is left as it was and the header's total is reported.
int repairPeo(const std::string& path)
{
    const GeometryInspection before = inspectGeometryFile(path);
    if (!repairMaterialCounts(path)) {
        std::cout << "The material counts of " << path << " already match the file (" << before.materialCount
                  << "); nothing written\n";
        return kExitOk;
    }
    // After a repair, the message gives the computed count as public materials and 0 local, next
    // to what the header said.
    std::cout << "Repaired " << path << ": " << *before.computedMaterialCount
              << " public and 0 local materials (the header said " << before.publicMaterialCount << " public + "
              << before.localMaterialCount << " local)\n";
    return kExitOk;
}

int peoCommand(const std::vector<std::string>& args)
{
    CLI::App app{"Geometry files (.peo/.geo) on disk: inspect the header and the object records, repair the "
                 "header's material counts",
                 "skelvar-cli peo"};
    // Exactly one subcommand must be given, so the command is either an inspection or a repair.
    app.require_subcommand(1);
    CLI::App* inspect = app.add_subcommand(
        "inspect", "Show the header counts, the material count the file's layout gives, and the object records");
    std::string inspectPath;
    bool json = false;
    // The value 0 is only a placeholder. Whether --object was given is decided by count below, so
    // "--object 0" still reaches the range check and fails there.
    int object = 0;
    takesFiles(inspect->add_option("FILE", inspectPath, "The geometry file")->required(), {".peo", ".geo"});
    inspect->add_flag("--json", json, "Print JSON");
    inspect->add_option("--object", object, "Also list the normal rows of this object record (from 1)");
    CLI::App* repair = app.add_subcommand(
        "repair-materials", "Write the material count that the file's layout gives into the header (public "
                            "materials; local materials 0), when the header disagrees");
    std::string repairPath;
    // The help text promises the file is replaced in one step.
    takesFiles(repair->add_option("FILE", repairPath, "The geometry file, replaced in one step")->required(), {".peo", ".geo"});
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    // Because exactly one subcommand is required, reaching the last return means repair-materials
    // was the one parsed.
    if (inspect->parsed()) {
        // Turns the option into an optional: empty when --object was absent, so inspectPeo skips
        // the normal rows.
        const std::optional<int> wanted = inspect->count("--object") > 0 ? std::optional<int>(object) : std::nullopt;
        return guarded([&] { return inspectPeo(inspectPath, json, wanted); });
    }
    return guarded([&] { return repairPeo(repairPath); });
}

// Ties the name "peo" and its summary to peoCommand.
const Registration peoRegistration{"peo", "Inspect a geometry file on disk and repair its header's material counts",
                                   peoCommand};

} // namespace

} // namespace skelvar::cli
