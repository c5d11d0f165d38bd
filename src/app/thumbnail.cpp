#include "app/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "app/headless_ship.h"
#include "base/format_error.h"
#include "base/text.h"
#include "lif/lif_texture_loader.h"
#include "preview/draw_data.h"
#include "preview/navigation.h"
#include "preview/software_renderer.h"

namespace skelvar {

namespace {

// Each thumbnail pixel is the mean of 3 x 3 points: edges and thin parts of a
// ship stay smooth at 128 pixels.
constexpr int kThumbnailSamples = 3;

// How much of the picture's half-width the ship may take from the middle.
constexpr double kThumbnailFill = 0.92;

// The reset view looks along the ship. A thumbnail turns the view as a drag
// of these many pixels would (50 pixels turn one radian), showing the ship
// from above one side.
constexpr float kThumbnailTurnX = -40, kThumbnailTurnY = 20;

// The view looks at the ship from the editor's distance, as far as the whole
// scene needs. A thumbnail keeps the distance and the perspective, moves the
// camera across its view until the corners of the drawn faces are centred,
// and narrows the field until they just fit.
void fitViewToShip(Scene& scene)
{
    Viewport& viewport = scene.viewport();
    const RigidTransform cameraWorld = viewport.camera()->worldTransform();
    const RigidTransform view = cameraWorld.inverse();
    std::vector<Vec3d> points; // camera coordinates
    for (const DrawItem& item : collectDrawList(scene).items) {
        if (item.mesh->faceCount() == 0 || isWireframeMode(item.mesh->renderMode()))
            continue;
        const RigidTransform toCamera = view * item.world;
        for (const FaceCorner& c : item.mesh->corners())
            points.push_back(toCamera.apply(Vec3d(c.x, c.y, c.z)));
    }
    double depth = 0;
    for (const Vec3d& p : points) {
        // A ship around the camera (or not a number) keeps the editor's view.
        if (!(p.z > viewport.frontClipping()) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return;
        depth += p.z;
    }
    if (points.empty())
        return;
    depth /= static_cast<double>(points.size());
    // A sideways move shifts near points more than far ones: centring takes a
    // few rounds.
    double cx = 0, cy = 0, halfX = 0, halfY = 0;
    for (int round = 0; round < 4; ++round) {
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        for (const Vec3d& p : points) {
            const double x = (p.x - cx) / p.z, y = (p.y - cy) / p.z;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        halfX = (maxX - minX) / 2;
        halfY = (maxY - minY) / 2;
        cx += (minX + maxX) / 2 * depth;
        cy += (minY + maxY) / 2 * depth;
    }
    // The field is half the shorter side's extent at distance 1.
    const double shorter = std::min(viewport.width(), viewport.height());
    const double field =
        std::max(halfX * shorter / viewport.width(), halfY * shorter / viewport.height()) / kThumbnailFill;
    if (!(field > 1e-9) || !std::isfinite(field) || !std::isfinite(cx) || !std::isfinite(cy))
        return;
    viewport.setField(field);
    viewport.camera()->setPosition(nullptr, cameraWorld.apply(Vec3d(cx, cy, 0)).toVector3());
}

bool anyPixelShown(const RgbaImage& picture)
{
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
        if (picture.rgba[i] != 0)
            return true;
    return false;
}

RgbaImage shipThumbnail(const std::string& path, int size)
{
    HeadlessShipPreview view(size, size, 1, false);
    if (const auto why = view.ship.load(path))
        throw FileError(path + ": " + *why, path);
    resetView(view.preview, view.drag, -1, -1, view.ship.workspace().mex.chunks);
    view.turn(kThumbnailTurnX, kThumbnailTurnY);
    fitViewToShip(view.preview.scene);

    SoftwareRenderOptions render;
    render.samples = kThumbnailSamples;
    render.transparentBackground = true;
    RgbaImage picture = renderSceneInSoftware(view.preview.scene, render);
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
