/*
 * Drives the tools commands on an EditFixture's workspace and checks their effects. Those effects
 * cover the model, the animation keys, the extension chunks, the panel texts, the information
 * lines, the host messages and the scene. Cloning, size presets, scaling by percent or to a size,
 * mirroring the base object, copying a rotation and baking a translation each get a test. Each
 * test makes its own fixture, and the rotate test makes one per case, so no case sees another's
 * edits. Vertex snapshots are taken by value so the state before an edit can be compared with the
 * one after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/tools_commands.h"
#include "edit_fixture.h"

using namespace skelvar;
using test::EditFixture;

namespace {

// Returns a copy, taken through at(), so a wrong index throws instead of reading past the end.
std::vector<Vertex> verticesOf(const Workspace& ws, int i) { return ws.model.objects.at(static_cast<std::size_t>(i)).vertices; }

// Compares coordinate by coordinate with EXPECT_FLOAT_EQ, which allows a few units in the last
// place, and tags each failure with the vertex index.
void expectScaled(const std::vector<Vertex>& before, const std::vector<Vertex>& after, float factor)
{
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_FLOAT_EQ(after[k].x, before[k].x * factor) << k;
        EXPECT_FLOAT_EQ(after[k].y, before[k].y * factor) << k;
        EXPECT_FLOAT_EQ(after[k].z, before[k].z * factor) << k;
    }
}

// Appends a track named after the object with two equal keys at (x, -x) and points the object's
// animationIndex at it, the last track. The scale tests read these keys back: x = 1.5 at 200 %
// must become 3.0.
void addTrack(Workspace& ws, int object, float x)
{
    Keyframe key;
    key.x = x;
    key.y = -x;
    ws.animations.tracks.push_back(AnimationTrack{ws.model.objects[static_cast<std::size_t>(object)].name, 0, {key, key}});
    ws.model.objects[static_cast<std::size_t>(object)].animationIndex =
        static_cast<std::int16_t>(ws.animations.tracks.size() - 1);
}

} // namespace

TEST(ToolsCommands, CloneObjectCopiesWhatTheFileHolds)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    addTrack(ws, 1, 1);
    // Cloning object 1 into slot 4 returns that slot and raises the object count from 4 to 5. The
    // copy points back at its source through sharedWith.
    ASSERT_EQ(cloneObject(ws, 1, 4, "Copy"), 4);
    const PolygonObject& src = f.object(1);
    const PolygonObject& copy = f.object(4);
    EXPECT_EQ(ws.model.objectCount, 5);
    EXPECT_EQ(copy.name, "Copy");
    EXPECT_EQ(copy.sharedWith, 1);
    EXPECT_EQ(copy.polygons, src.polygons);
    EXPECT_EQ(copy.faceNormals, src.faceNormals);
    EXPECT_EQ(copy.flags, src.flags);
    EXPECT_EQ(copy.localMatrix, src.localMatrix);
    ASSERT_EQ(copy.vertices.size(), src.vertices.size());
    EXPECT_EQ(copy.vertices[1].x, src.vertices[1].x);
    // The copy's vertices lose their normal references, matching the vertex normals that are not
    // copied.
    EXPECT_EQ(copy.vertices[1].normalIndex, 0);
    // The copy takes no animation and no place in the hierarchy, even though the source was given
    // a track above.
    EXPECT_EQ(copy.animationIndex, -1);
    EXPECT_EQ(copy.mother + copy.daughter + copy.sister, 0);
    // Normals and extents are not copied, and the counts agree with that.
    EXPECT_TRUE(copy.vertexNormals.empty());
    EXPECT_EQ(copy.vertexNormalCount, 0);
    ws.showObjectProperties(4);
    // With no extents copied, all nine size labels read "0".
    EXPECT_EQ(ws.panels.lblObjectSize, std::vector<std::string>(9, "0"));
    EXPECT_TRUE(f.saw("Increasing total objects: 5"));
    EXPECT_TRUE(f.saw("Creating: 4 Copy"));
    EXPECT_TRUE(f.scene->called("added", 4));
    // Index 9 names no object, so the clone is refused with -1.
    EXPECT_EQ(cloneObject(ws, 9, 5, "Nothing"), -1);
}

TEST(ToolsCommands, SizePresets)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    ToolsPage& tp = ws.panels.tools;
    struct Case {
        float viewScale;
        int entry;
        std::string text;
    };
    // The expected texts fit percent = preset × 100 / viewScale. Entry 0 gives 6000 at scale 1 and
    // 6000 / 7 ≈ 857.143 at scale 7, so its preset is 60. Entry 2 is 400 (200 % at scale 200) and
    // entry 5 is 7000 (1400000 % at scale 0.5). Each preset also disables the box.
    for (const Case& c : {Case{1, 0, "6000"}, Case{200, 2, "200"}, Case{7, 0, "857.143"}, Case{0.5f, 5, "1400000"}}) {
        ws.viewScale = c.viewScale;
        chooseSizePreset(ws, c.entry);
        EXPECT_EQ(tp.txtScaleAmount, c.text) << c.viewScale << " " << c.entry;
        EXPECT_FALSE(tp.scaleAmountEnabled);
    }
    // Entry 6 enables the box for typing and keeps the last text.
    chooseSizePreset(ws, 6);
    EXPECT_TRUE(tp.scaleAmountEnabled);
    EXPECT_EQ(tp.txtScaleAmount, "1400000");
    // A ship of points has nothing to measure against: the box stays.
    ws.viewScale = 0;
    chooseSizePreset(ws, 1);
    EXPECT_EQ(tp.txtScaleAmount, "1400000");
}

TEST(ToolsCommands, ScaleAllAndSelected)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    ToolsPage& tp = ws.panels.tools;
    addTrack(ws, 1, 1.5f);
    // Snapshots by value, so the later comparisons see the ship before the scale.
    const std::vector<Vertex> hull = verticesOf(ws, 0), barrel = verticesOf(ws, 2);
    const Matrix4 barrelMatrix = f.object(2).localMatrix;
    const MexChunk box = ws.mex.chunks[1];

    tp.txtScaleAmount = "200";
    ASSERT_TRUE(scaleObjects(ws));
    expectScaled(hull, verticesOf(ws, 0), 2);
    expectScaled(barrel, verticesOf(ws, 2), 2);
    // Entries 3 and 7 are translation entries and scale with the vertices; entry 12 lies outside
    // the translation and must stay.
    EXPECT_EQ(f.object(2).localMatrix[3], barrelMatrix[3] * 2);
    EXPECT_EQ(f.object(2).localMatrix[7], barrelMatrix[7] * 2);
    EXPECT_EQ(f.object(2).localMatrix[12], barrelMatrix[12]); // shear stays
    EXPECT_FLOAT_EQ(f.object(0).size.x, 2 * (hull.back().x - hull.front().x));
    // The key added above with x = 1.5 doubles to 3.
    EXPECT_EQ(ws.animations.tracks[0].keys[0].x, 3.0f);
    // The extension chunk's direction scales by the same factor.
    EXPECT_EQ(ws.mex.chunks[1].direction.x, box.direction.x * 2);
    EXPECT_TRUE(f.scene->called("rebuild", 3));
    EXPECT_EQ(f.host.messages.back(), "Scaling complete");
    EXPECT_TRUE(f.saw("Rescaling object 2: Barrel to 200 %"));
    // After scaling, viewScale is recomputed as the largest absolute x or y size among objects 0
    // and 3.
    EXPECT_FLOAT_EQ(ws.viewScale, std::max({std::abs(f.object(3).size.x), std::abs(f.object(3).size.y),
                                            std::abs(f.object(0).size.x), std::abs(f.object(0).size.y)}));

    // "Selected": the vertices only, not the translation.
    f.click("Barrel");
    const std::vector<Vertex> barrel2 = verticesOf(ws, 2), gun = verticesOf(ws, 1);
    const Matrix4 m = f.object(2).localMatrix;
    // Scope 1 is "Selected": only the clicked Barrel scales, and the Gun's vertices stay.
    tp.objectScope = 1;
    tp.txtScaleAmount = "50";
    ASSERT_TRUE(scaleObjects(ws));
    expectScaled(barrel2, verticesOf(ws, 2), 0.5f);
    EXPECT_EQ(f.object(2).localMatrix, m);
    EXPECT_EQ(verticesOf(ws, 1), gun);

    // The scaled ship reaches the file.
    ASSERT_TRUE(ws.savePeoOnly());
    // Reading the saved geometry back shows the scaled vertices and translation reached the file.
    const ShipModel back = EditFixture::readBack(f.peo);
    EXPECT_EQ(back.objects[0].vertices[1].x, f.object(0).vertices[1].x);
    EXPECT_EQ(back.objects[2].localMatrix[3], barrelMatrix[3] * 2);
}

TEST(ToolsCommands, ScaleOptionsAndRefusals)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    ToolsPage& tp = ws.panels.tools;
    const ShipModel original = ws.model;

    // "1e999" is out of float range and is refused with the same message as text that is no number
    // at all.
    for (const std::string bad : {"", "abc", "1e999"}) {
        tp.txtScaleAmount = bad;
        EXPECT_FALSE(scaleObjects(ws)) << bad;
        EXPECT_EQ(f.host.messages.back(), "Please enter a numeric scale amount") << bad;
    }
    tp.txtScaleAmount = "200";
    // "Selected" with nothing selected is refused before any vertex moves.
    tp.objectScope = 1;
    EXPECT_FALSE(scaleObjects(ws));
    EXPECT_EQ(f.host.messages.back(), "Please select an object first!");
    EXPECT_EQ(verticesOf(ws, 0), original.objects[0].vertices);

    // Only "MAD": keys change, vertices don't, the message still shows.
    tp.objectScope = 0;
    // Only the MAD box stays ticked. The new track's keys scale (y = -2 becomes -4 at 200 %),
    // while object 3's vertices stay.
    tp.scalePeo = tp.scaleMex = false;
    addTrack(ws, 3, 2);
    const std::size_t shown = f.host.messages.size();
    ASSERT_TRUE(scaleObjects(ws));
    EXPECT_EQ(ws.animations.tracks[0].keys[1].y, -4.0f);
    EXPECT_EQ(verticesOf(ws, 3), original.objects[3].vertices);
    // The message count grows by exactly one, so "Scaling complete" is shown once.
    EXPECT_EQ(f.host.messages.size(), shown + 1);

    // None ticked: the information line only.
    tp.scaleMad = false;
    f.infoLines.clear();
    ASSERT_TRUE(scaleObjects(ws));
    EXPECT_EQ(f.host.messages.size(), shown + 1);
    EXPECT_TRUE(f.saw("Scaling complete"));
}

TEST(ToolsCommands, ScaleToUnits)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    ToolsPage& tp = ws.panels.tools;
    ASSERT_GT(f.object(0).size.z, 0.0f);
    // The clone has no extents, so its z size is 0.
    ASSERT_EQ(cloneObject(ws, 3, 4, "Flat"), 4); // a clone has no extents yet
    const std::vector<Vertex> flat = verticesOf(ws, 4);
    const MexChunk box = ws.mex.chunks[1];
    // Unit 1 takes the amount as a target size along z rather than a percentage, so each object
    // with a z extent ends at 10.
    tp.scaleUnit = 1;
    tp.txtScaleAmount = "10";
    ASSERT_TRUE(scaleObjects(ws));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(f.object(i).size.z, 10.0f, 1e-4f) << i;
    // No size along z: skipped with a line, not divided by zero.
    EXPECT_EQ(verticesOf(ws, 4), flat);
    // A zero size would give the factor 10 / 0, so the object is skipped with this line instead.
    EXPECT_TRUE(f.saw("Object 4: Flat has no size along z and was not scaled"));
    // The extensions follow object 0's new size: about 100 %.
    EXPECT_NEAR(ws.mex.chunks[1].direction.z, box.direction.z, 1e-5f);
    // Every chunk's position and direction must stay finite, so no infinite or NaN factor reached
    // them.
    for (const MexChunk& c : ws.mex.chunks)
        EXPECT_TRUE(std::isfinite(c.position.x) && std::isfinite(c.direction.z));
}

TEST(ToolsCommands, RotateMirrorsTheBaseObject)
{
    struct Case {
        int axis, amount;
        Vertex expected;
    };
    // From vertex (1,2,3), amount 0 swaps two axes: y and z for axis 0, x and z for axis 1, x and
    // y for axis 2. Amount 1 negates z, x or y. Each is a mirror, which reverses the winding of
    // every triangle.
    const Case cases[] = {
        {0, 0, {1, 3, 2, 0}}, {0, 1, {1, 2, -3, 0}}, {1, 0, {3, 2, 1, 0}},
        {1, 1, {-1, 2, 3, 0}}, {2, 0, {2, 1, 3, 0}}, {2, 1, {1, -2, 3, 0}},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case, so each mirror starts from the same ship.
        EditFixture f(false);
        Workspace& ws = *f.ws;
        Vertex& v = f.object(0).vertices[0];
        // Keeps normalIndex so only the position is set.
        v = Vertex{1, 2, 3, v.normalIndex};
        const Polygon before = f.object(0).polygons[0];
        const std::vector<Vertex> gun = verticesOf(ws, 1);
        ws.panels.tools.rotateAxis = c.axis;
        ws.panels.tools.rotateAmount = c.amount;
        ASSERT_TRUE(rotateBaseObject(ws));
        const Vertex& r = f.object(0).vertices[0];
        // normalIndex is zeroed in the comparison, so only the position is checked.
        EXPECT_EQ((Vertex{r.x, r.y, r.z, 0}), c.expected) << c.axis << " " << c.amount;
        const Polygon& p = f.object(0).polygons[0];
        EXPECT_EQ(p.vertex0, before.vertex0);
        // The second and third corners trade places to undo the reversed winding, and the first
        // stays put.
        EXPECT_EQ(p.vertex1, before.vertex2);
        EXPECT_EQ(p.vertex2, before.vertex1);
        // Each corner keeps its texture coordinates.
        EXPECT_EQ(p.s1, before.s2);
        EXPECT_EQ(p.t2, before.t1);
        // Only the base object is mirrored; the Gun's vertices are untouched.
        EXPECT_EQ(verticesOf(ws, 1), gun);
        EXPECT_GE(f.object(0).maxExtent.z, 0.0f);
        // Extents are recomputed after the mirror, and size.x is their difference.
        EXPECT_EQ(f.object(0).size.x, f.object(0).maxExtent.x - f.object(0).minExtent.x);
        EXPECT_TRUE(f.saw("Rotating object 0: Hull"));
    }
}

TEST(ToolsCommands, CopyRotationAndBake)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const std::string programLog = f.dir.file("skelvar.log");
    // The program log goes to a file in the fixture's folder so its text can be read at the end.
    f.log.startProgramLog(programLog);

    // Nothing selected: bake refuses, copy does nothing.
    EXPECT_FALSE(bakeVertices(ws));
    EXPECT_EQ(f.host.messages.back(), "Please select an object first!");

    Matrix4& barrel = f.object(2).localMatrix;
    // Rotation entries 1 and 4 are set on Barrel, and its translation entry 3 is set to 77, which
    // must not be copied.
    barrel[1] = 0.5f;
    barrel[4] = -0.5f;
    barrel[3] = 77;
    f.click("Engine");
    const Matrix4 engine = f.object(3).localMatrix;
    ws.panels.advanced.chosenMatrixObject = "Barrel";
    copyRotationValues(ws);
    // The upper-left 3x3 block is copied from Barrel. The translation column (3, 7, 11) and the
    // bottom row (12 to 15) stay as Engine had them.
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_EQ(f.object(3).localMatrix[k], barrel[k]) << k;
    for (int k : {3, 7, 11, 12, 13, 14, 15})
        EXPECT_EQ(f.object(3).localMatrix[k], engine[k]) << k;
    // The matrix panel shows the copied value as text.
    EXPECT_EQ(ws.panels.matrix.localmatrix[1], "0.5");
    ws.panels.advanced.chosenMatrixObject = "No such object"; // object 0 stands in
    copyRotationValues(ws);
    // Copying from an unknown name takes object 0's rotation.
    EXPECT_EQ(f.object(3).localMatrix[1], f.object(0).localMatrix[1]);

    Matrix4& m = f.object(3).localMatrix;
    // Translation (10, 0, -5) on Engine, the selected object.
    m[3] = 10;
    m[7] = 0;
    m[11] = -5;
    const std::vector<Vertex> before = verticesOf(ws, 3);
    // Baking adds the translation to every vertex and zeroes it in the matrix: x gains 10 and z
    // loses 5.
    ASSERT_TRUE(bakeVertices(ws));
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(f.object(3).vertices[k].x, before[k].x + 10);
        EXPECT_EQ(f.object(3).vertices[k].y, before[k].y);
        EXPECT_EQ(f.object(3).vertices[k].z, before[k].z - 5);
    }
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[11], 0.0f);
    EXPECT_EQ(ws.panels.advanced.lblBakeStatus, "Bake complete!");
    EXPECT_EQ(ws.panels.matrix.posX, "0");
    // Flushed before the file is read, so the expected lines are in it.
    f.log.flush();
    std::ifstream in(programLog);
    std::stringstream text;
    text << in.rdbuf();
    // The log records the translation entries X, Y and Z before they are zeroed.
    EXPECT_NE(text.str().find("Baking....\nMatrix Values: \nX: 10\nY: 0\nZ: -5\n0: "), std::string::npos);
}
