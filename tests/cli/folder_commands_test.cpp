// skelvar-cli check, convert PATH... --out DIR and export on a mod of three
// ships, run as a program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/byte_io.h"
#include "batch/ship_files.h"
#include "support/cli_run.h"
#include "support/mod_fixture.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

namespace fs = std::filesystem;
using test::runCli;
using ::testing::HasSubstr;

// Every file under a folder, by its path under it, with its bytes.
std::map<std::string, Bytes> tree(const std::string& root)
{
    // Keys are paths relative to root, so trees read from two different folders compare directly
    // with ==. Only regular files are kept, so an empty directory adds no entry.
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = readWholeFile(entry.path().string());
    return files;
}

// std::getline drops each '\n' and makes no empty entry after a final newline, so "a\nb\n" gives
// two lines.
std::vector<std::string> outputLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The TempDir is declared before the ModFixture, so it is built first. The initializer of mod
// calls dir.file and writes the mod before each test body runs.
class FolderCommands : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ModFixture mod = test::writeMod(dir.file("mod"));
};

TEST_F(FolderCommands, CheckNamesExactlyTheFaultyFilesAndExitsOne)
{
    // One thread gives the baseline output that the four-thread run below must match.
    const auto run = runCli(dir, "check " + test::quoted(mod.root) + " --jobs 1");
    // Exit 1 means problems were found. The cases at the end of the test give 0 for a file with no
    // problem and 2 for a missing path.
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> lines = outputLines(run.out);
    // Three problem lines plus the closing summary line.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    // Sorted by path: ships/alpha, ships/beta, stations/gamma.
    EXPECT_THAT(lines[0], HasSubstr(mod.damagedTexture + ": damaged texture (\"3dex\")"));
    EXPECT_THAT(lines[1], HasSubstr(mod.truncatedGeometry + ": at byte offset "));
    EXPECT_THAT(lines[2], HasSubstr(mod.definitionNamingMissingFile + ": \"LODFile\" names "));
    EXPECT_EQ(lines[3], "Checked 35 files, 5 ships: 3 problems");
    // Not a terminal: one line per file on stderr.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 35) << run.err;
    // The counter before "/35" is left out of the match, so the test does not depend on the
    // position at which the damaged texture is reached.
    EXPECT_THAT(run.err, HasSubstr("/35] " + mod.damagedTexture + ": 1 problem\n"));

    // --quiet removes the per-file progress, so stderr must be empty, while stdout is compared
    // byte for byte with the one-thread run.
    const auto four = runCli(dir, "check " + test::quoted(mod.root) + " --jobs 4 --quiet");
    EXPECT_EQ(four.out, run.out) << "the output does not depend on the number of threads";
    EXPECT_EQ(four.err, "");

    const auto json = runCli(dir, "check " + test::quoted(mod.root) + " --json --quiet");
    EXPECT_EQ(json.status, 1);
    // The JSON problems keep the sorted order of the text lines. Index 1, the truncated geometry,
    // has a numeric offset; index 0, the damaged texture, has a null one.
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["files"], 35);
    EXPECT_EQ(j["ships"], 5);
    ASSERT_EQ(j["problems"].size(), 3u);
    EXPECT_EQ(j["problems"][1]["file"], mod.truncatedGeometry);
    EXPECT_TRUE(j["problems"][1]["offset"].is_number());
    EXPECT_TRUE(j["problems"][0]["offset"].is_null());

    // A single file is accepted as well as a folder, and this one has no problem, so the exit is
    // 0.
    const auto clean = runCli(dir, "check " + test::quoted(mod.root + "/ships/beta/sample.peo") + " --quiet");
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(runCli(dir, "check").status, 2);
}

TEST_F(FolderCommands, ConvertWritesEveryOtherFileAsASingleConvertWouldAndReportsTheFailures)
{
    const std::string out = dir.file("out");
    // One output that cannot be written: a folder in its way.
    fs::create_directories(out + "/ships/alpha/sample.mex");
    const auto run = runCli(dir, "convert " + test::quoted(mod.root) + " --variant FSR --out " + test::quoted(out) +
                                     " --force --jobs 1");
    // One or more failures give exit 1, even though most files were written.
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(mod.truncatedGeometry + ": at byte offset "));
    EXPECT_THAT(run.err, HasSubstr(mod.root + "/ships/alpha/sample.mex: Cannot write " + out +
                                   "/ships/alpha/sample.mex"));
    EXPECT_THAT(run.out, HasSubstr("Converted 10 files to FS:R, copied 27, 2 failed: " + out));

    const std::map<std::string, Bytes> written = tree(out);
    // Walks every input file and looks for its output under the same relative path.
    for (const auto& [relative, input] : tree(mod.root)) {
        SCOPED_TRACE(relative);
        const std::string in = mod.root + "/" + relative;
        // Neither failure may leave output. For the blocked path, tree skips the directory because
        // it is not a regular file.
        if (in == mod.truncatedGeometry || relative == "ships/alpha/sample.mex") {
            EXPECT_FALSE(written.count(relative));
            continue;
        }
        ASSERT_TRUE(written.count(relative));
        // Kinds that are not converted must be copied unchanged.
        if (!isConvertedKind(shipFileKindOf(relative))) {
            EXPECT_EQ(written.at(relative), input) << "copied";
            continue;
        }
        // Each converted file must equal what a standalone convert of the same input writes. The
        // file "single" is overwritten on every pass.
        const std::string single = dir.file("single");
        // An animation file is the same in both games: its convert takes no variant.
        const bool animation = shipFileKindOf(relative) == ShipFileKind::Animation;
        const auto one = runCli(dir, "convert " + test::quoted(in) + " " + test::quoted(single) +
                                         (animation ? "" : " --variant FSR"));
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(written.at(relative), readWholeFile(single));
    }

    const std::string four = dir.file("four");
    // The new folder is blocked the same way, so this run has the same two failures. The empty
    // blocking directory does not show in tree, so the trees can be compared.
    fs::create_directories(four + "/ships/alpha/sample.mex");
    EXPECT_EQ(runCli(dir, "convert " + test::quoted(mod.root) + " --variant FSR --out " + test::quoted(four) +
                              " --force --jobs 4 --quiet")
                  .status,
              1);
    EXPECT_EQ(tree(four), written) << "the same files with 4 threads";

    // Writing into the existing output folder without --force is refused with exit 1.
    const auto refused = runCli(dir, "convert " + test::quoted(mod.root) + " --variant FS --out " + test::quoted(out));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("exists; give --force"));
    EXPECT_EQ(runCli(dir, "convert " + test::quoted(mod.root) + " --variant FS").status, 2) << "no --out, no --in-place";
}

// Starts skelvar-cli with args, its stdout and stderr going to files.
pid_t startCli(const std::vector<std::string>& args, const std::string& out, const std::string& err,
               const char* delayMs)
{
    // In the child, stdout and stderr are sent to the given files, created or truncated with mode
    // 0600. The delay variable is set before exec so the CLI sees it. argv starts with the program
    // path and ends with the nullptr that execv needs. _exit(127) runs only if execv returns. The
    // parent gets the child's pid, or -1 if fork failed.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::setenv("SKELVAR_TEST_WRITE_DELAY_MS", delayMs, 1);
        std::vector<char*> argv{const_cast<char*>(SKELVAR_CLI_PATH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(SKELVAR_CLI_PATH, argv.data());
        ::_exit(127);
    }
    return child;
}

TEST_F(FolderCommands, CtrlCInTheMiddleKeepsTheFilesDoneAndLeavesNoPartialFile)
{
    const std::string whole = dir.file("whole");
    // A complete reference run, exit 1 because the mod holds a faulty geometry file. Its tree is
    // what every file of the interrupted run must match.
    ASSERT_EQ(runCli(dir, "convert " + test::quoted(mod.root) + " --variant FSR --out " + test::quoted(whole) + " --quiet").status,
              1);
    const std::map<std::string, Bytes> expected = tree(whole);

    // One thread, each file waiting a while before it is written, so the
    // signal lands while a file is on its way.
    const std::string out = dir.file("out"), log = dir.file("convert.err");
    const pid_t child = startCli({"convert", mod.root, "--variant", "FSR", "--out", out, "--jobs", "1"},
                                 dir.file("convert.out"), log, "100");
    ASSERT_GT(child, 0);
    // Polls the log at most 600 times, 10 ms apart (about 6 s), until a progress line for the
    // fourth file appears. If it never appears, the signal is sent anyway and the count check
    // below fails.
    for (int i = 0; i < 600 && test::readText(log).find("[4/") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // SIGINT is what Ctrl+C sends.
    ASSERT_EQ(::kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "stopped cleanly, not killed by the signal";
    // 130 is 128 plus SIGINT's number 2, the usual shell code for an interrupt.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_THAT(test::readText(log), HasSubstr("Stopped: "));

    const std::map<std::string, Bytes> written = tree(out);
    EXPECT_GE(written.size(), 4u);
    // At least the four reported files must exist, yet at least five fewer than the full run,
    // which shows the run stopped early and did not finish.
    EXPECT_LT(written.size(), expected.size() - 5) << "the run did stop";
    for (const auto& [relative, bytes] : written) {
        // Any file the full run does not have, such as a leftover temporary, fails. Every file
        // present must match the full run byte for byte, so none is half written.
        ASSERT_TRUE(expected.count(relative)) << relative << " is not a file of the conversion (a temporary?)";
        EXPECT_EQ(bytes, expected.at(relative)) << relative << " is whole";
    }
}

TEST_F(FolderCommands, ExportWritesAPictureOfEveryTextureAndAGltfFileOfEveryShip)
{
    const std::string pictures = dir.file("pictures");
    const auto png = runCli(dir, "export " + test::quoted(mod.root + "/ships") + " --to png --team-colours --out " +
                                     test::quoted(pictures) + " --quiet");
    EXPECT_EQ(png.status, 0) << png.err;
    // The damaged texture is reported on stderr, yet the PNG export still exits 0.
    EXPECT_THAT(png.out, HasSubstr("Exported 12 textures as PNG: " + pictures));
    EXPECT_THAT(png.err, HasSubstr("sample_damaged.lif: damaged texture"));
    // The input root was mod.root/ships, so output paths lose the "ships/" prefix:
    // beta/sample_hull.png.
    const Bytes picture = readWholeFile(pictures + "/beta/sample_hull.png");
    ASSERT_GT(picture.size(), 8u);
    // Bytes 1 to 3 of every PNG signature spell "PNG".
    EXPECT_EQ(std::string(picture.begin() + 1, picture.begin() + 4), "PNG");

    const std::string ships = dir.file("ships");
    const auto gltf =
        runCli(dir, "export " + test::quoted(mod.root) + " --to gltf --out " + test::quoted(ships) + " --jobs 2 --quiet");
    EXPECT_EQ(gltf.status, 1) << "the third ship's definition names a missing file";
    EXPECT_THAT(gltf.out, HasSubstr("Exported 4 ships as glTF, 1 failed"));
    EXPECT_THAT(gltf.err, HasSubstr(mod.definitionNamingMissingFile + ": No LOD file found! Aborting load."));
    const std::string single = dir.file("single.glb");
    ASSERT_EQ(runCli(dir, "export-gltf " + test::quoted(mod.root + "/ships/alpha/sample.shp") + " " + test::quoted(single)).status,
              0);
    // Here the root is mod.root, so the "ships/" prefix stays, and sample.shp becomes sample.glb.
    EXPECT_EQ(readWholeFile(ships + "/ships/alpha/sample.glb"), readWholeFile(single)) << "as export-gltf writes it";
    EXPECT_TRUE(fs::exists(ships + "/stations/gamma/sample_lod1.glb"));
    // The export must not create a log file beside its input.
    EXPECT_FALSE(fs::exists(mod.root + "/ships/alpha/sample.log")) << "the input folder is left as it was";
}

} // namespace
} // namespace skelvar
