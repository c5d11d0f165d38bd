/*
 * Tests readShpFile, which parses a ship text file into a gun table, a count of GUN lines, bound
 * objects, related file paths and warnings. When a gun setting does not fit the gun's type, it
 * asks a ShpQuestionHost a yes/no question. ScriptedQuestions answers from a fixed list and logs
 * every question, while FixedShpAnswers gives one answer throughout and counts the questions.
 * readText writes the given text to ship.shp in a temporary folder and reads it back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "base/format_error.h"
#include "shp/shp_reader.h"
#include "support/temp_dir.h"

using namespace skelvar;
using skelvar::test::TempDir;
using skelvar::test::writeText;

namespace {

// Answers from a script and records what was asked.
class ScriptedQuestions : public ShpQuestionHost {
public:
    explicit ScriptedQuestions(std::vector<bool> answers) : answers_(std::move(answers)) {}
    bool askYesNoWarning(const std::string& text, const std::string& title) override
    {
        // Text and title are joined with " | " so a test can compare the whole question as one
        // string.
        asked.push_back(text + " | " + title);
        // Once the script runs out, every further question is answered false. The counter still
        // advances, so later calls keep getting false.
        const bool a = next_ < answers_.size() ? answers_[next_] : false;
        ++next_;
        return a;
    }
    std::vector<std::string> asked;

private:
    std::vector<bool> answers_;
    std::size_t next_ = 0;
};

// The same ship.shp is overwritten on each call, so one folder serves a whole loop of cases.
ShpFileContents readText(const std::string& text, ShpQuestionHost& q, TempDir& dir)
{
    const std::string path = dir.file("ship.shp");
    writeText(path, text);
    return readShpFile(path, q);
}

} // namespace

// Keys count only between a GUN line and its closing brace. After the brace, the Type and
// BarrelLength lines are ignored, and so is the indented Type line. A tab separates a key from its
// value. A gun with no SlaveDriver gets -1, and settings that fit the type raise no question.
TEST(ShpReader, ReadsGunBlocksAndIgnoresKeysOutsideThem)
{
    TempDir dir;
    FixedShpAnswers never(false);
    const auto shp = readText("GUN 0\n"
                              "Type GUN_Gimble\n"
                              "BarrelLength\t2.5\n"
                              "RecoilLength 0.125\n"
                              "}\n"
                              "Type GUN_MineLauncher\n"
                              "BarrelLength 9\n"
                              "  Type GUN_MissileLauncher\n",
                              never, dir);
    ASSERT_EQ(shp.guns.size(), 1u);
    EXPECT_EQ(shp.gunLineCount, 1);
    EXPECT_EQ(shp.guns[0].gunType, kGunTypeGimble);
    EXPECT_FLOAT_EQ(shp.guns[0].barrelLength, 2.5f);
    EXPECT_FLOAT_EQ(shp.guns[0].recoilLength, 0.125f);
    EXPECT_EQ(shp.guns[0].slaveDriver, -1);
    EXPECT_EQ(never.asked(), 0);
}

// The indented Type, the unknown GUN_Laser and the tab-indented BarrelLength leave the defaults
// unchanged, even with a host that would answer yes.
TEST(ShpReader, IndentedKeysAndUnknownTypesChangeNothing)
{
    TempDir dir;
    FixedShpAnswers yes(true);
    const auto shp = readText("GUN 0\n  Type GUN_Gimble\nType GUN_Laser\n\tBarrelLength 4\n}\n", yes, dir);
    ASSERT_EQ(shp.guns.size(), 1u);
    EXPECT_EQ(shp.guns[0].gunType, kGunTypeNone);
    EXPECT_FLOAT_EQ(shp.guns[0].barrelLength, 0.0f);
}

// Gun 0 is a Gimble, so each of its two angle lines asks once, and the question names
// GUN_NewGimble. The first answer (No) drops maxturnangle and the second (Yes) keeps
// mindeclination. Gun 1 is a NewGimble and asks nothing.
TEST(ShpReader, AsksOnceForEachAngleLineOfAGunThatIsNotTurreted)
{
    TempDir dir;
    ScriptedQuestions q({false, true});
    const auto shp = readText("GUN 0\nType GUN_Gimble\nmaxturnangle 45\nmindeclination -10\n}\n"
                              "GUN 1\nType GUN_NewGimble\nminturnangle -30\nmaxdeclination 60\n}\n",
                              q, dir);
    ASSERT_EQ(q.asked.size(), 2u);
    EXPECT_EQ(q.asked[0], "Setting found for gun type 'GUN_NewGimble' but incorrect gun type in SHP file, "
                          "continue? | Skelvar SHP file reader");
    EXPECT_FLOAT_EQ(shp.guns[0].maxTurnAngle, 0.0f);     // answered No
    EXPECT_FLOAT_EQ(shp.guns[0].minDeclination, -10.0f); // answered Yes
    EXPECT_FLOAT_EQ(shp.guns[1].minTurnAngle, -30.0f);   // turreted: no question
    EXPECT_FLOAT_EQ(shp.guns[1].maxDeclination, 60.0f);
}

// A BindGun line placed before its gun's block still binds it, and text after the comma is
// ignored. Slaves take their driver's binding in table order. Gun 3's driver, gun 4, is only bound
// after gun 3 is handled, so gun 3 stays empty. Gun9 and Cannon give the two warnings.
TEST(ShpReader, BindingsAndSlaveDrivers)
{
    TempDir dir;
    FixedShpAnswers never(false);
    const auto shp = readText("BindGun Early Gun2,Barrel\n"     // before the block of its gun
                              "GUN 0\n}\nGUN 1\nSlaveDriver 0\n}\nGUN 2\n}\nGUN 3\nSlaveDriver 4\n}\n"
                              "GUN 4\nSlaveDriver 0\n}\n"
                              "BindGun Turret0 Gun0, extra\n"
                              "BindGun Lost Gun9\n"             // no such gun
                              "BindGun Odd Cannon\n",           // no number
                              never, dir);
    ASSERT_EQ(shp.guns.size(), 5u);
    EXPECT_EQ(shp.guns[0].boundObject, "Turret0");
    EXPECT_EQ(shp.guns[1].boundObject, "Turret0"); // slave of gun 0
    EXPECT_EQ(shp.guns[2].boundObject, "Early");
    EXPECT_EQ(shp.guns[3].boundObject, "");        // its driver comes later in the table
    EXPECT_EQ(shp.guns[4].boundObject, "Turret0");
    EXPECT_EQ(shp.warnings.size(), 2u);
}

// Backslashes become slashes and names are joined to the folder of the ship file. madPath is
// filled although no line names it.
TEST(ShpReader, PathsOfTheFamily)
{
    TempDir dir;
    FixedShpAnswers never(false);
    const auto shp = readText("LODFile  sub\\ship.lod\r\npMexData ship.mex\r\n", never, dir);
    const std::string folder = (dir.path() / "").string();
    EXPECT_EQ(shp.lodFilePath, folder + "sub/ship.lod");
    EXPECT_EQ(shp.mexPath, folder + "ship.mex");
    EXPECT_EQ(shp.madPath, folder + "ship.mad");
}

// Each offset is where the refused line starts: 8 after "GUN 0\n}\n" and 9 after "; header\n". The
// refused lines have a gun number too large, negative or not an integer, a path that leaves the
// folder or is rooted, and an LODFile with no value.
TEST(ShpReader, RefusesNamesAndNumbersThatCannotBeMeant)
{
    TempDir dir;
    FixedShpAnswers never(false);
    struct Case { std::string text; std::int64_t offset; };
    const std::vector<Case> cases = {
        {"GUN 0\n}\nGUN 2000000000\n", 8},
        {"GUN -1\n", 0},
        {"GUN 1e300\n", 0},
        {"; header\nLODFile ..\\..\\other.lod\n", 9},
        {"LODFile /etc/ship.lod\n", 0},
        {"LODFile\n", 0},
    };
    for (const auto& c : cases) {
        try {
            readText(c.text, never, dir);
            ADD_FAILURE() << c.text;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.offset(), c.offset) << c.text;
        }
    }
}

// GUN 3 makes the table four long, and the later GUN 1 fills index 1 without shrinking it.
// Million-character lines are read through, a Type that long is unknown, and both GUN lines are
// counted.
TEST(ShpReader, LongLinesAndDecreasingGunNumbers)
{
    TempDir dir;
    FixedShpAnswers never(false);
    const std::string longLine(1000000, 'x');
    const auto shp = readText("GUN 3\nType GUN_MineLauncher\n}\n" + longLine + "\nGUN 1\nType " + longLine +
                                  "\nBarrelLength " + std::string(500000, '7') + "\n}\n",
                              never, dir);
    ASSERT_EQ(shp.guns.size(), 4u); // gun 1 does not drop gun 3
    EXPECT_EQ(shp.guns[3].gunType, kGunTypeMineLauncher);
    EXPECT_EQ(shp.guns[1].gunType, kGunTypeNone);
    EXPECT_EQ(shp.gunLineCount, 2);
}

// A missing ship file throws, unlike a missing level file, which only reports exists as false.
TEST(ShpReader, MissingFileIsAFormatError)
{
    TempDir dir;
    FixedShpAnswers never(false);
    EXPECT_THROW(readShpFile(dir.file("none.shp"), never), FormatError);
}
