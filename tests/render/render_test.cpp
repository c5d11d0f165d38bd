#include <gtest/gtest.h>

#include <cmath>

#include <QImage>

#include "preview/gizmo_shapes.h"
#include "preview/scene.h"
#include "render/scene_renderer.h"
#include "support/gl_app.h"
#include "support/one_mesh_scene.h"

namespace skelvar {
namespace {

constexpr int kSize = 64;

// A camera 5 units in front of the z = 0 plane, looking along +Z with +Y up:
// the 2 x 2 square below covers the middle half of a 64 x 64 picture.
struct Stage : test::OneMeshScene {
    Stage() : OneMeshScene(kSize, 0x000000) { scene.viewport().camera()->setPosition(nullptr, {0, 0, -4}); }

    void addSquare(bool front, PackedColour colour = 0xFFFFFF) { mesh->addFace(square(0, 1, colour, front)); }
};

bool isWhite(QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; }
bool isBlack(QRgb p) { return qRed(p) < 16 && qGreen(p) < 16 && qBlue(p) < 16; }

// True when some pixel of row y between columns x0 and x1 is white.
bool whiteInRow(const QImage& image, int y, int x0, int x1)
{
    for (int x = x0; x <= x1; ++x)
        if (isWhite(image.pixel(x, y)))
            return true;
    return false;
}

class Rendering : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The renderer needs no widgets: a plain GUI application will do.
        test::glTestApplication<QGuiApplication>();
        SKELVAR_NEED_GL();
        QString why;
        renderer = OffscreenRenderer::create(kSize, kSize, &why);
        ASSERT_NE(renderer, nullptr) << "a context can be made, yet the renderer did not start: " << why.toStdString();
    }
    std::unique_ptr<OffscreenRenderer> renderer;
};

TEST_F(Rendering, WhiteFaceOnBlackWhereExpectedAndTheBackSideCulled)
{
    Stage s;
    s.addSquare(true);
    s.mesh->setRenderMode(kRenderSolidUnlit);
    QImage image = renderer->render(s.scene);
    ASSERT_EQ(image.width(), kSize);
    EXPECT_TRUE(isWhite(image.pixel(32, 32)));
    EXPECT_TRUE(isWhite(image.pixel(20, 44)));
    EXPECT_TRUE(isBlack(image.pixel(4, 4)));
    EXPECT_TRUE(isBlack(image.pixel(60, 32)));
    // +Y of the camera is up in the picture: a face above the middle shows
    // in the upper half.
    s.frame->setPosition(nullptr, {0, 1.5f, 0});
    image = renderer->render(s.scene);
    EXPECT_TRUE(isWhite(image.pixel(32, 8)));
    EXPECT_TRUE(isBlack(image.pixel(32, 56)));

    Stage back;
    back.addSquare(false);
    back.mesh->setRenderMode(kRenderSolidUnlit);
    EXPECT_TRUE(isBlack(renderer->render(back.scene).pixel(32, 32)));
}

TEST_F(Rendering, WireframeLeavesTheInteriorBackgroundAndDrawsLineGizmos)
{
    Stage s;
    s.addSquare(true);
    s.mesh->setRenderMode(kRenderWireframeUnlit);
    // A damage line from the middle to the right, drawn as a face without area.
    auto line = Mesh::create();
    addShapeToMesh(*line, lineShape({0.2f, 0.5f, -1}, {1.0f, 0, 0}, 3.0));
    line->setRenderMode(kRenderWireframeUnlit);
    s.frame->addVisual(line);

    const QImage image = renderer->render(s.scene);
    EXPECT_TRUE(isBlack(image.pixel(32, 32)));
    EXPECT_TRUE(whiteInRow(image, 32, 13, 19)); // the left edge of the square
    EXPECT_TRUE(whiteInRow(image, 40, 45, 51)); // the right edge
    // The line runs at y = 0.5 (above the middle) from x = 0.2 to 1.2.
    bool lineSeen = false;
    for (int y = 18; y <= 30 && !lineSeen; ++y)
        lineSeen = whiteInRow(image, y, 36, 40);
    EXPECT_TRUE(lineSeen);

    // The same line in a solid mesh draws nothing.
    line->setRenderMode(kRenderSolidUnlit);
    s.mesh->setRenderMode(kRenderSolidUnlit);
    const QImage solid = renderer->render(s.scene);
    EXPECT_TRUE(isWhite(solid.pixel(32, 32)));
    EXPECT_TRUE(isBlack(solid.pixel(60, 20)));
}

TEST_F(Rendering, MeshColourTexturesAndTheViewLight)
{
    Stage s;
    s.addSquare(true);
    s.mesh->setRenderMode(kRenderSolidUnlit);
    s.mesh->setColour(0x0000FF);
    QImage image = renderer->render(s.scene);
    EXPECT_EQ(qBlue(image.pixel(32, 32)), 255);
    EXPECT_EQ(qRed(image.pixel(32, 32)), 0);

    // A 2 x 2 texture of four colours, modulated by a white face.
    Stage t;
    Face f;
    f.addCorner(-1, -1, 0);
    f.addCorner(-1, 1, 0);
    f.addCorner(1, 1, 0);
    f.addCorner(1, -1, 0);
    f.setTextureCoordinates(0, 0, 1);
    f.setTextureCoordinates(1, 0, 0);
    f.setTextureCoordinates(2, 1, 0);
    f.setTextureCoordinates(3, 1, 1);
    f.setTexture(Texture::fromRgba(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    t.mesh->addFace(f);
    t.mesh->setRenderMode(kRenderSolidUnlit);
    image = renderer->render(t.scene);
    const QRgb topLeft = image.pixel(24, 24), bottomRight = image.pixel(40, 40);
    EXPECT_GT(qRed(topLeft), 200);   // top row, left: red
    EXPECT_LT(qGreen(topLeft), 60);
    // Bottom row, right: white (a little of the neighbours is filtered in).
    EXPECT_GT(qRed(bottomRight), 220);
    EXPECT_GT(qGreen(bottomRight), 220);
    EXPECT_GT(qBlue(bottomRight), 220);

    // Lit: dark without a light (only the ambient share), bright with one
    // behind the camera.
    Stage lit;
    lit.addSquare(true);
    lit.mesh->setRenderMode(kRenderSolidFlatLit);
    const int dark = qRed(renderer->render(lit.scene).pixel(32, 32));
    auto holder = Frame::create(lit.scene.viewport().camera());
    holder->addLight(Light::createPoint(0xC8C8C8));
    const int bright = qRed(renderer->render(lit.scene).pixel(32, 32));
    EXPECT_LT(dark, 80);
    EXPECT_GT(bright, 200);
}

TEST_F(Rendering, MovingAFrameUploadsNothing)
{
    Stage s;
    s.addSquare(true);
    renderer->render(s.scene);
    EXPECT_EQ(renderer->lastStats().uploads, 1);
    s.frame->setPosition(nullptr, {0.1f, 0, 0});
    s.mesh->setColour(0xFF0000);
    renderer->render(s.scene);
    EXPECT_EQ(renderer->lastStats().uploads, 0);
    EXPECT_EQ(renderer->lastStats().meshesDrawn, 1);
}

// A mesh that can build its faces again gives them up once its buffers are
// sent; what is drawn stays what a mesh that keeps them draws, filled, in a
// colour set afterwards and as the outline, which needs the faces again.
TEST_F(Rendering, AMeshThatGaveUpItsFacesDrawsAsOneThatKeptThem)
{
    Stage kept, released;
    // A square, and a smaller one behind it that only the outline shows.
    const auto fill = [](Mesh& m) {
        m.addFace(Stage::square(0, 1, 0xFFFFFF));
        m.addFace(Stage::square(0.5f, 0.5f, 0xFFFFFF));
    };
    for (Stage* s : {&kept, &released}) {
        fill(*s->mesh);
        s->mesh->setRenderMode(kRenderSolidUnlit);
    }
    released.mesh->setFaceSource(fill);
    const auto same = [&](const char* what) {
        const QImage a = renderer->render(kept.scene);
        const QImage b = renderer->render(released.scene);
        EXPECT_TRUE(released.mesh->facesReleased()) << what;
        EXPECT_FALSE(kept.mesh->facesReleased()) << what;
        EXPECT_TRUE(a == b) << what;
        return a;
    };
    const QImage filled = same("filled");
    EXPECT_TRUE(isWhite(filled.pixel(32, 32)));
    for (Stage* s : {&kept, &released})
        s->mesh->setColour(packColour(1, 0, 0));
    EXPECT_EQ(qRed(same("recoloured").pixel(32, 32)), 255);
    for (Stage* s : {&kept, &released})
        s->mesh->setRenderMode(kRenderWireframeUnlit);
    const QImage outline = same("outline");
    EXPECT_TRUE(isBlack(outline.pixel(32, 32)));
}

// Triangles of two colours share no vertex; once the mesh is given one
// colour, its outline (laid out for the vertices) comes from the mesh packed
// again, and draws as a mesh that had that colour from the start. Filled, in
// one colour, nothing is sent again.
TEST_F(Rendering, AMeshRecolouredAfterItsVerticesWereLaidOutDrawsItsOutline)
{
    const FaceCorner a{-1, -1, 0}, b{-1, 1, 0}, c{1, 1, 0}, d{1, -1, 0};
    Stage twoColours, oneColour;
    twoColours.mesh->addTriangle(a, b, c, nullptr, nullptr, packColour(1, 0, 0));
    twoColours.mesh->addTriangle(a, c, d, nullptr, nullptr, packColour(0, 0, 1));
    oneColour.mesh->addTriangle(a, b, c, nullptr, nullptr, 0xFFFFFF);
    oneColour.mesh->addTriangle(a, c, d, nullptr, nullptr, 0xFFFFFF);
    for (Stage* s : {&twoColours, &oneColour})
        s->mesh->setRenderMode(kRenderSolidUnlit);
    const QImage both = renderer->render(twoColours.scene);
    EXPECT_EQ(qRed(both.pixel(20, 32)), 255);  // left of the diagonal: the first triangle
    EXPECT_EQ(qBlue(both.pixel(44, 32)), 255); // right of it: the second

    twoColours.mesh->setColour(0xFFFFFF);
    EXPECT_TRUE(isWhite(renderer->render(twoColours.scene).pixel(44, 32)));
    EXPECT_EQ(renderer->lastStats().uploads, 0);

    for (Stage* s : {&twoColours, &oneColour})
        s->mesh->setRenderMode(kRenderWireframeUnlit);
    const QImage recoloured = renderer->render(twoColours.scene);
    EXPECT_EQ(renderer->lastStats().uploads, 1);
    EXPECT_TRUE(recoloured == renderer->render(oneColour.scene));
    EXPECT_TRUE(whiteInRow(recoloured, 32, 28, 36)); // the diagonal
    EXPECT_TRUE(isBlack(recoloured.pixel(44, 24)));
}

// A scene of more triangles than the renderer hands the driver at once
// draws the picture the same shapes made of a few faces draw: a square of
// many small triangles, then a second mesh drawn after the hand-over.
TEST_F(Rendering, ManyTrianglesHandedOverInPortionsDrawWhatFewFacesDraw)
{
    const auto build = [](Scene& scene, int cells) {
        scene.root()->setBackground(0x000000);
        scene.viewport().setSize(kSize, kSize);
        scene.viewport().camera()->setPosition(nullptr, {0, 0, -4});
        // Left: a white square of cells x cells quads; right: a red one.
        const auto square = [&](float x0, float x1, int n, PackedColour colour) {
            auto mesh = Mesh::create();
            mesh->setRenderMode(kRenderSolidUnlit);
            const auto at = [&](int i, float from, float to) { return from + (to - from) * static_cast<float>(i) / n; };
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const FaceCorner a{at(i, x0, x1), at(j, -1, 1), 0}, b{at(i, x0, x1), at(j + 1, -1, 1), 0};
                    const FaceCorner c{at(i + 1, x0, x1), at(j + 1, -1, 1), 0}, d{at(i + 1, x0, x1), at(j, -1, 1), 0};
                    mesh->addTriangle(a, b, c, nullptr, nullptr, colour);
                    mesh->addTriangle(a, c, d, nullptr, nullptr, colour);
                }
            Frame::create(scene.root())->addVisual(mesh);
        };
        square(-1.5f, -0.25f, cells, 0xFFFFFF);
        square(0.25f, 1.5f, 1, packColour(1, 0, 0));
    };
    Scene many, few;
    // More triangles in the white square than one portion holds.
    const int cells = static_cast<int>(std::sqrt(SceneRenderer::kTrianglesPerFlush / 2.0)) + 1;
    build(many, cells);
    build(few, 1);
    const QImage manyImage = renderer->render(many);
    EXPECT_GT(renderer->lastStats().trianglesDrawn, SceneRenderer::kTrianglesPerFlush);
    const QImage fewImage = renderer->render(few);
    EXPECT_TRUE(isWhite(fewImage.pixel(20, 32)));
    EXPECT_EQ(qRed(fewImage.pixel(44, 32)), 255);
    EXPECT_TRUE(isBlack(fewImage.pixel(32, 32)));
    EXPECT_TRUE(manyImage == fewImage);
}

} // namespace
} // namespace skelvar
