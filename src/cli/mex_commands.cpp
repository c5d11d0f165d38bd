/*
 * Provides "info" and "convert" for extension (.mex) files. loadMex reads a document, or throws
 * when readMexFile reports failure. Info prints either a JSON object per chunk or one table line
 * per chunk, and chunkLine chooses the line's layout by the first letter of the chunk kind.
 * Convert parses its options, converts the whole document into the chosen variant, refuses to
 * write a document without chunks, and writes atomically. Both handlers are tied to the .mex
 * extension by the registration objects at the end.
 */
#include <iostream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "batch/file_conversion.h"
#include "base/number_format.h"
#include "base/text.h"
#include "cli/commands.h"
#include "mex/mex_file.h"
#include "mex/mex_tree.h"

namespace skelvar::cli {

namespace {

std::string variantName(std::uint16_t variant)
{
    // Any variant other than the two known constants is labelled as read as FS.
    if (variant == kMexVariantFarstead)
        return "FS";
    if (variant == kMexVariantRiftfall)
        return "FS:R";
    return "unknown (read as FS)";
}

MexDocument loadMex(const std::string& path)
{
    MexDocument doc;
    // A false return from readMexFile becomes a runtime_error naming the path.
    if (!readMexFile(path, doc))
        throw std::runtime_error(path + ": no such file");
    return doc;
}

nlohmann::json chunkJson(const MexDocument& doc, int index)
{
    // index must be below chunkCount(); both callers loop from 0 to chunkCount().
    const MexChunk& c = doc.chunks[static_cast<std::size_t>(index)];
    // Only known kinds get a key. An unknown kind gets an empty key, and its inTree is false.
    const std::string key = isMexKind(c.kind) ? mexChunkKey(c.kind, index) : std::string();
    nlohmann::json j;
    j["index"] = index;
    j["kind"] = c.kind;
    j["type"] = std::string(mexTypeOfKind(c.kind));
    j["key"] = key;
    // inTree is true only when the key is found in doc.tree.
    j["inTree"] = !key.empty() && doc.tree.find(key) != KeyedTree::kNone;
    j["name"] = c.name;
    j["longName"] = c.longName;
    j["position"] = vectorJson(c.position);
    j["direction"] = vectorJson(c.direction);
    j["coneAngle"] = c.coneAngle;
    j["edgeAngle"] = c.edgeAngle;
    j["colour"] = nlohmann::json::array({c.colour.red, c.colour.green, c.colour.blue});
    j["level"] = c.level;
    return j;
}

std::string vectorText(const Vector3& v)
{
    return formatSingle(v.x) + "/" + formatSingle(v.y) + "/" + formatSingle(v.z);
}

std::string chunkLine(const MexChunk& c)
{
    // Chooses the layout by the first letter of the kind. An empty kind maps to a space and falls
    // through to the default case.
    switch (c.kind.empty() ? ' ' : c.kind[0]) {
    case 'c':
        // For 'c' chunks, coneAngle is shown as the radius.
        return "level " + std::to_string(c.level) + "  centre " + vectorText(c.position) + "  radius " +
               formatSingle(c.coneAngle);
    case 'r':
        // For 'r' chunks, position is shown as the corner and direction as the dimensions.
        return "level " + std::to_string(c.level) + "  corner " + vectorText(c.position) + "  dimensions " +
               vectorText(c.direction);
    case 'g':
    case 'd':
    case 'e':
    case 'k':
    case 's':
        // The long name is quoted only when it is not empty.
        return (c.longName.empty() ? std::string() : "\"" + c.longName + "\"  ") + "position " +
               vectorText(c.position) + "  orientation " + vectorText(c.direction) + "  coneAngle " +
               formatSingle(c.coneAngle) + "  edgeAngle " + formatSingle(c.edgeAngle);
    case 'n':
        // 'n' chunks always show the quoted long name, even when it is empty, and show the colour
        // instead of the angles.
        return "\"" + c.longName + "\"  position " + vectorText(c.position) + "  colour " +
               formatSingle(c.colour.red) + "/" + formatSingle(c.colour.green) + "/" + formatSingle(c.colour.blue);
    default:
        return "unknown chunk type, skipped (dropped on save)";
    }
}

int printMexInfo(const std::string& path, bool json)
{
    const MexDocument doc = loadMex(path);
    if (json) {
        nlohmann::json out;
        out["file"] = path;
        out["variant"] = doc.variant;
        out["variantName"] = variantName(doc.variant);
        out["chunkCount"] = doc.chunkCount();
        out["chunks"] = nlohmann::json::array();
        for (int i = 0; i < doc.chunkCount(); ++i)
            out["chunks"].push_back(chunkJson(doc, i));
        printJson(out);
        return kExitOk;
    }
    std::cout << path << ": extension file, variant " << doc.variant << " (" << variantName(doc.variant) << "), "
              << doc.chunkCount() << " chunks\n";
    for (int i = 0; i < doc.chunkCount(); ++i) {
        const MexChunk& c = doc.chunks[static_cast<std::size_t>(i)];
        const std::string type(mexTypeOfKind(c.kind));
        std::cout << padLeft(std::to_string(i), 4) << "  " << (type.empty() ? "???" : type) << "  "
                  << padLeft(c.name, 7) << "  " << chunkLine(c) << "\n";
    }
    return kExitOk;
}

int convertMex(const std::vector<std::string>& args)
{
    CLI::App app{"Reads an extension file and writes its chunks in the chosen variant. Chunks of a type "
                 "this editor does not know are left out.",
                 "skelvar-cli convert"};
    std::string in, out, variant;
    app.add_option("IN", in, "The extension file to read (.mex)")->required();
    takesFiles(app.add_option("OUT", out, "The extension file to write")->required(), {".mex"});
    // Both "FSR" and "FS:R" select Riftfall.
    app.add_option("--variant", variant, "FS (Farstead, 258) or FSR (Farstead:Riftfall, 262)")
        ->required()
        ->check(CLI::IsMember({"FS", "FSR", "FS:R"}));
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    return guarded([&] {
        const bool riftfall = variant != "FS";
        const FileConversion converted = convertExtensionDocument(loadMex(in), riftfall);
        // A document without chunks throws before anything is written, so OUT is not created.
        if (converted.empty)
            throw std::runtime_error(in + " holds no chunks; nothing was written");
        writeFileAtomically(out, converted.bytes);
        // The count of left-out chunks goes to stderr, and the summary line goes to stdout.
        if (converted.leftOut > 0)
            std::cerr << "Left out " << converted.leftOut << " chunk(s) of unknown type\n";
        std::cout << "Wrote " << out << " (" << (riftfall ? "FS:R" : "FS") << ", " << converted.written
                  << " chunks)\n";
        return kExitOk;
    });
}

const InfoRegistration mexInfoRegistration{{".mex"}, printMexInfo};
const ConvertRegistration mexConvertRegistration{{".mex"}, convertMex};

} // namespace

} // namespace skelvar::cli
