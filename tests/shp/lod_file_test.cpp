/*
 * Tests reading a level list file and turning its levels into list entries, then the gun type name
 * table and the lookup of an object by name. readLodFile gives whether the file exists and, for
 * each level, a name and a full path. lodListUpdate takes that result, a flag and the current
 * geometry path, and gives the entries to list and whether the current geometry should be set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/format_error.h"
#include "geometry/model.h"
#include "shp/gun_info.h"
#include "shp/lod_file.h"
#include "support/temp_dir.h"

using namespace skelvar;
using skelvar::test::TempDir;
using skelvar::test::writeText;

TEST(LodFile, FallsBackToPeoAndListsTheOtherLevels)
{
    TempDir dir;
    writeText(dir.file("a.peo"), "x");
    writeText(dir.file("c.geo"), "x");
    std::filesystem::create_directory(dir.path() / "lod3");
    // Bare pMeshFile lines and the indented one add no level, a tab works as a separator, trailing
    // spaces are dropped and the million-character comment line does not stop reading. That leaves
    // a, b, c and d as the four levels. a.geo becomes a.peo because only the .peo exists, and
    // lod3\d.peo gets a forward slash in its path.
    writeText(dir.file("ship.lod"), "nLevels 4\r\n"
                                    "pMeshFile\r\n"
                                    "pMeshFile    \r\n"
                                    "pMeshFile      = a.geo\r\n"
                                    "pMeshFile      = b.geo  \r\n"
                                    " pMeshFile     = ignored.geo\r\n"
                                    "pMeshFile\tc.geo\r\n"
                                    "; " + std::string(1000000, 'x') + "\r\n"
                                    "pMeshFile      = lod3\\d.peo\r\n");
    const LodFile lod = readLodFile(dir.file("ship.lod"));
    ASSERT_TRUE(lod.exists);
    ASSERT_EQ(lod.levels.size(), 4u);
    const std::string folder = (dir.path() / "").string();
    EXPECT_EQ(lod.levels[0].name, "a.peo");
    EXPECT_EQ(lod.levels[0].path, folder + "a.peo");
    EXPECT_EQ(lod.levels[1].name, "b.peo"); // used without a further check
    EXPECT_EQ(lod.levels[2].name, "c.geo"); // exists as named
    EXPECT_EQ(lod.levels[3].path, folder + "lod3/d.peo");

    // With the flag set and no current path, the first level becomes the current geometry and the
    // other three are listed. The last one keeps its backslash as written in the file.
    const auto initial = lodListUpdate(lod, true, "");
    EXPECT_TRUE(initial.setsCurrentGeometry);
    EXPECT_EQ(initial.currentGeometryPath, folder + "a.peo");
    EXPECT_EQ(initial.entries, (std::vector<std::string>{"b.peo", "c.geo", "lod3\\d.peo"}));

    // The level matching the current path is left out although the path differs in case (C.GEO
    // against c.geo), and the first level is listed again.
    const auto added = lodListUpdate(lod, false, folder + "C.GEO");
    EXPECT_FALSE(added.setsCurrentGeometry);
    EXPECT_EQ(added.entries, (std::vector<std::string>{"a.peo", "b.peo", "lod3\\d.peo"}));
}

// A missing file is reported through exists rather than by throwing, and sets no geometry.
TEST(LodFile, MissingFileReadsNothing)
{
    TempDir dir;
    const LodFile lod = readLodFile(dir.file("none.lod"));
    EXPECT_FALSE(lod.exists);
    EXPECT_FALSE(lodListUpdate(lod, true, "").setsCurrentGeometry);
}

TEST(LodFile, RefusesNamesOutsideItsFolder)
{
    TempDir dir;
    // Each name reaches outside the folder: a parent step, a rooted path, a relative path that
    // climbs two levels, and a drive name. The offset 10 is where the pMeshFile line starts, after
    // the 10 bytes of "nLevels 1\n".
    for (const std::string name : {"..\\x.peo", "/etc/x.peo", "a/../../x.peo", "C:\\x.peo"}) {
        writeText(dir.file("ship.lod"), "nLevels 1\npMeshFile = " + name + "\n");
        try {
            readLodFile(dir.file("ship.lod"));
            ADD_FAILURE() << name;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.offset(), 10) << name;
        }
    }
}

// Type 5 and type 0 both have no name, and reading a name ignores nothing of its case. The object
// lookup returns the first match (1, not 2). A name that differs in case or is missing yields 0,
// the same index as the first object.
TEST(GunInfo, TypeNamesAndObjectLookUp)
{
    EXPECT_EQ(gunTypeName(kGunTypeNewGimble), "GUN_NewGimble");
    EXPECT_EQ(gunTypeName(5), "");
    EXPECT_EQ(gunTypeName(0), "");
    EXPECT_EQ(gunTypeFromName("GUN_MissileLauncher"), kGunTypeMissileLauncher);
    EXPECT_EQ(gunTypeFromName("gun_gimble"), kGunTypeNone);
    EXPECT_EQ(gunTypeCaption(kGunTypeMineLauncher), "Mines");

    ShipModel model;
    for (const char* name : {"Root", "Gun", "Gun"}) {
        PolygonObject o;
        o.name = name;
        model.objects.push_back(o);
    }
    EXPECT_EQ(objectIndexByName(model, "Gun"), 1);
    EXPECT_EQ(objectIndexByName(model, "gun"), 0);
    EXPECT_EQ(objectIndexByName(model, "Missing"), 0);
}
