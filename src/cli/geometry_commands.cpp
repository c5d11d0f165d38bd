// "info" and "convert" for geometry files (.peo, .geo).

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "batch/file_conversion.h"
#include "base/number_format.h"
#include "cli/commands.h"
#include "geometry/geometry_reader.h"
#include "geometry/geometry_writer.h"
#include "geometry/matrix_math.h"

namespace skelvar::cli {

namespace {

// A float as the shortest decimal that reads back as the same float, so
// JSON shows 0.1 and not the double nearest to the float 0.1.
double shortestDouble(float v)
{
    // 32 bytes easily hold nine significant digits together with a sign, a decimal point and an
    // exponent.
    char buf[32];
    // Tries 6 to 9 significant digits and stops at the first text that strtof turns back into the
    // same float. For a finite float, nine digits always round-trip. Example: 0.1f gives "0.1" at
    // precision 6, strtof("0.1") equals 0.1f, so the loop stops there.
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v)
            break;
    }
    // Reading the text back as a double keeps the short decimal, so the JSON shows 0.1 rather than
    // 0.100000001490116.
    return std::strtod(buf, nullptr);
}

// Every float that goes into the JSON passes through here, so all of them print in the shortest
// form.
nlohmann::json number(float v)
{
    return shortestDouble(v);
}

nlohmann::json vec(const Vector3& v) { return nlohmann::json::array({number(v.x), number(v.y), number(v.z)}); }

// The four components are written in their stored order, as plain numbers.
nlohmann::json colour(const ColourBytes& c) { return nlohmann::json::array({c[0], c[1], c[2], c[3]}); }

// Any version other than kVersionFSR is labelled FS.
std::string variantText(std::int32_t version)
{
    return version == kVersionFSR ? "FS:R" : "FS";
}

// The reader logs into a local EventLog set to level 0, and that log is discarded on return. Info
// and convert both load through this function with the same options.
ShipModel load(const std::string& path)
{
    EventLog quiet;
    quiet.setLogLevel(0);
    GeometryReadOptions options;
    options.objectSharing = true;
    return readGeometryFile(path, kVersionFS, options, quiet);
}

// A negative or too large index gives an empty name instead of an out-of-range access. Both the
// JSON and the text listing rely on this.
std::string textureName(const ShipModel& model, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= model.textures.size())
        return "";
    return model.textures[static_cast<std::size_t>(index)].name;
}

// Writes the raw model: objects in stored order with their mother, daughter and sister indices,
// each material with both its texture name and its index, and the texture list.
nlohmann::json modelJson(const ShipModel& model)
{
    nlohmann::json j;
    j["formatVersion"] = model.formatVersion;
    j["publicMaterialCount"] = model.publicMaterialCount;
    j["localMaterialCount"] = model.localMaterialCount;

    j["objects"] = nlohmann::json::array();
    for (const PolygonObject& o : model.objects) {
        nlohmann::json jo;
        jo["name"] = o.name;
        jo["flags"] = o.flags;
        jo["localMatrix"] = nlohmann::json::array();
        // The matrix is written as 16 numbers in its stored element order.
        for (int e = 0; e < 16; ++e)
            jo["localMatrix"].push_back(number(o.localMatrix[e]));
        jo["mother"] = o.mother;
        jo["daughter"] = o.daughter;
        jo["sister"] = o.sister;
        jo["sharedWith"] = o.sharedWith;
        jo["vertices"] = nlohmann::json::array();
        for (const Vertex& v : o.vertices)
            jo["vertices"].push_back(nlohmann::json::array({number(v.x), number(v.y), number(v.z), v.normalIndex}));
        jo["polygons"] = nlohmann::json::array();
        for (const Polygon& p : o.polygons) {
            jo["polygons"].push_back({{"vertex0", p.vertex0},
                                      {"vertex1", p.vertex1},
                                      {"vertex2", p.vertex2},
                                      {"material", p.material},
                                      {"faceNormal", p.faceNormal},
                                      {"flags", p.flags},
                                      {"reserved", p.reserved},
                                      {"s0", number(p.s0)},
                                      {"t0", number(p.t0)},
                                      {"s1", number(p.s1)},
                                      {"t1", number(p.t1)},
                                      {"s2", number(p.s2)},
                                      {"t2", number(p.t2)}});
        }
        jo["faceNormals"] = nlohmann::json::array();
        for (const Vector3& n : o.faceNormals)
            jo["faceNormals"].push_back(vec(n));
        jo["vertexNormals"] = nlohmann::json::array();
        for (const Vector3& n : o.vertexNormals)
            jo["vertexNormals"].push_back(vec(n));
        // The stored counts are written as they are, beside the normal arrays.
        jo["faceNormalCount"] = o.faceNormalCount;
        jo["vertexNormalCount"] = o.vertexNormalCount;
        jo["maxExtent"] = vec(o.maxExtent);
        jo["minExtent"] = vec(o.minExtent);
        jo["size"] = vec(o.size);
        j["objects"].push_back(std::move(jo));
    }

    j["materials"] = nlohmann::json::array();
    for (const ObjectMaterial& m : model.materials) {
        j["materials"].push_back({{"ambient", colour(m.ambient)},
                                  {"diffuse", colour(m.diffuse)},
                                  {"specular", colour(m.specular)},
                                  {"kAlpha", number(m.kAlpha)},
                                  {"fullAmbient", m.fullAmbient},
                                  {"smoothing", m.smoothing},
                                  {"flatShaded", m.flatShaded},
                                  {"twoSided", m.twoSided},
                                  {"baseColour", m.baseColour},
                                  {"stripeColour", m.stripeColour},
                                  {"selfIlluminated", m.selfIlluminated},
                                  {"texture", textureName(model, m.texture)},
                                  {"textureIndex", m.texture}});
    }
    j["textures"] = nlohmann::json::array();
    for (const TextureEntry& t : model.textures)
        j["textures"].push_back(t.name);
    return j;
}

// std::to_string prints each component as a number, separated by spaces.
std::string colourText(const ColourBytes& c)
{
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " + std::to_string(c[3]);
}

std::string vecText(const Vector3& v)
{
    return formatSingle(v.x) + " " + formatSingle(v.y) + " " + formatSingle(v.z);
}

// Materials and textures are numbered from 0 in this listing, while objects are numbered from 1.
void printText(const std::string& path, const ShipModel& model)
{
    std::cout << "Geometry file: " << path << "\n"
              << "Variant: " << variantText(model.formatVersion) << " (version " << model.formatVersion << ")\n"
              << "Objects: " << model.objects.size() << "\n"
              << "Materials: " << model.publicMaterialCount << " public, " << model.localMaterialCount << " local\n";

    std::cout << "\nMaterials:\n";
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        const ObjectMaterial& m = model.materials[i];
        std::string flags;
        // Collects the names of the set flags in this fixed order. Example: smoothing and twoSided
        // set gives "smoothing, twoSided". When no flag is set, the line shows "none".
        for (auto [on, name] : {std::pair{m.smoothing, "smoothing"}, std::pair{m.flatShaded, "flatShaded"},
                                std::pair{m.twoSided, "twoSided"}, std::pair{m.baseColour, "baseColour"},
                                std::pair{m.stripeColour, "stripeColour"},
                                std::pair{m.selfIlluminated, "selfIlluminated"}})
            if (on)
                flags += std::string(flags.empty() ? "" : ", ") + name;
        std::cout << "  " << i << ": ambient " << colourText(m.ambient) << ", diffuse " << colourText(m.diffuse)
                  << ", specular " << colourText(m.specular) << "\n"
                  << "     kAlpha " << formatSingle(m.kAlpha) << ", fullAmbient " << m.fullAmbient << ", flags "
                  << (flags.empty() ? "none" : flags) << ", texture " << textureName(model, m.texture) << "\n";
    }

    std::cout << "\nTextures:\n";
    for (std::size_t i = 0; i < model.textures.size(); ++i)
        std::cout << "  " << i << ": " << model.textures[i].name << "\n";

    std::cout << "\nObjects:\n";
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
        const PolygonObject& o = model.objects[i];
        std::cout << "  " << i + 1 << ": " << o.name << "\n"
                  << "     flags " << o.flags << " (" << bitString(o.flags) << ")\n"
                  << "     vertices " << o.vertices.size() << ", polygons " << o.polygons.size() << ", face normals "
                  << o.faceNormalCount << ", vertex normals " << o.vertexNormalCount << "\n"
                  << "     mother " << o.mother << ", daughter " << o.daughter << ", sister " << o.sister;
        // A negative sharedWith means the object has its own data. The 0-based index is shown plus
        // one so it matches the object numbers above; for example, sharedWith 2 prints "object 3".
        if (o.sharedWith >= 0)
            std::cout << ", shares the data of object " << o.sharedWith + 1;
        std::cout << "\n     localMatrix";
        for (int e = 0; e < 16; ++e)
            std::cout << " " << formatSingle(o.localMatrix[e]);
        std::cout << "\n     maxExtent " << vecText(o.maxExtent) << ", minExtent " << vecText(o.minExtent) << ", size "
                  << vecText(o.size) << "\n";
    }
}

// Load failures are not caught here and propagate to the caller.
int geometryInfo(const std::string& path, bool json)
{
    const ShipModel model = load(path);
    if (json)
        printJson(modelJson(model));
    else
        printText(path, model);
    return kExitOk;
}

int geometryConvert(const std::vector<std::string>& args)
{
    CLI::App app{"Reads a geometry file, rebuilds its vertex normals and writes it in the chosen variant.",
                 "skelvar-cli convert"};
    std::string in, out, variant;
    // The crease angle defaults to 90 and is checked against 0 to 180 during parsing.
    int crease = 90;
    bool checkExisting = false;
    app.add_option("IN", in, "The geometry file to read (.peo or .geo)")->required();
    // OUT goes through takesFiles with the two geometry extensions; IN does not.
    takesFiles(app.add_option("OUT", out, "The geometry file to write")->required(), {".peo", ".geo"});
    app.add_option("--variant", variant, "FS (Farstead, version 1026) or FSR (Farstead:Riftfall, version 1280)")
        ->required()
        ->check(CLI::IsMember({"FS", "FSR", "FS:R"}));
    app.add_option("--crease", crease, "Crease angle of the vertex normals in degrees (default 90)")
        ->check(CLI::Range(0, 180));
    app.add_flag("--check-existing", checkExisting,
                 "Count each face normal of a vertex once and apply the crease angle");
    int code = 0;
    // When parseArgs returns false, the command stops with the exit code it stored in code.
    if (!parseArgs(app, args, code))
        return code;
    return guarded([&] {
        ShipModel model = load(in);
        // Only the exact text "FS" selects Farstead; both "FSR" and "FS:R" select Riftfall.
        const bool riftfall = variant != "FS";
        NormalsOptions normals;
        normals.creaseAngle = crease;
        normals.checkExisting = checkExisting;
        const FileConversion converted = convertGeometryModel(model, riftfall, normals);
        // The file is written only after the conversion has built its bytes, so a throw while
        // converting leaves OUT untouched.
        writeFileAtomically(out, converted.bytes);
        std::cout << "Wrote " << out << " (" << (riftfall ? "FS:R" : "FS") << ", " << converted.written
                  << " objects)\n";
        return kExitOk;
    });
}

// These namespace-scope objects pair the .peo and .geo extensions with the info and convert
// handlers above.
const InfoRegistration infoReg{{".peo", ".geo"}, geometryInfo};
const ConvertRegistration convertReg{{".peo", ".geo"}, geometryConvert};

} // namespace

} // namespace skelvar::cli
