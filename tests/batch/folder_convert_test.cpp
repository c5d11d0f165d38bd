/*
 * Exercises the file search and the folder conversion. findFiles walks the given paths into
 * FoundFile entries, each with a path, a relative name and a kind, and lists the paths it skipped
 * in passedOver. convertFolders takes a FolderConvertRequest and returns a BatchWriteReport with
 * one outcome per file. Each test builds a real tree in a temporary directory with writeText or
 * writeSample, then checks what was found, skipped, written or left untouched. The cases checked
 * most closely are symbolic links, output folders that already exist, and in-place runs with
 * backups.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "base/format_error.h"
#include "batch/file_conversion.h"
#include "batch/folder_convert.h"
#include "batch/ship_families.h"
#include "batch/ship_files.h"
#include "support/temp_dir.h"
#include "tools/sample_ship.h"

namespace skelvar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Makes the parent folders first, so a test can name a file several levels deep in a tree that
// does not exist yet.
void writeText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    writeFileAtomically(path, text);
}

// Writes the sample ship family into folder and returns the folder, so a test can create the
// family and take its path in one line.
std::string writeSample(const std::string& folder)
{
    EventLog quiet;
    // A level of -1 keeps the sample writer's messages out of the test output.
    quiet.setLogLevel(-1);
    writeSampleFamily(folder, SampleOptions{}, quiet);
    return folder;
}

TEST(FindFiles, TakesEveryFileOfTheTreeOnceAndNeverLeavesIt)
{
    test::TempDir dir;
    const std::string root = dir.file("mod");
    writeText(root + "/a.peo", "a");
    writeText(root + "/sub/b.LIF", "b");
    writeText(root + "/sub/readme.txt", "c");
    // Named like the leftover of an interrupted atomic save; the expected list shows it is never
    // taken as a ship file.
    writeText(root + "/.a.peo.skelvar-tmp-99-0", "a killed save's leftover");
    // This lies in the excluded folder set below, so c.peo must not be found.
    writeText(root + "/out/c.peo", "an earlier output");
    // Outside the searched tree; it may be reached only through the link made next.
    writeText(dir.file("elsewhere/d.peo"), "outside");
    // A link to a file is followed: it is expected as mod/link.peo.
    fs::create_symlink(dir.file("elsewhere/d.peo"), root + "/link.peo");
    // A link to a folder is not followed; it is expected in passedOver, and not as a failure.
    fs::create_symlink(dir.file("elsewhere"), root + "/linkdir");

    FileSearchOptions options;
    options.shipFilesOnly = true;
    options.excludedFolder = root + "/out";
    // Three paths are given: the root, a file the root already contains (expected once), and a
    // path that does not exist (expected as a failed pass-over).
    const FileSearch found = findFiles({root, root + "/a.peo", dir.file("missing")}, options);

    std::vector<std::string> relatives;
    for (const FoundFile& f : found.files)
        relatives.push_back(f.relative);
    // Several paths given: each one's files under its name.
    EXPECT_THAT(relatives, ElementsAre("mod/a.peo", "mod/link.peo", "mod/sub/b.LIF"));
    // The path keeps the name as it is on disk, while the kind comes from the extension in any
    // case: .LIF gives Texture.
    EXPECT_EQ(found.files[2].path, root + "/sub/b.LIF");
    EXPECT_EQ(found.files[2].kind, ShipFileKind::Texture);

    // The missing path and the folder link are expected in passedOver in this order, the missing
    // path as a failure.
    ASSERT_EQ(found.passedOver.size(), 2u);
    EXPECT_EQ(found.passedOver[0].path, dir.file("missing"));
    EXPECT_TRUE(found.passedOver[0].failure);
    EXPECT_EQ(found.passedOver[1].path, root + "/linkdir");
    // The streamed reason is printed only if the check fails, to show why the link was counted as
    // a failure.
    EXPECT_FALSE(found.passedOver[1].failure) << found.passedOver[1].reason;

    // One folder given: the paths under it. A conversion copies the other
    // files too.
    options.shipFilesOnly = false;
    // With a single folder ending in a slash, relative names start below that folder, with no
    // leading "mod/".
    const FileSearch all = findFiles({root + "/"}, options);
    // readme.txt now counts, so a total of four means the save leftover, out/c.peo and linkdir all
    // still stay out.
    ASSERT_EQ(all.files.size(), 4u);
    EXPECT_EQ(all.files[0].relative, "a.peo");
    EXPECT_EQ(all.files[0].path, root + "/a.peo");
}

// A check looks no found path up again when the search says each is its
// own key: that must hold exactly when every path given is normal.
TEST(FindFiles, SaysWhenEveryPathFoundIsItsOwnKey)
{
    test::TempDir dir;
    const std::string root = dir.file("mod");
    writeText(root + "/ships/a.peo", "a");
    writeText(root + "/b.lod", "b");
    // A trailing slash still counts as a normal path; ".", ".." or a doubled slash in any given
    // path must clear pathsAreKeys.
    const struct {
        std::vector<std::string> given;
        bool ownKeys;
    } cases[] = {
        {{root}, true},
        {{root + "/"}, true},
        {{root + "/ships/a.peo", root + "/b.lod"}, true},
        {{root + "/./ships"}, false},
        {{root + "/ships/../ships"}, false},
        {{root, root + "//b.lod"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.back());
        const FileSearch found = findFiles(c.given, {});
        ASSERT_FALSE(found.files.empty());
        EXPECT_EQ(found.pathsAreKeys, c.ownKeys);
        // pathsAreKeys is only worth trusting if pathKey really leaves each found path unchanged,
        // so that is checked whenever the flag is set.
        if (found.pathsAreKeys)
            for (const FoundFile& f : found.files)
                EXPECT_EQ(pathKey(f.path), f.path);
    }
}

// Only the last extension decides the kind. A dot in a folder name does not count, a name that is
// only ".peo" is still Geometry, and an extra letter, a missing dot or a trailing slash gives
// Other.
TEST(FindFiles, AFilesKindIsItsExtensionInAnyCase)
{
    const std::pair<const char*, ShipFileKind> cases[] = {
        {"a.peo", ShipFileKind::Geometry},  {"dir.x/A.GEO", ShipFileKind::Geometry},
        {"a.Mex", ShipFileKind::Extension}, {"a.mAD", ShipFileKind::Animation},
        {"a.lif", ShipFileKind::Texture},   {"a.SHP", ShipFileKind::Definition},
        {"a.lod", ShipFileKind::LevelList}, {".peo", ShipFileKind::Geometry},
        {"peo", ShipFileKind::Other},       {"a.peox", ShipFileKind::Other},
        {"a.pe", ShipFileKind::Other},      {"a_peo", ShipFileKind::Other},
        {"a.peo/", ShipFileKind::Other},    {"", ShipFileKind::Other},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(shipFileKindOf(path), kind) << path;
}

// The folders are listed on several threads: what is found, and in which
// order, must not depend on how many.
TEST(FindFiles, AWideTreeIsFoundTheSameOnAnyNumberOfThreads)
{
    test::TempDir dir;
    const std::string root = dir.file("mod");
    std::vector<std::string> expected;
    // Twelve folders with three ship files each give 36 expected names; notes.txt is left out by
    // shipFilesOnly.
    for (int ship = 0; ship < 12; ++ship) {
        const std::string folder = "ships/s" + std::to_string(ship);
        for (const char* name : {"a.peo", "a.LIF", "deeper/b.mad"}) {
            writeText(root + "/" + folder + "/" + name, "x");
            expected.push_back("mod/" + folder + "/" + name);
        }
        writeText(root + "/" + folder + "/notes.txt", "not a ship file");
    }
    // Empty nested folders add listing work for the threads but no files.
    fs::create_directories(root + "/empty/and/deep");
    fs::create_symlink(root + "/ships", root + "/linked");
    // Sorted because the search is expected to return files in sorted relative order.
    std::sort(expected.begin(), expected.end());

    const auto search = [&](int jobs) {
        FileSearchOptions options;
        options.shipFilesOnly = true;
        options.jobs = jobs;
        // The second path lies inside the first: its files are found once,
        // named as the first path found them.
        return findFiles({root, root + "/ships/s3"}, options);
    };
    // The one-thread run is the baseline that every wider run must match.
    const FileSearch one = search(1);
    std::vector<std::string> relatives;
    for (const FoundFile& f : one.files)
        relatives.push_back(f.relative);
    EXPECT_EQ(relatives, expected);
    ASSERT_EQ(one.passedOver.size(), 1u);
    EXPECT_EQ(one.passedOver[0].path, root + "/linked");

    // With 2 and 5 threads, each file must match the baseline in path, relative name and kind, and
    // in the same position.
    for (int jobs : {2, 5}) {
        SCOPED_TRACE(jobs);
        const FileSearch many = search(jobs);
        ASSERT_EQ(many.files.size(), one.files.size());
        for (std::size_t i = 0; i < one.files.size(); ++i) {
            EXPECT_EQ(many.files[i].path, one.files[i].path);
            EXPECT_EQ(many.files[i].relative, one.files[i].relative);
            EXPECT_EQ(many.files[i].kind, one.files[i].kind);
        }
        ASSERT_EQ(many.passedOver.size(), 1u);
        EXPECT_EQ(many.passedOver[0].path, one.passedOver[0].path);
    }
}

TEST(FolderConvert, NothingIsWrittenThroughALinkOutsideTheOutputFolder)
{
    test::TempDir dir;
    const std::string mod = writeSample(dir.file("mod"));
    const std::string out = dir.file("out");
    const std::string outside = dir.file("outside");
    fs::create_directories(outside);
    fs::create_directories(out);
    // This file stands in for anything outside the output folder; its bytes and the folder's file
    // count are checked at the end.
    writeText(outside + "/sample.mex", "not to be touched");
    // An output folder given with --force that holds a link to a file
    // elsewhere, and one to a folder elsewhere.
    fs::create_symlink(outside + "/sample.mex", out + "/sample.mex");
    // note.txt is not a ship file, so it is copied, and its destination lies under the textures
    // link.
    fs::create_directories(mod + "/textures");
    writeText(mod + "/textures/note.txt", "copied");
    fs::create_symlink(outside, out + "/textures");

    FolderConvertRequest request;
    request.paths = {mod};
    request.riftfall = true;
    request.outFolder = out;
    request.force = true;
    const BatchWriteReport report = convertFolders(request);

    std::vector<std::string> failed;
    for (const FileResult& r : report.results)
        if (r.outcome == FileOutcome::Failed)
            failed.push_back(r.input + ": " + r.message);
    // Each of the two writes that would pass through a link fails on its own with the link's path
    // named, and the rest of the run goes on.
    EXPECT_THAT(failed, ElementsAre(HasSubstr("sample.mex: Cannot write " + out + "/sample.mex: it is a symbolic link"),
                                    HasSubstr("note.txt: Cannot write " + out + "/textures: it is a symbolic link")));
    EXPECT_EQ(test::readText(outside + "/sample.mex"), "not to be touched");
    // outside still holds only its one file, so nothing was copied through the textures link.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_EQ(report.count(FileOutcome::Converted), 3u) << "two geometry files and the animation file";
    // The geometry output must equal a direct conversion with the same riftfall flag, which shows
    // the failures did not touch the files that were converted.
    EXPECT_EQ(readWholeFile(out + "/sample.peo"),
              convertGeometryBytes(readWholeFile(mod + "/sample.peo"), mod + "/sample.peo", true).bytes);
}

TEST(FolderConvert, AnOutputFolderThatExistsIsRefusedWithoutForce)
{
    test::TempDir dir;
    const std::string mod = writeSample(dir.file("mod"));
    fs::create_directories(dir.file("out"));
    FolderConvertRequest request;
    request.paths = {mod};
    request.outFolder = dir.file("out");
    // The refusal throws SaveError before anything is written into the existing folder.
    EXPECT_THROW(convertFolders(request), SaveError);
    EXPECT_TRUE(fs::is_empty(dir.file("out")));

    // Using the input folder as the output is refused even with force set.
    request.outFolder = mod;
    request.force = true;
    EXPECT_THROW(convertFolders(request), SaveError) << "the input folder itself";
}

TEST(FolderConvert, NoOutputFolderIsMadeWhenEveryPathIsMissing)
{
    test::TempDir dir;
    FolderConvertRequest request;
    request.paths = {dir.file("gone"), dir.file("also-gone.peo")};
    request.outFolder = dir.file("out");
    // Both paths are missing, so both are passed over and there is nothing to convert.
    const BatchWriteReport report = convertFolders(request);
    EXPECT_EQ(report.passedOver.size(), 2u);
    EXPECT_TRUE(report.results.empty());
    EXPECT_FALSE(fs::exists(dir.file("out"))) << "a rerun would otherwise need --force";
}

TEST(FolderConvert, InPlaceEachFileIsReplacedAfterItsBackup)
{
    test::TempDir dir;
    const std::string mod = writeSample(dir.file("mod"));
    const Bytes peo = readWholeFile(mod + "/sample.peo");
    const Bytes texture = readWholeFile(mod + "/sample_damaged.lif");
    FolderConvertRequest request;
    request.paths = {mod};
    request.riftfall = true;
    request.inPlace = true;
    const BatchWriteReport report = convertFolders(request);
    // The texture is not among the converted files, so it is neither rewritten nor backed up.
    EXPECT_EQ(report.count(FileOutcome::Converted), 4u) << "two geometry, the extension and the animation file";
    EXPECT_FALSE(report.anyFailure());

    // The backup takes the name "Backup of " plus the file name and holds the original bytes.
    EXPECT_EQ(readWholeFile(mod + "/Backup of sample.peo"), peo);
    EXPECT_EQ(readWholeFile(mod + "/sample.peo"), convertGeometryBytes(peo, mod + "/sample.peo", true).bytes);
    EXPECT_EQ(readWholeFile(mod + "/sample_damaged.lif"), texture) << "other files are left alone";
    EXPECT_FALSE(fs::exists(mod + "/Backup of sample_damaged.lif"));

    // A second run converts the files, not the backups the first one made.
    request.riftfall = false;
    // Four results again means the backups made by the first run were not picked up as inputs.
    EXPECT_EQ(convertFolders(request).results.size(), 4u);
    EXPECT_FALSE(fs::exists(mod + "/Backup of Backup of sample.peo"));
}

} // namespace
} // namespace skelvar
