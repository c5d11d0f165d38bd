/*
 * Tests the SMD sequence path end to end. parseSequenceText turns text into a SequenceFile of
 * nodes and frames, or throws FormatError. convertSequenceRotation maps a bone's file angles to
 * keyframe angles and says whether the rotation order can be reproduced. importSequence and
 * importSequenceFile match bones to ship objects by name and build an AnimationSet, asking through
 * an SmdQuestions object when something doesn't fit. applySequenceImport then copies an Imported
 * result into a workspace and ship. The helpers below write SMD text from plain specs and answer
 * questions from a script while recording each one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <sstream>

#include "anim/anim_fixtures.h"
#include "anim/smd_file.h"
#include "anim/smd_import.h"
#include "anim/smd_rotation.h"
#include "base/atomic_file.h"
#include "support/temp_dir.h"

using namespace skelvar;
using namespace skelvar::test;

namespace {

// One node line: the parent is written exactly as given, so -1 marks a root and any other value
// reaches the parser unchecked.
struct NodeSpec {
    std::string name;
    int parent;
};
// x, y, z, rx, ry, rz of one bone.
using Pose = std::array<float, 6>;
// One "time" block; bones are numbered 0, 1, … in vector order, so the vector's length decides how
// many bone lines the frame has.
struct FrameSpec {
    float time;
    std::vector<Pose> bones;
};

// Builds LF-terminated SMD text with node ids taken from position, so ids are always 0..n-1 in
// order; numbers use default stream formatting, so 0.3f prints as "0.3" and 2.5 as "2.5".
std::string smdText(const std::vector<NodeSpec>& nodes, const std::vector<FrameSpec>& frames)
{
    std::ostringstream out;
    out << "version 1\nnodes\n";
    for (std::size_t j = 0; j < nodes.size(); ++j)
        out << j << " \"" << nodes[j].name << "\" " << nodes[j].parent << "\n";
    out << "end\nskeleton\n";
    for (const FrameSpec& frame : frames) {
        out << "time " << frame.time << "\n";
        for (std::size_t j = 0; j < frame.bones.size(); ++j) {
            out << j;
            for (float v : frame.bones[j])
                out << " " << v;
            out << "\n";
        }
    }
    // A single "end" closes the skeleton section; no triangles section follows.
    out << "end\n";
    return out.str();
}

// Answers questions from a list and remembers what was asked.
struct ScriptedQuestions : SmdQuestions {
    std::deque<bool> answers;
    std::vector<std::string> asked;
    // The question is recorded before answering, so tests see it even after the answers run out;
    // an empty queue answers false, which declines.
    bool ask(const std::string& text) override
    {
        asked.push_back(text);
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Zero position and zero rotation, used for bones whose pose doesn't matter to a test.
const Pose kRest{0, 0, 0, 0, 0, 0};

} // namespace

TEST(SmdFile, ParsesNodesAndFrames)
{
    // Mixes CRLF endings, a blank line, a comma between Hull's name and parent, a "+1e-2" value
    // and a trailing triangles section; all of these must be accepted.
    const std::string text = "version 1\r\n\r\nnodes\r\n0 \"root bone\" -1\r\n1 \"Hull\",0\r\nend\r\nskeleton\r\n"
                             "time 0\r\n0 1 2 3 0.1 0.2 0.3\r\n1 4 5 6 -0.5 0 +1e-2\r\n"
                             "time 2.5\r\n0 0 0 0 0 0 0\r\n1 0 0 0 0 0 0\r\nend\r\ntriangles\r\n";
    const SequenceFile file = parseSequenceText(text, "t.smd");
    ASSERT_EQ(file.nodes.size(), 2u);
    EXPECT_EQ(file.nodes[0].nodeName, "root bone");
    EXPECT_EQ(file.nodes[0].parentId, -1);
    EXPECT_EQ(file.nodes[1].nodeName, "Hull");
    EXPECT_EQ(file.nodes[1].parentId, 0);
    ASSERT_EQ(file.frames.size(), 2u);
    EXPECT_EQ(file.frames[1].frameTime, 2.5f);
    const SequenceBone& b = file.frames[0].bones[1];
    EXPECT_EQ(b.boneId, 1);
    // "+1e-2" must read as 0.01f, and "-0.5" must keep its sign.
    EXPECT_EQ((std::array<float, 6>{b.px, b.py, b.pz, b.rx, b.ry, b.rz}),
              (std::array<float, 6>{4, 5, 6, -0.5f, 0, 0.01f}));

    // Frames may also run to the end of the file.
    const std::string open = "version 1\nnodes\n0 \"r\" -1\nend\nskeleton\ntime 1\n0 0 0 0 0 0 0\n";
    // Has no closing "end" after the frame, yet one frame is still read.
    EXPECT_EQ(parseSequenceText(open, "t.smd").frames.size(), 1u);
}

TEST(SmdFile, MalformedTextRaisesFormatErrors)
{
    const std::string head = "version 1\nnodes\n";
    const std::string skeleton = "end\nskeleton\n";
    const std::string oneNode = head + "0 \"r\" -1\n" + skeleton;
    // A token of a million digits, used both as a node id and as a bone value, so huge numbers
    // must be rejected as format errors rather than overflow.
    const std::string longLine(1000000, '7');
    struct Case {
        const char* what;
        std::string text;
    };
    // Every case must raise FormatError; "what" names the case when one doesn't.
    const Case cases[] = {
        {"empty", ""},
        {"no nodes keyword", "version 1\nbones\n"},
        {"no node", head + skeleton + "time 0\n"},
        {"nodes never end", head + "0 \"r\" -1\n"},
        {"huge node id", head + "99999999999 \"r\" -1\n" + skeleton + "time 0\n0 0 0 0 0 0 0\n"},
        {"million-digit node id", head + longLine + " \"r\" -1\n" + skeleton},
        {"ids out of order", head + "1 \"r\" -1\n" + skeleton + "time 0\n0 0 0 0 0 0 0\n"},
        {"negative id", head + "-1 \"r\" -1\n" + skeleton},
        {"parent past the nodes", head + "0 \"r\" 5\n" + skeleton + "time 0\n0 0 0 0 0 0 0\n"},
        {"parent below -1", head + "0 \"r\" -7\n" + skeleton + "time 0\n0 0 0 0 0 0 0\n"},
        {"fractional parent", head + "0 \"r\" 0.5\n" + skeleton + "time 0\n0 0 0 0 0 0 0\n"},
        {"node line too short", head + "0 \"r\"\n" + skeleton},
        {"no skeleton", head + "0 \"r\" -1\nend\ntime 0\n"},
        {"no frame", oneNode},
        {"no frame before end", oneNode + "end\n"},
        {"frame without time", oneNode + "0 0 0 0 0 0 0\n"},
        {"time not a number", oneNode + "time soon\n0 0 0 0 0 0 0\n"},
        {"missing bone line", head + "0 \"r\" -1\n1 \"a\" 0\n" + skeleton + "time 0\n0 0 0 0 0 0 0\ntime 1\n"},
        {"bone line cut short", oneNode + "time 0\n0 0 0 0 0 0\n"},
        {"bone value not a number", oneNode + "time 0\n0 0 0 x 0 0 0\n"},
        {"bone value not finite", oneNode + "time 0\n0 0 0 inf 0 0 0\n"},
        {"bone angle not a number", oneNode + "time 0\n0 0 0 0 0 nan 0\n"},
        {"time not finite", oneNode + "time -inf\n0 0 0 0 0 0 0\n"},
        {"time past a float", oneNode + "time 1e39\n0 0 0 0 0 0 0\n"},
        {"bone value too large", oneNode + "time 0\n0 0 0 1e300 0 0 0\n"},
        {"million-character bone value", oneNode + "time 0\n0 " + longLine + " 0 0 0 0 0\n"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(parseSequenceText(c.text, "t.smd"), FormatError) << c.what;

    // A long line that holds a valid bone is read, the rest of it ignored.
    const std::string padded = oneNode + "time 0\n0 1 2 3 0 0 0" + std::string(1000000, ' ') + "9\n";
    EXPECT_EQ(parseSequenceText(padded, "t.smd").frames[0].bones[0].px, 1.0f);

    try {
        parseSequenceText(head + "0 \"r\" -1\n1 \"a\" 0\n" + skeleton + "time 0\n0 0 0 0 0 0 0\ntime 1\n", "t.smd");
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_EQ(e.offset(), 67); // the start of the second "time" line
        EXPECT_THAT(e.what(), testing::HasSubstr("line 9"));
    }
}

TEST(SmdRotation, SingleAxisTurnsMapToKeyframeAxes)
{
    struct Case {
        Vector3 file, expected;
    };
    // A file x turn is negated into x, a file y turn goes to z unchanged, and a file z turn is
    // negated into y; for example (0, 0, 0.3) gives (0, -0.3, 0).
    const Case cases[] = {
        {{0.3f, 0, 0}, {-0.3f, 0, 0}},
        {{0, 0.3f, 0}, {0, 0, 0.3f}},
        {{0, 0, 0.3f}, {0, -0.3f, 0}},
        {{-0.7f, 0, 0}, {0.7f, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SequenceRotation r = convertSequenceRotation(c.file.x, c.file.y, c.file.z);
        EXPECT_NEAR(r.angles.x, c.expected.x, 1e-6) << c.file.x << " " << c.file.y << " " << c.file.z;
        EXPECT_NEAR(r.angles.y, c.expected.y, 1e-6) << c.file.x << " " << c.file.y << " " << c.file.z;
        EXPECT_NEAR(r.angles.z, c.expected.z, 1e-6) << c.file.x << " " << c.file.y << " " << c.file.z;
        EXPECT_TRUE(r.orderMatches) << c.file.x << " " << c.file.y << " " << c.file.z;
    }
}

// A 0.3 rad turn about x gives a half angle of 0.15, so the quaternion's scalar is cos 0.15 and
// its only vector part is -sin 0.15 on x.
TEST(SmdRotation, FileQuaternionIsTheInverseOfTheReorderedTurn)
{
    const SequenceRotation r = convertSequenceRotation(0.3f, 0, 0);
    EXPECT_NEAR(r.fileQuat.s, std::cos(0.15), 1e-6);
    EXPECT_NEAR(r.fileQuat.x, -std::sin(0.15), 1e-6);
    EXPECT_NEAR(r.fileQuat.y, 0, 1e-6);
    EXPECT_NEAR(r.fileQuat.z, 0, 1e-6);
}

// Two radians about z yields angles whose order can't be reproduced, so orderMatches is false.
TEST(SmdRotation, TwoRadiansAboutZCannotBeReproduced)
{
    const SequenceRotation r = convertSequenceRotation(0, 0, 2.0f);
    EXPECT_FALSE(r.orderMatches);
}

// Three frames at times 0, 1 and 2 give one animation from 0 to 2. Each matched bone's track gets
// those three keys plus end keys at -1 and at the last time plus 1.
TEST(SmdImport, ThreeFramesMakeOneAnimationAndFiveKeyTracks)
{
    TempDir dir;
    const std::string path = dir.file("walk.smd");
    writeFileAtomically(path, smdText({{"root", -1}, {"Hull", 0}, {"Turret", 1}},
                                      {{0, {kRest, {1, 2, 3, 0.3f, 0, 0}, {4, 5, 6, 0, 0.3f, 0}}},
                                       {1, {kRest, {1, 2, 3, 0, 0, 0.3f}, kRest}},
                                       {2, {kRest, {7, 8, 9, 0, 0, 0}, kRest}}}));
    // Object order (ship, Turret, Hull) differs from node order (root, Hull, Turret), so tracks
    // follow nodes while animationIndices follow objects.
    const ShipModel model = shipWithObjects({"ship", "Turret", "Hull"});
    ScriptedQuestions questions;
    const SequenceImport result = importSequenceFile(path, model, questions);
    ASSERT_EQ(result.outcome, SequenceImportOutcome::Imported);
    EXPECT_TRUE(questions.asked.empty());

    const AnimationSet& set = result.animations;
    ASSERT_EQ(set.animations.size(), 1u);
    EXPECT_EQ(set.animations[0], animation("Animation_#1", 0, 2, 0));
    ASSERT_EQ(set.tracks.size(), 2u);
    EXPECT_EQ(set.tracks[0].name, "Hull"); // in node order
    EXPECT_EQ(set.tracks[1].name, "Turret");
    // The ship has no bone and gets -1; Turret links to track 1 and Hull to track 0.
    EXPECT_EQ(result.animationIndices, (std::vector<std::int16_t>{-1, 1, 0}));

    const AnimationTrack& hull = set.tracks[0];
    EXPECT_EQ(hull.animBits, 1u);
    ASSERT_EQ(hull.keyCount(), 5);
    std::vector<float> times;
    for (const Keyframe& k : hull.keys)
        times.push_back(k.time);
    EXPECT_EQ(times, (std::vector<float>{-1, 0, 1, 2, 3}));
    // Hull is the root's only child: its position is the root's (all zero).
    EXPECT_EQ(hull.keys[1].x, 0.0f);
    // Frame 0's Hull turn of 0.3 about file x becomes -0.3 about x.
    EXPECT_NEAR(hull.keys[1].rotX, -0.3f, 1e-6);
    EXPECT_NEAR(hull.keys[0].rotX, -0.3f, 1e-6); // the first end key holds frame 0's pose
    // Frame 1's 0.3 about file z becomes -0.3 about y.
    EXPECT_NEAR(hull.keys[2].rotY, -0.3f, 1e-6);
    const AnimationTrack& turret = set.tracks[1];
    // Turret isn't the root's child, so its file position (4, 5, 6) is kept as is.
    EXPECT_EQ(turret.keys[1].x, 4.0f);
    EXPECT_EQ(turret.keys[1].z, 6.0f);
    // Turret's 0.3 about file y in frame 0 becomes 0.3 about z.
    EXPECT_NEAR(turret.keys[1].rotZ, 0.3f, 1e-6);
    EXPECT_EQ(turret.keys[4].x, 0.0f); // the last end key holds the last frame's pose
    EXPECT_EQ(turret.keys[4].time, 3.0f);
    EXPECT_EQ(turret.keys[1].tension, 0.0f);

    // The workspace starts with an unrelated track and object 0 linked to it; applying replaces
    // the whole set and every object's index.
    AnimationSet workspace;
    workspace.tracks = {track("old", {key(-1), key(0), key(1)})};
    ShipModel ship = model;
    ship.objects[0].animationIndex = 0;
    applySequenceImport(result, workspace, ship);
    EXPECT_EQ(workspace, set);
    EXPECT_EQ(ship.objects[0].animationIndex, -1);
    EXPECT_EQ(ship.objects[1].animationIndex, 1);
    EXPECT_EQ(ship.objects[2].animationIndex, 0);

    // A missing file is reported as an outcome, not thrown.
    EXPECT_EQ(importSequenceFile(dir.file("none.smd"), model, questions).outcome,
              SequenceImportOutcome::FileMissing);
}

// The root's position (1, 2, 3) moves to Hull, its only child, in preview axes: x stays, y takes
// z, and z takes -y, giving (1, 3, -2). Hull's own (9, 9, 9) is dropped, and the root is left at
// zero with an identity quaternion.
TEST(SmdImport, RootChildCarriesTheRootsMovementInPreviewAxes)
{
    const SequenceFile file = parseSequenceText(
        smdText({{"root", -1}, {"Hull", 0}, {"Gun", 1}},
                {{0, {{1, 2, 3, 0, 0, 0}, {9, 9, 9, 0, 0, 0}, {4, 5, 6, 0, 0, 0}}}}),
        "t.smd");
    ScriptedQuestions questions;
    const SequenceImport result = importSequence(file, shipWithObjects({"ship", "Hull", "Gun"}), questions);
    ASSERT_EQ(result.outcome, SequenceImportOutcome::Imported);
    EXPECT_EQ(result.animations.tracks[0].keys[1], key(0, 1, 3, -2));
    EXPECT_EQ(result.animations.tracks[1].keys[1], key(0, 4, 5, 6));
    const SequenceBone& root = result.sequence.frames[0].bones[0];
    EXPECT_EQ(root.px, 0.0f);
    EXPECT_EQ(root.fileQuat, Quaternion{});

    // With two children of the root, nobody takes its movement.
    const SequenceFile two = parseSequenceText(
        smdText({{"root", -1}, {"Hull", 0}, {"Gun", 0}},
                {{0, {{1, 2, 3, 0, 0, 0}, {9, 9, 9, 0, 0, 0}, {4, 5, 6, 0, 0, 0}}}}),
        "t.smd");
    // With two children the root's movement goes nowhere, so Hull keeps (9, 9, 9).
    EXPECT_EQ(importSequence(two, shipWithObjects({"ship", "Hull", "Gun"}), questions).animations.tracks[0].keys[1],
              key(0, 9, 9, 9));
    EXPECT_TRUE(questions.asked.empty());
}

// Mast has no object and Spare has no bone, but only one question is asked however many names
// mismatch.
TEST(SmdImport, UnmatchedBoneNamesAskOnce)
{
    const SequenceFile file = parseSequenceText(
        smdText({{"root", -1}, {"Hull", 0}, {"Mast", 1}, {"Flag", 2}}, {{0, {kRest, kRest, kRest, kRest}}}), "t.smd");
    const ShipModel model = shipWithObjects({"ship", "Hull", "Flag", "Spare"});

    ScriptedQuestions no;
    no.answers = {false};
    EXPECT_EQ(importSequence(file, model, no).outcome, SequenceImportOutcome::Declined);
    EXPECT_EQ(no.asked, std::vector<std::string>{"Not all bone names match! Do you wish to continue? "});

    ScriptedQuestions yes;
    yes.answers = {true};
    const SequenceImport result = importSequence(file, model, yes);
    ASSERT_EQ(result.outcome, SequenceImportOutcome::Imported);
    EXPECT_EQ(yes.asked.size(), 1u);
    ASSERT_EQ(result.animations.tracks.size(), 2u);
    EXPECT_EQ(result.animations.tracks[0].name, "Hull");
    EXPECT_EQ(result.animations.tracks[1].name, "Flag");
    // With "yes", only the matched bones Hull and Flag get tracks; ship and Spare stay at -1.
    EXPECT_EQ(result.animationIndices, (std::vector<std::int16_t>{-1, 0, 1, -1}));

    // A declined import changes nothing.
    AnimationSet workspace;
    workspace.tracks = {track("Spare", {key(-1), key(0), key(1)})};
    ShipModel ship = model;
    ship.objects[3].animationIndex = 0;
    const AnimationSet before = workspace;
    // A Declined result must leave both the workspace and the ship's links untouched.
    applySequenceImport(importSequence(file, model, no), workspace, ship);
    EXPECT_EQ(workspace, before);
    EXPECT_EQ(ship.objects[3].animationIndex, 0);
}

// Hull's 2 rad z turn fails in frames 0 and 2, while 0.3 in frame 1 passes. Accepting both gives
// two questions; the default "no" stops after the first.
TEST(SmdImport, RotationOrderQuestionComesForEveryFailingBone)
{
    const SequenceFile file = parseSequenceText(
        smdText({{"root", -1}, {"Hull", 0}},
                {{0, {kRest, {0, 0, 0, 0, 0, 2.0f}}}, {1, {kRest, {0, 0, 0, 0, 0, 0.3f}}},
                 {2, {kRest, {0, 0, 0, 0, 0, 2.0f}}}}),
        "t.smd");
    const ShipModel model = shipWithObjects({"ship", "Hull"});
    // The question text must match byte for byte, including its CRLF.
    const std::string question = "Skelvar detected an inappropriate rotation order (i.e. \xC3\xB2ther than Z -> Y -> X)."
                                 "\r\nYour animation will probably be disrupted. Continue?";

    ScriptedQuestions no;
    EXPECT_EQ(importSequence(file, model, no).outcome, SequenceImportOutcome::Declined);
    EXPECT_EQ(no.asked, std::vector<std::string>{question});

    ScriptedQuestions yes;
    yes.answers = {true, true};
    EXPECT_EQ(importSequence(file, model, yes).outcome, SequenceImportOutcome::Imported);
    EXPECT_EQ(yes.asked, (std::vector<std::string>{question, question}));
}

// Error messages quote the offending text with control bytes escaped: a carriage return shows as
// \r inside quotes, and other control bytes as \x hex escapes.
TEST(SmdFile, QuotedLinesShowControlCharactersEscaped)
{
    const std::string oneNode = "version 1\nnodes\n0 \"r\" -1\nend\nskeleton\n";
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {oneNode + "time 0\n0 0 0 x\r 0 0 0\n", "\"x\\r\""},
        {oneNode + "time \x1b[1m\n0 0 0 0 0 0 0\n", "\\x1b[1m"},
        {"version 1\nnodes\n0\t\"r\" \x01\nend\n", "\\x01"},
    };
    for (const Case& c : cases) {
        try {
            parseSequenceText(c.text, "t.smd");
            ADD_FAILURE() << c.shown;
        } catch (const FormatError& e) {
            const std::string message = e.what();
            for (const char ch : message)
                EXPECT_FALSE(static_cast<unsigned char>(ch) < 32 || ch == 0x7f) << c.shown << ": " << message;
            EXPECT_THAT(message, testing::HasSubstr(c.shown));
        }
    }
}
