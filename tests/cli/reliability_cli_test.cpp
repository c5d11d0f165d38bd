// What the command line says about files it cannot use, and that a save of
// several files changes all of them or none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "geometry/geometry_writer.h"
#include "support/cli_run.h"
#include "support/lif_builder.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::lineCount;
using test::quoted;
using test::runCli;

void writeShip(const std::string& path, const std::string& textureName)
{
    test::ShipBuilder b;
    b.material(textureName);
    const int hull = b.object("Hull", -1, 2);
    b.object("Gun", hull, 1);
    ShipModel model = b.build();
    EventLog log;
    saveGeometryFile(model, path, false, NormalsOptions{}, log);
}

TEST(ReliabilityCli, DamagedTextureInfoSaysWhatIsWrongOnOneLine)
{
    test::TempDir dir;
    test::LifBuilder b(4, 4);
    const Bytes whole = b.paletted();
    const std::string path = dir.file("cut.lif");
    int failures = 0;
    // Cuts in the header, at its end, in the pixels, in the tables: a failure
    // is one line on stderr naming the file.
    for (const std::size_t length : {std::size_t{0}, std::size_t{7}, std::size_t{20}, std::size_t{47},
                                     std::size_t{48}, std::size_t{60}, whole.size() / 2, whole.size() - 1}) {
        writeFileAtomically(path, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        for (const char* json : {"--json", ""}) {
            const test::CliRun run = runCli(dir, "info " + quoted(path) + " " + json);
            if (run.status == 0)
                continue;
            ++failures;
            EXPECT_EQ(run.status, 1) << length;
            EXPECT_EQ(lineCount(run.err), 1u) << length << ": " << run.err;
            EXPECT_THAT(run.err, HasSubstr(path)) << length;
        }
    }
    // A header whose pixels are cut off is among them.
    EXPECT_GT(failures, 0);
    writeFileAtomically(path, Bytes(whole.begin(), whole.begin() + 60));
    const test::CliRun run = runCli(dir, "info --json " + quoted(path));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(nlohmann::json::parse(run.out)["width"], 4);
    EXPECT_THAT(run.err, HasSubstr("cut.lif"));
}

TEST(ReliabilityCli, FilesThatCannotBeReadAreNamedWithTheReason)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("x.peo"));
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"missing.peo", "cannot open " + dir.file("missing.peo") + ": No such file or directory\n"},
        {"missing.lif", "cannot open " + dir.file("missing.lif") + ": No such file or directory\n"},
        {"missing.smd", "cannot open " + dir.file("missing.smd") + ": No such file or directory\n"},
        {"x.peo", "cannot open " + dir.file("x.peo") + ": it is a folder, not a file\n"},
    };
    for (const Case& c : cases) {
        for (const char* json : {"--json", ""}) {
            const test::CliRun run = runCli(dir, "info " + quoted(dir.file(c.file)) + " " + json);
            EXPECT_EQ(run.status, 1) << c.file;
            EXPECT_EQ(run.err, c.message);
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST(ReliabilityCli, Latin1NamesMakeValidJson)
{
    test::TempDir dir;
    const std::string peo = dir.file("ship.peo");
    writeShip(peo, "caf\xe9");
    const test::CliRun run = runCli(dir, "info --json " + quoted(peo));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_THAT(run.out, HasSubstr("caf\xc3\xa9"));
    EXPECT_THAT(j.dump(), Not(HasSubstr("\xef\xbf\xbd"))); // no replacement characters
}

TEST(ReliabilityCli, SaveAllReplacesEveryFileOrNone)
{
    test::TempDir dir;
    const std::string peo = dir.file("ship.peo");
    writeShip(peo, "");
    writeFileAtomically(dir.file("ship.shp"), std::string("[Guns]\n"));
    // The extension file cannot be written: its name is taken by a folder.
    // The geometry file, staged before it, must not be replaced either.
    std::filesystem::create_directory(dir.file("ship.mex"));
    const Bytes peoBefore = readWholeFile(peo);
    const Bytes shpBefore = readWholeFile(dir.file("ship.shp"));

    writeFileAtomically(dir.file("save.script"), "open " + peo + "\nrename Gun Cannon\nsave all\n");
    const test::CliRun run = runCli(dir, "run " + quoted(dir.file("save.script")));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out + run.err, HasSubstr(dir.file("ship.mex") + ": it is a folder, not a file"));
    EXPECT_THAT(run.out, Not(HasSubstr("Save done!")));
    EXPECT_EQ(readWholeFile(peo), peoBefore);
    EXPECT_EQ(readWholeFile(dir.file("ship.shp")), shpBefore);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("ship.mex")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("skelvar-tmp"))) << "a temporary was left";

    // With the folder gone the same save writes the whole family.
    std::filesystem::remove(dir.file("ship.mex"));
    const test::CliRun again = runCli(dir, "run " + quoted(dir.file("save.script")));
    EXPECT_EQ(again.status, 0) << again.err << again.out;
    EXPECT_NE(readWholeFile(peo), peoBefore);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("ship.mex")));
}

// `skelvar-cli run` reading its script from a pipe that stays open: it writes
// the recovery copy on "autosave" and is then killed while it waits for the
// next line. The next run offers the copy and restores it on "recover".
TEST(ReliabilityCli, AKilledRunsEditsAreRestoredByTheNextRun)
{
    test::TempDir dir;
    const std::string peo = dir.file("ship.peo");
    writeShip(peo, "hull");
    const Bytes original = readWholeFile(peo);
    const std::string dataHome = dir.file("data");
    ASSERT_TRUE(test::killRunAfterAutosave(dir, dataHome, "open \"" + peo + "\"\nrename Gun Cannon\n"));
    EXPECT_EQ(readWholeFile(peo), original) << "autosave never writes the ship's own files";

    const std::string next = dir.file("next.txt");
    writeFileAtomically(next, std::string("recover\nsave all\n"));
    const std::string env = "XDG_DATA_HOME=" + quoted(dataHome) + " ";
    const std::string command = env + quoted(SKELVAR_CLI_PATH) + " run " + quoted(next) + " >" +
                                quoted(dir.file("r.out")) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::readText(dir.file("r.out"));
    const std::string said = test::readText(dir.file("r.out"));
    EXPECT_THAT(said, HasSubstr("recovery: unsaved changes to " + peo));
    EXPECT_THAT(said, HasSubstr("Save done!"));
    EventLog log;
    const ShipModel saved = readGeometryFile(peo, kVersionFS, GeometryReadOptions{}, log);
    EXPECT_EQ(saved.objects.at(1).name, "Cannon");
    // Restored and saved: nothing is left to offer.
    EXPECT_TRUE(std::filesystem::is_empty(dataHome + "/skelvar/recovery"));
}

} // namespace
} // namespace skelvar
