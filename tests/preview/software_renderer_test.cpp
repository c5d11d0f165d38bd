#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "preview/software_renderer.h"
#include "support/one_mesh_scene.h"

namespace skelvar {
namespace {

constexpr int kSize = 40;
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The camera at the origin looks along +Z with +Y up; at distance 5 a
// 2 x 2 square (square(5, 1, ...)) covers the middle fifth of each side of the picture
// (pixels 12 to 27). The background is dark grey.
struct PaintStage : test::OneMeshScene {
    PaintStage() : OneMeshScene(kSize, 0x202020) { mesh->setRenderMode(kRenderSolidUnlit); }

    RgbaImage draw(bool transparent = false, int samples = 1) const
    {
        SoftwareRenderOptions options;
        options.samples = samples;
        options.transparentBackground = transparent;
        return renderSceneInSoftware(scene, options);
    }
};

PackedColour colourAt(const RgbaImage& p, int x, int y)
{
    const std::uint8_t* c = p.pixel(x, y);
    return (PackedColour{c[0]} << 16) | (PackedColour{c[1]} << 8) | c[2];
}

int alphaAt(const RgbaImage& p, int x, int y) { return p.pixel(x, y)[3]; }

TEST(SoftwareRenderer, AFrontFaceShowsItsColourOverTheBackgroundOrNothing)
{
    PaintStage s;
    s.mesh->addFace(PaintStage::square(5, 1, 0xFF8000));
    const RgbaImage opaque = s.draw();
    ASSERT_EQ(opaque.width, kSize);
    ASSERT_EQ(opaque.height, kSize);
    EXPECT_EQ(colourAt(opaque, 20, 20), 0xFF8000u);
    EXPECT_EQ(colourAt(opaque, 13, 26), 0xFF8000u);
    EXPECT_EQ(colourAt(opaque, 2, 2), 0x202020u);
    EXPECT_EQ(colourAt(opaque, 20, 30), 0x202020u);
    EXPECT_EQ(alphaAt(opaque, 2, 2), 255);

    const RgbaImage transparent = s.draw(true);
    EXPECT_EQ(alphaAt(transparent, 20, 20), 255);
    EXPECT_EQ(alphaAt(transparent, 2, 2), 0);
}

TEST(SoftwareRenderer, BackFacesAreLeftOut)
{
    PaintStage s;
    s.mesh->addFace(PaintStage::square(5, 1, 0xFF8000, false));
    EXPECT_EQ(colourAt(s.draw(), 20, 20), 0x202020u);
}

TEST(SoftwareRenderer, TheNearerFaceWinsWhicheverComesFirst)
{
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        PaintStage s;
        const Face nearFace = PaintStage::square(4, 1, 0x00FF00), farFace = PaintStage::square(8, 4, 0xFF0000);
        s.mesh->addFace(nearFirst ? nearFace : farFace);
        s.mesh->addFace(nearFirst ? farFace : nearFace);
        const RgbaImage p = s.draw();
        EXPECT_EQ(colourAt(p, 20, 20), 0x00FF00u);
        EXPECT_EQ(colourAt(p, 6, 6), 0xFF0000u);
    }
}

TEST(SoftwareRenderer, AFloorReachingBehindTheCameraIsCutAtTheFrontPlane)
{
    // A floor one unit below the eye from 10 behind to 10 in front: seen
    // from above, it fills the picture below the horizon and nothing above.
    // Corners behind the camera projected as they are would turn it over.
    PaintStage s;
    Face floor;
    floor.addCorner(-10, -1, -10);
    floor.addCorner(-10, -1, 10);
    floor.addCorner(10, -1, 10);
    floor.addCorner(10, -1, -10);
    floor.setColour(0xFFFFFF);
    s.mesh->addFace(floor);
    const RgbaImage p = s.draw();
    for (int x : {0, 20, 39}) {
        EXPECT_EQ(colourAt(p, x, 39), 0xFFFFFFu) << x;
        EXPECT_EQ(colourAt(p, x, 0), 0x202020u) << x;
        EXPECT_EQ(colourAt(p, x, 19), 0x202020u) << x;
    }
}

TEST(SoftwareRenderer, TexturesAreSampledAndTintedByHalfTheFaceColour)
{
    // Left half red, right half blue; the face's texture positions run
    // from 0 on the left to 1 on the right.
    const TextureHandle texture = Texture::fromRgba(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    struct Case {
        PackedColour face, left, right;
    };
    for (const Case& c : {Case{0xFFFFFF, 0xFF0000, 0x0000FF}, Case{0x000000, 0x800000, 0x000080}}) {
        SCOPED_TRACE(c.face);
        PaintStage s;
        Face f = PaintStage::square(5, 1, c.face);
        f.setTexture(texture);
        for (int k = 0; k < 4; ++k)
            f.setTextureCoordinates(k, k < 2 ? 0.0f : 1.0f, 0.5f);
        s.mesh->addFace(f);
        const RgbaImage p = s.draw();
        EXPECT_EQ(colourAt(p, 14, 20), c.left);
        EXPECT_EQ(colourAt(p, 25, 20), c.right);
    }
}

TEST(SoftwareRenderer, LitFacesTakeTheLightAndAQuarterOfAmbient)
{
    struct Case {
        bool light;
        bool facing;
        PackedColour expected;
    };
    // White faces: lit straight on they saturate; turned away or without
    // a light only the ambient quarter is left.
    for (const Case& c : {Case{true, true, 0xFFFFFF}, Case{false, true, 0x404040}, Case{true, false, 0x404040}}) {
        SCOPED_TRACE(::testing::Message() << c.light << c.facing);
        PaintStage s;
        s.mesh->setRenderMode(kRenderSolidFlatLit);
        s.mesh->addFace(PaintStage::square(5, 1, 0xFFFFFF));
        if (c.light) {
            auto lamp = Frame::create(s.scene.root());
            lamp->setPosition(nullptr, {0, 0, c.facing ? 0.0f : 10.0f});
            lamp->addLight(Light::createPoint(0xFFFFFF));
        }
        EXPECT_EQ(colourAt(s.draw(), 20, 20), c.expected);
    }
}

TEST(SoftwareRenderer, FacesWithCornersThatAreNotNumbersAreLeftOut)
{
    for (float bad : {kNotANumber, kInfinity, -kInfinity}) {
        SCOPED_TRACE(bad);
        PaintStage s;
        Face f;
        f.addCorner(-1, -1, 5);
        f.addCorner(bad, 1, 5);
        f.addCorner(1, bad, 5);
        f.setColour(0xFFFFFF);
        s.mesh->addFace(f);
        s.mesh->addFace(PaintStage::square(6, 0.5f, 0x00FF00));
        const RgbaImage p = s.draw();
        EXPECT_EQ(colourAt(p, 20, 20), 0x00FF00u);
        EXPECT_EQ(colourAt(p, 1, 1), 0x202020u);
    }
}

TEST(SoftwareRenderer, EdgePixelsAreTheShareOfTheirPointsCovered)
{
    // The square's sides fall a quarter of a pixel into columns 11 and 28:
    // with 4 x 4 points each, those two pixels of a row are partly covered.
    PaintStage s;
    s.mesh->addFace(PaintStage::square(5, 1.03f, 0xFFFFFF));
    const RgbaImage p = s.draw(true, 4);
    int partial = 0;
    for (int x = 0; x < kSize; ++x) {
        const int a = alphaAt(p, x, 20);
        partial += a > 0 && a < 255;
    }
    EXPECT_EQ(partial, 2);
    EXPECT_EQ(alphaAt(p, 20, 20), 255);
    EXPECT_EQ(colourAt(p, 20, 20), 0xFFFFFFu);
}

} // namespace
} // namespace skelvar
