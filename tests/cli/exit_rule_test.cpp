// The exit rule of every command of skelvar-cli: status 1 with one line on
// stderr for bad input (a missing file says so in the same words
// everywhere), status 2 for wrong usage. One table over every command the
// program lists, so a new command cannot leave the rule untested. The
// folder commands report each path on a line of its own ("PATH: reason"),
// a missing one among them; check prints those lines as its result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "geometry/geometry_writer.h"
#include "support/cli_run.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using ::testing::HasSubstr;
using test::quoted;
using test::runCli;

// The command names `skelvar-cli --help` lists under "Commands:".
std::set<std::string> listedCommands(const std::string& help)
{
    std::set<std::string> names;
    std::istringstream lines(help.substr(help.find("Commands:")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        if (words >> name)
            names.insert(name);
    }
    return names;
}

struct Row {
    std::string command;
    // Arguments naming a file that does not exist, and that file.
    std::vector<std::pair<std::string, std::string>> missing;
    // Wrong usage: each must end with status 2.
    std::vector<std::string> usage;
    // Arguments naming a path that does not exist given to a folder
    // command, and that path.
    std::vector<std::pair<std::string, std::string>> missingPaths = {};
};

TEST(ExitRule, EveryCommandRefusesAMissingFileInOneLineAndWrongUsageWithTwo)
{
    test::TempDir dir;
    const auto file = [&](const std::string& name) { return dir.file(name); };
    const auto q = [&](const std::string& name) { return quoted(dir.file(name)); };
    // A ship that exists, for the commands that read two files.
    {
        test::ShipBuilder b;
        b.material();
        b.object("Hull", -1, 2);
        EventLog quiet;
        quiet.setLogLevel(-1);
        ShipModel ship = b.build();
        saveGeometryFile(ship, file("ship.peo"), false, NormalsOptions{}, quiet);
    }
    const std::string bogus = "--no-such-option";

    std::vector<Row> rows = {
        {"check",
         {},
         {"check", "check " + q("ship.peo") + " --jobs 0"},
         {{"check " + q("gone"), file("gone")},
          // --quiet: no progress lines for the file that is there.
          {"check --quiet " + q("ship.peo") + " " + q("gone.peo"), file("gone.peo")}}},
        // Reads no file: only wrong usage.
        {"completion", {}, {"completion", "completion zsh"}},
        {"convert",
         {{"convert " + q("m.peo") + " " + q("o.peo") + " --variant FS", file("m.peo")},
          {"convert " + q("m.GEO") + " " + q("o.peo") + " --variant FSR", file("m.GEO")},
          {"convert " + q("m.mex") + " " + q("o.mex") + " --variant FS", file("m.mex")},
          {"convert " + q("m.mad") + " " + q("o.mad"), file("m.mad")}},
         {"convert", "convert " + q("a.txt") + " " + q("b.txt"), "convert " + q("ship.peo") + " " + q("o.peo"),
          "convert " + q("ship.peo") + " " + q("o.peo") + " --variant FS " + bogus,
          // A folder conversion needs a place to write.
          "convert " + q("gone") + " --variant FS",
          "convert " + q("gone") + " --variant FS --out " + q("od") + " --in-place",
          "convert " + q("gone") + " --variant XY --out " + q("od")},
         {{"convert " + q("gone") + " --variant FS --out " + q("od1"), file("gone")},
          {"convert " + q("gone") + " --variant FSR --in-place", file("gone")}}},
        {"export",
         {},
         {"export", "export " + q("gone") + " --to bmp --out " + q("od"), "export " + q("gone") + " --to png"},
         {{"export " + q("gone") + " --to png --out " + q("od3"), file("gone")},
          {"export " + q("gone") + " --to gltf --out " + q("od4"), file("gone")}}},
        {"export-gltf",
         {{"export-gltf " + q("m.peo") + " " + q("o.glb"), file("m.peo")},
          {"export-gltf " + q("m.shp") + " " + q("o.glb"), file("m.shp")}},
         {"export-gltf", "export-gltf " + q("ship.peo"), "export-gltf " + q("ship.peo") + " " + q("o.glb") + " " + bogus}},
        {"import-model",
         {{"import-model " + q("m.gltf") + " " + q("o.peo"), file("m.gltf")}},
         {"import-model", "import-model " + q("m.gltf") + " " + q("o.peo") + " --variant XY"}},
        {"info", {}, {"info", "info " + q("notes.txt"), "info " + q("ship.peo") + " " + bogus}},
        {"lif",
         {{"lif export " + q("m.lif") + " " + q("o.png"), file("m.lif")},
          {"lif repair " + q("m.lif"), file("m.lif")},
          {"lif set-header " + q("m.lif") + " --flags 2", file("m.lif")}},
         {"lif", "lif export " + q("m.lif"), "lif export " + q("m.lif") + " " + q("o.jpg"), "lif repair",
          "lif set-header " + q("m.lif"), "lif nonsense"}},
        {"make-sample", {}, {"make-sample", "make-sample " + q("out") + " --variant XY"}},
        {"peo",
         {{"peo inspect " + q("m.peo"), file("m.peo")}, {"peo repair-materials " + q("m.peo"), file("m.peo")}},
         {"peo", "peo inspect", "peo repair-materials " + q("m.peo") + " " + bogus}},
        {"render",
         {{"render " + q("m.peo") + " " + q("o.png"), file("m.peo")},
          {"render " + q("m.shp") + " " + q("o.png"), file("m.shp")}},
         {"render", "render " + q("ship.peo"), "render " + q("ship.peo") + " " + q("o.png") + " --width 0"}},
        {"run", {{"run " + q("m.script"), file("m.script")}}, {"run", "run " + q("m.script") + " --answers maybe"}},
        {"smd",
         {{"smd import " + q("m.peo") + " " + q("m.smd") + " " + q("o.mad"), file("m.peo")},
          {"smd import " + q("ship.peo") + " " + q("m.smd") + " " + q("o.mad"), file("m.smd")}},
         {"smd", "smd import " + q("ship.peo"), "smd nonsense"}},
    };
    // "info" reads every kind of file the program knows.
    Row& info = *std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.command == "info"; });
    for (const char* ending : {".peo", ".geo", ".mex", ".mad", ".smd", ".lif", ".shp", ".lod", ".obj"})
        info.missing.push_back({"info " + q(std::string("m") + ending), file(std::string("m") + ending)});
    for (Row& row : rows)
        row.usage.push_back(row.command + " " + bogus);

    std::set<std::string> covered;
    for (const Row& row : rows)
        covered.insert(row.command);
    const test::CliRun help = runCli(dir, "--help");
    ASSERT_EQ(help.status, 0);
    EXPECT_EQ(listedCommands(help.out), covered) << "a command without a row in this table";

    for (const Row& row : rows) {
        for (const auto& [args, path] : row.missing) {
            const test::CliRun run = runCli(dir, args);
            EXPECT_EQ(run.status, 1) << args;
            EXPECT_EQ(run.err, "cannot open " + path + ": No such file or directory\n") << args;
        }
        for (const auto& [args, path] : row.missingPaths) {
            const test::CliRun run = runCli(dir, args);
            EXPECT_EQ(run.status, 1) << args;
            const std::string line = path + ": No such file or directory\n";
            if (row.command == "check") {
                EXPECT_THAT(run.out, HasSubstr(line)) << args;
                EXPECT_EQ(run.err, "") << args;
            } else {
                EXPECT_EQ(run.err, line) << args;
            }
        }
        for (const std::string& args : row.usage) {
            const test::CliRun run = runCli(dir, args);
            EXPECT_EQ(run.status, 2) << args << "\n" << run.err;
            EXPECT_NE(run.err, "") << args;
        }
    }
    // Nothing was written for any of them.
    for (const char* out : {"o.peo", "o.mex", "o.mad", "o.glb", "o.png", "out"})
        EXPECT_FALSE(fileExists(file(out))) << out;
}

// Bad input other than a missing file: a folder where a file should be, a
// file that is not what its ending says, a place that cannot be written.
TEST(ExitRule, BadInputIsOneLineNamingTheFile)
{
    test::TempDir dir;
    writeFileAtomically(dir.file("junk.peo"), std::string("not a ship"));
    writeFileAtomically(dir.file("plain.txt"), std::string("a file, not a folder"));
    std::filesystem::create_directory(dir.file("folder.peo"));
    struct Case {
        std::string args, names;
    };
    const Case cases[] = {
        {"info " + quoted(dir.file("folder.peo")), dir.file("folder.peo")},
        {"info " + quoted(dir.file("junk.peo")), dir.file("junk.peo")},
        {"convert " + quoted(dir.file("junk.peo")) + " " + quoted(dir.file("o.peo")) + " --variant FS",
         dir.file("junk.peo")},
        {"export-gltf " + quoted(dir.file("junk.peo")) + " " + quoted(dir.file("o.glb")), dir.file("junk.peo")},
        {"make-sample " + quoted(dir.file("plain.txt/sub")), dir.file("plain.txt")},
    };
    for (const Case& c : cases) {
        const test::CliRun run = runCli(dir, c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.names)) << c.args;
    }
    EXPECT_FALSE(fileExists(dir.file("o.peo")));
    EXPECT_FALSE(fileExists(dir.file("o.glb")));
}

} // namespace
} // namespace skelvar
