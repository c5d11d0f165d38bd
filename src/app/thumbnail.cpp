#include "app/thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "app/headless_ship.h"
#include "app/workspace_preview.h"
#include "base/format_error.h"
#include "base/text.h"
#include "lif/lif_texture_loader.h"
#include "preview/navigation.h"
#include "preview/preview_scene.h"
#include "preview/software_renderer.h"

namespace skelvar {

namespace {

// Each thumbnail pixel is the mean of 3 x 3 points: edges and thin parts of a
// ship stay smooth at 128 pixels.
constexpr int kThumbnailSamples = 3;

bool anyPixelShown(const RgbaImage& picture)
{
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
        if (picture.rgba[i] != 0)
            return true;
    return false;
}

RgbaImage shipThumbnail(const std::string& path, int size)
{
    HeadlessShip ship;
    Workspace& ws = ship.workspace();
    PreviewScene preview;
    initScene(preview, 1);
    preview.scene.viewport().setSize(size, size);
    MouseDragState drag;
    PreviewWorkspaceScene::Options options;
    options.originAxes = false;
    ws.setScene(std::make_unique<PreviewWorkspaceScene>(preview, drag, options));
    if (const auto why = ship.load(path))
        throw FileError(path + ": " + *why, path);
    resetView(preview, drag, -1, -1, ws.mex.chunks);

    SoftwareRenderOptions render;
    render.samples = kThumbnailSamples;
    render.transparentBackground = true;
    RgbaImage picture = renderSceneInSoftware(preview.scene, render);
    if (!anyPixelShown(picture))
        throw FileError(path + ": the ship has nothing to draw", path);
    return picture;
}

RgbaImage textureThumbnail(const std::string& path, int size)
{
    const Preferences prefs;
    LifComposeOptions colours;
    colours.baseTeamColour = prefs.PlayerBaseColor;
    colours.stripeTeamColour = prefs.PlayerStripeColor;
    LifImage image;
    RgbaImage picture;
    checkReadableFile(path);
    const LifReadResult result = loadLifTexture(path, prefs.DrawTeamColours, colours, image, picture);
    if (!result.ok)
        throw FormatError(path, 16, "a texture of at least one pixel");
    return scaledToFit(picture, size);
}

} // namespace

const std::vector<std::string>& thumbnailExtensions()
{
    static const std::vector<std::string> extensions = {".peo", ".geo", ".shp", ".lif"};
    return extensions;
}

RgbaImage makeThumbnail(const std::string& path, int size)
{
    size = std::clamp(size, 1, kMaxThumbnailSize);
    if (endsWithNoCase(path, ".lif"))
        return textureThumbnail(path, size);
    if (endsWithNoCase(path, ".peo") || endsWithNoCase(path, ".geo") || endsWithNoCase(path, ".shp")) {
        // A missing file or a folder is named with the system's reason.
        checkReadableFile(path);
        return shipThumbnail(path, size);
    }
    throw FileError(path + ": not a file Skelvar makes thumbnails of (.peo, .geo, .shp, .lif)", path);
}

RgbaImage scaledToFit(const RgbaImage& picture, int size)
{
    const std::int64_t w = picture.width, h = picture.height;
    size = std::max(size, 1);
    if (w <= size && h <= size)
        return picture;
    const std::int64_t longer = std::max(w, h);
    RgbaImage out;
    out.width = static_cast<std::int32_t>(std::max<std::int64_t>(1, (w * size + longer / 2) / longer));
    out.height = static_cast<std::int32_t>(std::max<std::int64_t>(1, (h * size + longer / 2) / longer));
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    for (std::int64_t y = 0; y < out.height; ++y) {
        const std::int64_t y0 = y * h / out.height, y1 = std::max(y0 + 1, (y + 1) * h / out.height);
        for (std::int64_t x = 0; x < out.width; ++x) {
            const std::int64_t x0 = x * w / out.width, x1 = std::max(x0 + 1, (x + 1) * w / out.width);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (std::int64_t sy = y0; sy < y1; ++sy)
                for (std::int64_t sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p = picture.pixel(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy));
                    for (int k = 0; k < 4; ++k)
                        sum[k] += p[k];
                }
            const std::uint64_t count = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
            std::uint8_t* q = out.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)) * 4;
            for (int k = 0; k < 4; ++k)
                q[k] = static_cast<std::uint8_t>((sum[k] + count / 2) / count);
        }
    }
    return out;
}

} // namespace skelvar
