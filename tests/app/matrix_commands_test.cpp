/*
 * Tests for the matrix page: ten text boxes hold position, rotation in degrees, shear and a
 * uniform scale, and applyMatrix turns them into the selected object's local matrix. They check
 * the sixteen shown matrix strings, the angles read back after reselecting, the values written to
 * the file, and that bad input or no selection changes nothing and posts one message.
 */
#include <gtest/gtest.h>

#include "app/matrix_commands.h"
#include "edit_fixture.h"

using namespace skelvar;
using test::EditFixture;

namespace {

// Box order is position x, y, z, then rotation, then shear, then scale.
void typeMatrix(Workspace& ws, const std::array<std::string, 10>& boxes)
{
    MatrixPage& p = ws.panels.matrix;
    p.posX = boxes[0], p.posY = boxes[1], p.posZ = boxes[2];
    p.rotX = boxes[3], p.rotY = boxes[4], p.rotZ = boxes[5];
    p.shearX = boxes[6], p.shearY = boxes[7], p.shearZ = boxes[8];
    p.scaleXYZ = boxes[9];
}

} // namespace

TEST(MatrixCommands, ApplyShowsTheNewRowsAndTheAnglesComeBack)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    f.click("Gun");
    typeMatrix(ws, {"1", "2", "3", "90", "0", "0", "0", "0", "0", "1"});
    ASSERT_TRUE(applyMatrix(ws));
    // The strings are row-major, with the translation in elements 3, 7 and 11. A 90 degree turn
    // about X puts -1 at element 6.
    const std::array<std::string, 16> rows{"1", "0", "0", "1", "0", "0", "-1", "2", "0", "1", "0", "3", "0", "0", "0", "1"};
    EXPECT_EQ(ws.panels.matrix.localmatrix, rows);
    EXPECT_EQ(f.object(1).localMatrix[6], -1.0f);
    EXPECT_TRUE(f.scene->called("frame", 1));
    EXPECT_TRUE(f.host.messages.empty());

    struct Case {
        std::array<std::string, 3> typed, shown;
    };
    // After reselecting, the angles are recomputed from the stored matrix, not taken from the
    // typed text. So 30, 20, 10 comes back as another triple, and 45 comes back as 44.999.
    const Case cases[] = {
        {{"90", "0", "0"}, {"90", "0", "0"}},
        {{"30", "20", "10"}, {"33.754", "11.824", "19.008"}},
        {{"0", "45", "0"}, {"0", "44.999", "0"}},
        {{"0", "30", "0"}, {"0", "30", "0"}},
    };
    for (const Case& c : cases) {
        f.click("Gun");
        typeMatrix(ws, {"0", "0", "0", c.typed[0], c.typed[1], c.typed[2], "0", "0", "0", "1"});
        ASSERT_TRUE(applyMatrix(ws));
        // Clicking Hull and then Gun refills the page from the model.
        f.click("Hull");
        f.click("Gun");
        EXPECT_EQ(ws.panels.matrix.rotX, c.shown[0]) << c.typed[0] << "," << c.typed[1] << "," << c.typed[2];
        EXPECT_EQ(ws.panels.matrix.rotY, c.shown[1]) << c.typed[0] << "," << c.typed[1] << "," << c.typed[2];
        EXPECT_EQ(ws.panels.matrix.rotZ, c.shown[2]) << c.typed[0] << "," << c.typed[1] << "," << c.typed[2];
    }

    // Shear and scale are stored as typed, and the matrix reaches the file.
    typeMatrix(ws, {"1.5", "-2", "1e3", "0", "0", "0", "0.25", "0", "-1", "2"});
    ASSERT_TRUE(applyMatrix(ws));
    ASSERT_TRUE(ws.savePeoOnly());
    const Matrix4 back = EditFixture::readBack(f.peo).objects[1].localMatrix;
    EXPECT_EQ(back[3], 1.5f);
    EXPECT_EQ(back[11], 1000.0f);
    EXPECT_EQ(back[12], 0.25f);
    EXPECT_EQ(back[14], -1.0f);
    EXPECT_EQ(back[15], 2.0f);
}

TEST(MatrixCommands, BadInputChangesNothing)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    f.click("Gun");
    const Matrix4 before = f.object(1).localMatrix;
    const MatrixPage shown = ws.panels.matrix;
    const std::array<std::string, 10> good{"1", "2", "3", "90", "0", "0", "0", "0", "0", "1"};
    for (std::size_t box = 0; box < good.size(); ++box) {
        for (const std::string bad : {"", "abc", "1e999", "1,5"}) {
            auto typed = good;
            typed[box] = bad;
            typeMatrix(ws, typed);
            EXPECT_FALSE(applyMatrix(ws)) << box << " " << bad;
        }
    }
    EXPECT_EQ(f.object(1).localMatrix, before);
    EXPECT_EQ(ws.panels.matrix.localmatrix, shown.localmatrix);
    // Ten boxes times four bad strings makes forty refused applies, with one message each.
    EXPECT_EQ(f.host.messages.size(), 40u);
    EXPECT_EQ(f.host.messages.front(), "Error in numeric input, please check and re-enter");

    // Nothing selected (a click on empty space) gives the same message.
    pickObjectFromHits(ws, {});
    typeMatrix(ws, good);
    EXPECT_FALSE(applyMatrix(ws));
    EXPECT_EQ(f.host.messages.back(), "Error in numeric input, please check and re-enter");
    EXPECT_EQ(f.object(1).localMatrix, before);
}
