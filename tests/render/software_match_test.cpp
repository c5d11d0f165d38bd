#include <gtest/gtest.h>

#include <cstdlib>

#include <QImage>

#include "app/headless_ship.h"
#include "preview/software_renderer.h"
#include "support/gl_app.h"
#include "support/sample_folder.h"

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

    const test::SampleFolder sample;
    HeadlessShipPreview view(kSide, kSide, 1, false);
    ASSERT_FALSE(view.ship.load(sample.file("sample.peo")));
    view.turn(-40, 20);
    // Close enough that the ship covers much of the picture.
    Scene& scene = view.preview.scene;
    scene.viewport().setField(0.15);

    const QImage expected = gl->render(scene);
    SoftwareRenderOptions one;
    one.samples = 1;
    const RgbaImage drawn = renderSceneInSoftware(scene, one);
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
