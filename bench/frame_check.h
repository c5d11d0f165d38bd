#pragma once
// What every OpenGL benchmark checks before it times anything: that its
// frame shows the model. A view that misses the ship, or sees only the backs
// of culled faces, draws a black picture quickly and measures nothing.

#include <cstdint>

#include <QImage>

namespace skelvar::bench {

// Share of the picture whose pixels differ from its corner pixel (the
// background).
inline double coveredShare(const QImage& image)
{
    if (image.isNull())
        return 0;
    const QRgb background = image.pixel(0, 0);
    std::int64_t covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                ++covered;
    return static_cast<double>(covered) / (static_cast<double>(image.width()) * image.height());
}

// A frame counts as showing the model when a hundredth of it is covered (an
// empty frame covers nothing; the wireframe grid of the GL benchmark about 5%).
inline constexpr double kMinCoveredShare = 0.01;

} // namespace skelvar::bench
