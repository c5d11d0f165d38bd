#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "anim/mad_file.h"
#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "batch/folder_check.h"
#include "batch/ship_families.h"
#include "support/mod_fixture.h"
#include "support/temp_dir.h"
#include "tools/sample_ship.h"

namespace skelvar {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

BatchRunOptions withJobs(int jobs)
{
    BatchRunOptions options;
    options.jobs = jobs;
    return options;
}

std::vector<std::string> lines(const FolderCheckReport& report)
{
    std::vector<std::string> out;
    for (const CheckProblem& p : report.problems)
        out.push_back(problemLine(p));
    return out;
}

// A path is looked up by its normal form, found quickly when the path is
// already normal: the quick way must never give another key.
TEST(ShipFamilies, APathsKeyIsItsNormalForm)
{
    for (const char* path :
         {"", ".", "..", "/", "//", "a", "/a/b.peo", "a/b/", "a//b", "//a", "a/./b", "./a", "a/.", "a/..", "../a",
          "a/../../b", "/..", "a/.../b", "a/.b/..c", "mod/ships/./alpha//sample.peo", "a/b/./", "a\\.\\b"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(pathKey(path), std::filesystem::path(path).lexically_normal().string());
    }
}

TEST(FolderCheck, NamesExactlyTheFaultyFilesOfAModWithTheirReasonsWhateverTheThreads)
{
    test::TempDir dir;
    const test::ModFixture mod = test::writeMod(dir.file("mod"));
    const FolderCheckReport report = checkFolders({mod.root}, withJobs(1));

    std::map<std::string, std::vector<CheckProblem>> byFile;
    for (const CheckProblem& p : report.problems)
        byFile[p.file].push_back(p);
    ASSERT_EQ(byFile.size(), 3u) << ::testing::PrintToString(lines(report));

    ASSERT_EQ(byFile[mod.damagedTexture].size(), 1u);
    EXPECT_THAT(byFile[mod.damagedTexture][0].message,
                HasSubstr("damaged texture (\"3dex\"): its header flags are 0, 3 colour bytes per pixel"));

    ASSERT_EQ(byFile[mod.truncatedGeometry].size(), 1u);
    const CheckProblem& cut = byFile[mod.truncatedGeometry][0];
    ASSERT_TRUE(cut.offset.has_value());
    EXPECT_THAT(cut.message, HasSubstr("at byte offset " + std::to_string(*cut.offset) + ": expected"));

    const std::string missingLod = std::filesystem::path(mod.definitionNamingMissingFile).replace_extension(".lod");
    ASSERT_EQ(byFile[mod.definitionNamingMissingFile].size(), 1u);
    EXPECT_EQ(byFile[mod.definitionNamingMissingFile][0].message,
              "\"LODFile\" names " + missingLod + ", which is missing");

    // 12 ship files in each family, the removed level-of-detail file
    // missing from the third; its two geometry files, no longer named by
    // it, are ships of their own.
    EXPECT_EQ(report.files, 35u);
    EXPECT_EQ(report.ships, 5u);
    EXPECT_FALSE(report.stopped);

    EXPECT_EQ(lines(checkFolders({mod.root}, withJobs(4))), lines(report));
}

// Given by a path with "." or ".." in it, the mod's files are looked up by
// their normal forms: the same findings, with no file taken for missing.
TEST(FolderCheck, AModGivenByAPathNotInNormalFormHasTheSameFindings)
{
    test::TempDir dir;
    const test::ModFixture mod = test::writeMod(dir.file("mod"));
    const FolderCheckReport plain = checkFolders({mod.root}, withJobs(2));
    for (const std::string& root : {mod.root + "/.", dir.file("other/../mod")}) {
        SCOPED_TRACE(root);
        std::filesystem::create_directories(dir.file("other"));
        const FolderCheckReport report = checkFolders({root}, withJobs(2));
        ASSERT_EQ(report.problems.size(), plain.problems.size()) << ::testing::PrintToString(lines(report));
        for (std::size_t i = 0; i < report.problems.size(); ++i)
            EXPECT_EQ(pathKey(report.problems[i].file), plain.problems[i].file);
        EXPECT_EQ(report.files, plain.files);
        EXPECT_EQ(report.ships, plain.ships);
    }
}

// One fault made in the sample family, and the line it must give.
struct FamilyFault {
    const char* name;
    std::function<void(const std::string& folder)> make;
    const char* file;    // the file the problem names, in the family's folder
    const char* message; // a part of its message
};

void renameFirstTrack(const std::string& folder)
{
    EventLog quiet;
    quiet.setLogLevel(-1);
    const std::string mad = folder + "sample.mad";
    AnimationSet set = parseAnimationFile(readWholeFile(mad), mad, quiet);
    set.tracks.at(0).name = "Ghost";
    writeFileAtomically(mad, *encodeAnimationFile(set, tracksAsLinkedNames(set), {}, quiet));
}

// The sample family written into dir's folder `name`, with the fault made
// in it; gives the folder, '/' at its end.
std::string faultyFamily(const test::TempDir& dir, const char* name, const FamilyFault& fault)
{
    const std::string folder = dir.file(name) + "/";
    EventLog quiet;
    quiet.setLogLevel(-1);
    writeSampleFamily(folder, SampleOptions{}, quiet);
    fault.make(folder);
    return folder;
}

// The messages of the problems the report finds in one file.
std::vector<std::string> messagesAbout(const FolderCheckReport& report, const std::string& file)
{
    std::vector<std::string> found;
    for (const CheckProblem& p : report.problems)
        if (p.file == file)
            found.push_back(p.message);
    return found;
}

TEST(FolderCheck, MeetsEachShipAsTheLoadPipelineWould)
{
    const std::vector<FamilyFault> faults = {
        {"a texture file missing", [](const std::string& f) { std::filesystem::remove(f + "sample_damaged.lif"); },
         "sample.peo", "sample_damaged.lif is missing"},
        {"a track naming an object the geometry lacks", renameFirstTrack, "sample.mad",
         "the track \"Ghost\" names an object "},
        {"a level naming a missing geometry file",
         [](const std::string& f) {
             writeFileAtomically(f + "sample.lod", test::readText(f + "sample.lod") + "pMeshFile   gone.geo\r\n");
         },
         "sample.lod", "gone.peo, which is missing"},
        {"an extension file cut short",
         [](const std::string& f) {
             Bytes mex = readWholeFile(f + "sample.mex");
             mex.resize(20);
             writeFileAtomically(f + "sample.mex", mex);
         },
         "sample.mex", "at byte offset "},
    };
    for (const FamilyFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        test::TempDir dir;
        const std::string folder = faultyFamily(dir, "ship", fault);
        const FolderCheckReport report = checkFolders({dir.path().string()}, withJobs(2));
        EXPECT_THAT(messagesAbout(report, folder + fault.file), ElementsAre(HasSubstr(fault.message))) << ::testing::PrintToString(lines(report));
    }
}

// Given one folder in normal form, the check takes the folder's listing
// for the disk: a file a ship names that the listing lacks is not there.
// Given otherwise, it asks the disk. Both must find the same, whatever
// the folder holds.
TEST(FolderCheck, TheFoldersListingAnswersAsTheDiskWould)
{
    namespace fs = std::filesystem;
    const auto replaceIn = [](const std::string& file, const std::string& from, const std::string& to) {
        std::string text = test::readText(file);
        text.replace(text.find(from), from.size(), to);
        writeFileAtomically(file, text);
    };
    const std::vector<FamilyFault> cases = {
        {"a level's \".geo\" a link to its \".peo\"",
         [&](const std::string& f) {
             fs::create_symlink("sample.peo", f + "first.geo");
             replaceIn(f + "sample.lod", "sample.peo", "first.geo");
         },
         "sample.lod", nullptr},
        {"a level's \".geo\" a link to nothing, its \".peo\" there",
         [&](const std::string& f) {
             fs::create_symlink("nowhere.peo", f + "sample.geo");
             replaceIn(f + "sample.lod", "sample.peo", "sample.geo");
         },
         "sample.geo", "No such file"},
        {"an extension file named with another ending, there",
         [&](const std::string& f) {
             fs::copy_file(f + "sample.mex", f + "extension.dat");
             replaceIn(f + "sample.shp", "sample.mex", "extension.dat");
         },
         "sample.shp", nullptr},
        {"an extension file that is a folder",
         [&](const std::string& f) {
             fs::remove(f + "sample.mex");
             fs::create_directory(f + "sample.mex");
         },
         "sample.shp", "sample.mex, which is missing"},
        {"a level in a folder below",
         [&](const std::string& f) {
             fs::create_directory(f + "low");
             fs::rename(f + "sample_lod1.peo", f + "low/sample_lod1.peo");
             replaceIn(f + "sample.lod", "sample_lod1.peo", "low/sample_lod1.peo");
         },
         "sample.lod", nullptr},
    };
    for (const FamilyFault& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string folder = faultyFamily(dir, "mod", c);
        const FolderCheckReport listed = checkFolders({dir.file("mod")}, withJobs(2));
        const FolderCheckReport looked = checkFolders({dir.file("mod") + "/."}, withJobs(1));
        std::vector<std::string> fromListing, fromDisk;
        for (const CheckProblem& p : listed.problems)
            fromListing.push_back(problemLine(p));
        for (const CheckProblem& p : looked.problems) {
            // The paths in the messages as the listing's run gives them.
            std::string line = problemLine(p);
            for (std::size_t at; (at = line.find("mod/./")) != std::string::npos;)
                line.erase(at + 4, 2);
            fromDisk.push_back(line);
        }
        EXPECT_EQ(fromListing, fromDisk);
        EXPECT_EQ(listed.files, looked.files);
        EXPECT_EQ(listed.ships, looked.ships);
        const std::vector<std::string> found = messagesAbout(listed, folder + c.file);
        if (c.message)
            EXPECT_THAT(found, ElementsAre(HasSubstr(c.message))) << ::testing::PrintToString(fromListing);
        else
            EXPECT_THAT(found, ::testing::IsEmpty()) << ::testing::PrintToString(fromListing);
    }
}

TEST(FolderCheck, AShipDefinitionFileGivenAloneBringsItsWholeFamily)
{
    test::TempDir dir;
    EventLog quiet;
    quiet.setLogLevel(-1);
    writeSampleFamily(dir.path().string(), SampleOptions{}, quiet);
    const FolderCheckReport report = checkFolders({dir.file("sample.shp")}, withJobs(2));
    EXPECT_EQ(report.files, 12u) << "the definition, its level-of-detail file, both levels, their textures, "
                                    "the extension and animation files";
    EXPECT_EQ(report.ships, 1u);
    EXPECT_THAT(lines(report), ElementsAre(HasSubstr("sample_damaged.lif: damaged texture")));
}

// A second level-of-detail file naming the same levels makes a second ship
// of the same geometry files: what is wrong with them is found by both
// ships and shown once, and the file's other findings stay.
TEST(FolderCheck, AFileTwoShipsShareHasEachFindingShownOnce)
{
    test::TempDir dir;
    EventLog quiet;
    quiet.setLogLevel(-1);
    const std::string folder = dir.path().string() + "/";
    writeSampleFamily(folder, SampleOptions{}, quiet);
    writeFileAtomically(folder + "copy.lod", test::readText(folder + "sample.lod"));
    std::filesystem::remove(folder + "sample_hull.lif");
    std::filesystem::remove(folder + "sample_fin.lif");

    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        const FolderCheckReport report = checkFolders({dir.path().string()}, withJobs(jobs));
        EXPECT_EQ(report.ships, 2u);
        EXPECT_THAT(messagesAbout(report, folder + "sample.peo"),
                    ElementsAre(HasSubstr("sample_hull.lif is missing"), HasSubstr("sample_fin.lif is missing")))
            << ::testing::PrintToString(lines(report));
    }
}

TEST(FolderCheck, APathThatCannotBeReadIsAProblemAndTheRestIsStillChecked)
{
    test::TempDir dir;
    EventLog quiet;
    quiet.setLogLevel(-1);
    writeSampleFamily(dir.file("ship"), SampleOptions{}, quiet);
    std::filesystem::create_symlink(dir.file("nowhere.peo"), dir.file("ship/broken.peo"));
    const FolderCheckReport report = checkFolders({dir.file("missing"), dir.file("ship")}, withJobs(2));
    EXPECT_THAT(lines(report), ElementsAre(dir.file("missing") + ": No such file or directory",
                                           HasSubstr("broken.peo: cannot be read: No such file or directory"),
                                           HasSubstr("sample_damaged.lif: damaged texture")));
    EXPECT_EQ(report.files, 13u);
}

} // namespace
} // namespace skelvar
