/*
 * Adds the animation-file and sequence-file commands to skelvar-cli through static registration
 * objects: info printers for .mad and .smd, a converter for .mad, and the "smd" command with its
 * "import" subcommand. Each handler parses its own arguments with CLI11 through parseArgs.
 * parseArgs may stop a handler early: on help, on a usage error, or during the describing run that
 * builds the man page. The work itself runs inside guarded, so a thrown error becomes a one-line
 * message and the bad-input status. The import reads the ship's geometry, answers the sequence
 * import's questions through CliQuestions, and saves the result as an animation file.
 */
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "anim/mad_file.h"
#include "anim/smd_file.h"
#include "anim/smd_import.h"
#include "base/atomic_file.h"
#include "base/event_log.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "batch/file_conversion.h"
#include "cli/commands.h"
#include "geometry/geometry_reader.h"

namespace skelvar::cli {

namespace {

// Reads the animation file with an empty ship model and a discarded log. A false return from the
// read is reported as a FormatError saying there is no file at this path.
AnimationSet loadMad(const std::string& path)
{
    EventLog log;
    AnimationSet set;
    ShipModel noShip;
    if (!readAnimationFile(path, set, noShip, log))
        throw FormatError(path, 0, "an animation file (there is no file at this path)");
    return set;
}

nlohmann::json keyJson(const Keyframe& k)
{
    return {{"time", k.time}, {"tension", k.tension}, {"continuity", k.continuity}, {"bias", k.bias},
            {"x", k.x},       {"y", k.y},             {"z", k.z},                   {"rotX", k.rotX},
            {"rotY", k.rotY}, {"rotZ", k.rotZ}};
}

// Renders the low bits of AnimBits, highest first, one digit per animation, with at least one and
// at most 32 digits. For bits 5 and 2 animations, n is 2 and the loop prints bit 1 (0) then bit 0
// (1), giving "01". With no animations a single digit is still shown.
std::string bitsText(std::uint32_t bits, std::size_t animations)
{
    std::string text;
    const std::size_t n = animations < 32 ? (animations == 0 ? 1 : animations) : 32;
    for (std::size_t i = n; i-- > 0;)
        text += (bits >> i) & 1 ? '1' : '0';
    return text;
}

// Prints the whole set either as JSON or as an indexed listing for reading. The JSON holds the
// animation entries, then each track with all its keys in keyJson form. Errors from loadMad
// propagate to the guarded call in the info command.
int printMadInfo(const std::string& path, bool json)
{
    const AnimationSet set = loadMad(path);
    if (json) {
        nlohmann::json out;
        out["file"] = path;
        out["animations"] = nlohmann::json::array();
        for (const AnimationEntry& a : set.animations)
            out["animations"].push_back(
                {{"name", a.name}, {"startTime", a.startTime}, {"endTime", a.endTime}, {"loop", a.loop}});
        out["tracks"] = nlohmann::json::array();
        for (const AnimationTrack& t : set.tracks) {
            nlohmann::json keys = nlohmann::json::array();
            for (const Keyframe& k : t.keys)
                keys.push_back(keyJson(k));
            out["tracks"].push_back({{"name", t.name}, {"animBits", t.animBits}, {"keys", std::move(keys)}});
        }
        printJson(out);
        return kExitOk;
    }
    std::cout << path << ": animation file, " << set.animations.size() << " animations, " << set.tracks.size()
              << " tracks\n";
    for (std::size_t i = 0; i < set.animations.size(); ++i) {
        const AnimationEntry& a = set.animations[i];
        std::cout << padLeft(std::to_string(i), 4) << "  " << a.name << "  " << formatSingle(a.startTime) << " - "
                  << formatSingle(a.endTime) << (a.loop ? "  loop" : "") << "\n";
    }
    for (std::size_t j = 0; j < set.tracks.size(); ++j) {
        const AnimationTrack& t = set.tracks[j];
        std::cout << padLeft(std::to_string(j), 4) << "  track " << t.name << "  AnimBits "
                  << bitsText(t.animBits, set.animations.size()) << "  " << t.keyCount() << " keys";
        // The first and last keys are the track's end keys, so only the ones between count as real
        // and give the time range. With 5 keys it prints "3 real", from the time of keys[1] to
        // that of keys[3].
        if (t.keyCount() > 2)
            std::cout << " (" << t.keyCount() - 2 << " real, " << formatSingle(t.keys[1].time) << " to "
                      << formatSingle(t.keys[t.keys.size() - 2].time) << ")";
        std::cout << "\n";
    }
    return kExitOk;
}

int printSmdInfo(const std::string& path, bool json)
{
    // A missing file is reported here with its path before readSequenceFile is called.
    if (!fileExists(path))
        throw FormatError(path, 0, "a sequence file (there is no file at this path)");
    const SequenceFile file = readSequenceFile(path);
    if (json) {
        nlohmann::json out;
        out["file"] = path;
        out["nodes"] = nlohmann::json::array();
        for (const SequenceNode& n : file.nodes)
            out["nodes"].push_back({{"nodeId", n.nodeId}, {"nodeName", n.nodeName}, {"parentId", n.parentId}});
        out["frames"] = nlohmann::json::array();
        for (const SequenceFrame& f : file.frames) {
            nlohmann::json bones = nlohmann::json::array();
            for (const SequenceBone& b : f.bones)
                bones.push_back({{"boneId", b.boneId}, {"px", b.px}, {"py", b.py}, {"pz", b.pz},
                                 {"rx", b.rx}, {"ry", b.ry}, {"rz", b.rz}});
            out["frames"].push_back({{"frameTime", f.frameTime}, {"bones", std::move(bones)}});
        }
        printJson(out);
        return kExitOk;
    }
    std::cout << path << ": sequence file, " << file.nodes.size() << " nodes, " << file.frames.size()
              << " frames from " << formatSingle(file.frames.front().frameTime) << " to "
              << formatSingle(file.frames.back().frameTime) << "\n";
    for (const SequenceNode& n : file.nodes)
        std::cout << padLeft(std::to_string(n.nodeId), 4) << "  \"" << n.nodeName << "\"  parent " << n.parentId
                  << "\n";
    return kExitOk;
}

// Acts as the .mad converter. It parses the whole argument list that convert handed over, reads
// IN, lets convertAnimationSet rebuild the bytes with the chosen options, and replaces OUT
// atomically. A set with no keys throws inside guarded, so nothing is written and the bad-input
// status is returned.
int convertMad(const std::vector<std::string>& args)
{
    CLI::App app{"Reads an animation file and writes it anew: the layout packed, the end keys of every track "
                 "rewritten from their neighbours, AnimBits recomputed. Without a ship, every track is "
                 "written under its own name.",
                 "skelvar-cli convert"};
    std::string in, out;
    MadWriteOptions options;
    app.add_option("IN", in, "The animation file to read (.mad)")->required();
    takesFiles(app.add_option("OUT", out, "The animation file to write")->required(), {".mad"});
    app.add_flag("--invert-x", options.invertXRotation,
                 "Save keyframes with inverted X rotation (the H angles are written negated)");
    // parseArgs sets code only when it returns false: after help, after a usage error, or during a
    // describing run.
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    return guarded([&] {
        AnimationSet set = loadMad(in);
        const FileConversion converted = convertAnimationSet(set, options);
        if (converted.empty)
            throw std::runtime_error(in + " holds no keys; nothing was written");
        writeFileAtomically(out, converted.bytes);
        std::cout << "Wrote " << out << " (" << set.animations.size() << " animations, " << set.tracks.size()
                  << " tracks)\n";
        return kExitOk;
    });
}

// These are constructed during static initialisation and put the printers and the converter into
// the tables of commands.cpp. Each is keyed by its lower-case dotted extension, the form
// extensionOf looks up.
const InfoRegistration madInfo{{".mad"}, printMadInfo};
const ConvertRegistration madConvert{{".mad"}, convertMad};
const InfoRegistration smdInfo{{".smd"}, printSmdInfo};

// Answers the import's questions from the command line: Yes with --yes,
// otherwise the first question ends the import and is kept for the message.
struct CliQuestions : SmdQuestions {
    bool yes = false;
    std::string declined;
    bool ask(const std::string& text) override
    {
        // With yes set, every question is answered Yes.
        if (yes)
            return true;
        // Only the first declined question's text is kept; later questions do not replace it.
        if (declined.empty())
            declined = text;
        return false;
    }
};

// Drops every carriage return so the question prints with bare line feeds on standard error.
std::string withoutCarriageReturns(std::string text)
{
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// Checks that both inputs exist first, so each is named in its own error. It then reads the
// geometry as FS with default options, runs the import, and saves the resulting AnimationSet to
// outPath. Any outcome other than Imported prints the first declined question with a hint about
// --yes and returns the bad-input status without writing.
int importSmd(const std::string& shipPath, const std::string& smdPath, const std::string& outPath, bool yes)
{
    EventLog log;
    if (!fileExists(shipPath))
        throw FormatError(shipPath, 0, "a geometry file (there is no file at this path)");
    if (!fileExists(smdPath))
        throw FormatError(smdPath, 0, "a sequence file (there is no file at this path)");
    ShipModel model = readGeometryFile(shipPath, kVersionFS, GeometryReadOptions{}, log);

    CliQuestions questions;
    questions.yes = yes;
    const SequenceImport result = importSequenceFile(smdPath, model, questions);
    if (result.outcome != SequenceImportOutcome::Imported) {
        std::cerr << withoutCarriageReturns(questions.declined) << "\n"
                  << "skelvar-cli smd import: stopped; run again with --yes to answer Yes\n";
        return kExitBadInput;
    }
    AnimationSet set;
    applySequenceImport(result, set, model);
    // A false save is reported as no bone matching any object of the ship, and nothing is written.
    if (!saveAnimationFile(outPath, set, model, MadWriteOptions{}, log)) {
        std::cerr << "skelvar-cli smd import: no bone of " << smdPath << " names an object of " << shipPath
                  << "; nothing written\n";
        return kExitBadInput;
    }
    std::cout << "Imported " << result.sequence.frames.size() << " frames of " << smdPath << " into "
              << set.tracks.size() << " tracks: " << outPath << "\n";
    return kExitOk;
}

int smdCommand(const std::vector<std::string>& args)
{
    CLI::App app{"Skeletal sequence (.smd) files", "skelvar-cli smd"};
    // Exactly one subcommand is required, so a bare "smd" is a usage error from the parser.
    app.require_subcommand(1);
    CLI::App* importCommand = app.add_subcommand(
        "import", "Turn a sequence file into the animation file of a ship: each bone named like a geometry object "
                  "animates that object");
    std::string shipPath, smdPath, outPath;
    bool yes = false;
    // takesFiles only marks the extensions for completion and the man page; CLI11 still accepts
    // any path.
    takesFiles(importCommand->add_option("SHIP", shipPath, "The ship's geometry file (.peo/.geo)")->required(), {".peo", ".geo"});
    takesFiles(importCommand->add_option("FILE", smdPath, "The sequence file (.smd)")->required(), {".smd"});
    takesFiles(importCommand->add_option("OUT", outPath, "The animation file to write (.mad)")->required(), {".mad"});
    importCommand->add_flag("--yes,-y", yes,
                     "Answer Yes to the import's questions (rotation order, unmatched bone names); without it a "
                     "question ends the import with status 1");
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    // importSmd reports declined questions and failed saves itself; guarded covers what it throws,
    // such as a missing input.
    return guarded([&] { return importSmd(shipPath, smdPath, outPath, yes); });
}

// Registers "smd" as a top-level command, listed by printUsage under its summary.
const Registration smdRegistration{"smd", "Import a skeletal sequence (.smd) as a ship's animations", smdCommand};

} // namespace

} // namespace skelvar::cli
