#include <gtest/gtest.h>

#include <cstdlib>

#include <QImage>

#include "app/headless_ship.h"
#include "app/workspace_preview.h"
#include "preview/navigation.h"
#include "preview/software_renderer.h"
#include "support/gl_app.h"
#include "support/temp_dir.h"
#include "tools/sample_ship.h"

namespace skelvar {
namespace {

constexpr int kSide = 160;

// The processor renderer of the thumbnails draws what the OpenGL renderer
// of the preview draws: the sample ship, loaded as the editor loads it and
// turned a little, pixel by pixel on the same black background.
TEST(SoftwareRendering, DrawsTheSampleShipAsOpenGlDoes)
{
    test::glTestApplication<QGuiApplication>();
    QString why;
    auto gl = test::offscreenRendererOrWhy(kSide, kSide, why);
    if (!gl)
        GTEST_SKIP() << why.toStdString();

    test::TempDir dir;
    EventLog log;
    writeSampleFamily(dir.path().string(), SampleOptions{}, log);
    HeadlessShip ship;
    PreviewScene preview;
    initScene(preview, 1);
    preview.scene.viewport().setSize(kSide, kSide);
    MouseDragState drag;
    PreviewWorkspaceScene::Options options;
    options.originAxes = false;
    ship.workspace().setScene(std::make_unique<PreviewWorkspaceScene>(preview, drag, options));
    ASSERT_FALSE(ship.load(dir.file("sample.peo")));
    mousePress(preview, drag, kSide / 2.0f, kSide / 2.0f);
    mouseMove(preview, drag, 0, mouseMasks(0).turn, 0, kSide / 2.0f - 40, kSide / 2.0f + 20);
    // Close enough that the ship covers much of the picture.
    preview.scene.viewport().setField(0.15);

    const QImage expected = gl->render(preview.scene);
    SoftwareRenderOptions one;
    one.samples = 1;
    const RgbaImage drawn = renderSceneInSoftware(preview.scene, one);
    ASSERT_EQ(drawn.width, kSide);
    ASSERT_EQ(drawn.height, kSide);

    int shipInBoth = 0, shipInOne = 0, shipPixels = 0;
    long difference = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const QRgb e = expected.pixel(x, y);
            const std::uint8_t* d = drawn.pixel(x, y);
            const bool inE = qRed(e) + qGreen(e) + qBlue(e) > 0, inD = d[0] + d[1] + d[2] > 0;
            shipPixels += inE;
            if (inE && inD) {
                ++shipInBoth;
                difference += std::abs(qRed(e) - d[0]) + std::abs(qGreen(e) - d[1]) + std::abs(qBlue(e) - d[2]);
            } else if (inE != inD) {
                ++shipInOne;
            }
        }
    ASSERT_GT(shipPixels, kSide * kSide / 8);
    // The outlines may differ by a pixel here and there (each rasterizer has
    // its own rules for pixels on an edge), the colours by the texture
    // filtering (OpenGL's mipmaps against the nearest texel).
    EXPECT_LT(shipInOne, shipPixels / 100) << shipInOne << " of " << shipPixels;
    EXPECT_LT(difference / (3 * shipInBoth), 8) << "mean difference per channel";
}

} // namespace
} // namespace skelvar
