/*
 * Draws a scene's filled meshes on the processor into an RGBA picture. renderSceneInSoftware sets
 * up a sample buffer several times the viewport's size, moves the light into camera coordinates
 * and hands each non-wireframe mesh to drawMesh. drawMesh turns the mesh's draw data into
 * camera-space corners and one TriangleShade per triangle. The Rasterizer clips each triangle at
 * the front distance, projects it, and writes depth and colour into the shared SampleBuffer, the
 * nearest face winning. Once every mesh is drawn, each pixel becomes the mean of its sample
 * points, and coverage gives alpha when the background is transparent.
 */
#include "preview/software_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "preview/draw_data.h"

namespace skelvar {

namespace {

// As the OpenGL renderer: a little light everywhere.
constexpr float kAmbientLevel = 0.25f;

// A corner in camera coordinates (+Z forward) with its texture position.
struct CameraCorner {
    Vec3d p;
    double u = 0, v = 0;
};

// What the picture's sample points hold while faces are drawn.
struct SampleBuffer {
    int width = 0, height = 0;
    std::vector<float> depth;          // camera z of the nearest face, infinity where none
    std::vector<std::uint32_t> colour; // 0xRRGGBB
};

// How one triangle's colour is made: emissive + base x light. A textured
// triangle multiplies its texel by `factor` (half the face colour plus a
// half, times the light); an untextured one is `flat` all over.
struct TriangleShade {
    const Texture* texture = nullptr;
    std::array<float, 3> emissive{};
    std::array<float, 3> factor{};
    std::uint32_t flat = 0;
};

// Clamps to [0, 1] before scaling, so an over-bright sum such as emissive plus lit base saturates
// at 255; 0.5 gives 127.5, which lround makes 128.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::uint32_t packRgb(float r, float g, float b)
{
    return (std::uint32_t{toByte(r)} << 16) | (std::uint32_t{toByte(g)} << 8) | toByte(b);
}

// The position in [0, 1) of a texture coordinate repeated as GL_REPEAT
// repeats it; one that is not a number samples the first texel.
double wrapped(double t)
{
    if (!std::isfinite(t))
        return 0;
    // For t = -0.25, floor is -1 and f is 0.75; a tiny negative t can round f up to exactly 1,
    // which is folded back to 0 so the result stays below 1.
    const double f = t - std::floor(t);
    return f < 1 ? f : 0;
}

std::uint32_t texelAt(const Texture& t, double u, double v)
{
    // The min keeps rounding from giving an index of width: with width 4 and u just under 1, the
    // product is just under 4 and gives 3.
    const int x = std::min(static_cast<int>(wrapped(u) * t.width()), t.width() - 1);
    const int y = std::min(static_cast<int>(wrapped(v) * t.height()), t.height() - 1);
    // Texels are four bytes each, row y starting y * width texels in; only R, G and B are kept.
    const std::uint8_t* p = t.rgba().data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width()) + static_cast<std::size_t>(x)) * 4;
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

std::uint32_t shadeTexel(const TriangleShade& s, std::uint32_t texel)
{
    const float r = static_cast<float>((texel >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((texel >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(texel & 0xFF) / 255.0f;
    return packRgb(s.emissive[0] + r * s.factor[0], s.emissive[1] + g * s.factor[1], s.emissive[2] + b * s.factor[2]);
}

class Rasterizer {
public:
    Rasterizer(SampleBuffer& buffer, const Viewport& viewport)
        : buffer_(buffer), front_(viewport.frontClipping()), back_(viewport.backClipping())
    {
        // Only the diagonal entries 0 and 5 are read; toScreen divides by camera z itself, and the
        // rest of the matrix is not used here.
        const auto projection = viewport.projectionMatrix();
        scaleX_ = projection[0];
        scaleY_ = projection[5];
    }

    // A triangle in camera coordinates: clipped at the front distance, then
    // drawn where it faces the camera.
    void draw(const CameraCorner& a, const CameraCorner& b, const CameraCorner& c, const TriangleShade& shade)
    {
        // A corner with an infinite or NaN coordinate drops the whole triangle before any division
        // by z.
        for (const CameraCorner* k : {&a, &b, &c})
            if (!std::isfinite(k->p.x) || !std::isfinite(k->p.y) || !std::isfinite(k->p.z))
                return;
        const bool inA = a.p.z >= front_, inB = b.p.z >= front_, inC = c.p.z >= front_;
        if (inA && inB && inC) {
            fill(a, b, c, shade);
            return;
        }
        // When every corner is behind the front distance, nothing of the triangle can show.
        if (!inA && !inB && !inC)
            return;
        // Cut at the front plane: at most four corners, drawn as a fan.
        std::array<CameraCorner, 4> kept;
        int n = 0;
        const std::array<const CameraCorner*, 3> in = {&a, &b, &c};
        // Walks each edge p to q: p is kept if it is in front, and the crossing point is added
        // when the edge crosses the plane. One corner in front gives three corners, two give four.
        for (int i = 0; i < 3; ++i) {
            const CameraCorner& p = *in[static_cast<std::size_t>(i)];
            const CameraCorner& q = *in[static_cast<std::size_t>((i + 1) % 3)];
            const bool pIn = p.p.z >= front_, qIn = q.p.z >= front_;
            if (pIn)
                kept[static_cast<std::size_t>(n++)] = p;
            if (pIn != qIn) {
                // pIn != qIn means the two z values differ, so the divisor is never zero; u and v
                // move with the same t.
                const double t = (front_ - p.p.z) / (q.p.z - p.p.z);
                CameraCorner m;
                m.p = p.p + (q.p - p.p) * t;
                // Set exactly, so rounding cannot leave the new corner a hair behind the front
                // distance.
                m.p.z = front_;
                m.u = p.u + (q.u - p.u) * t;
                m.v = p.v + (q.v - p.v) * t;
                kept[static_cast<std::size_t>(n++)] = m;
            }
        }
        // Fan from the first kept corner: four corners give (0,1,2) and (0,2,3), both keeping the
        // original triangle's winding.
        for (int i = 1; i + 1 < n; ++i)
            fill(kept[0], kept[static_cast<std::size_t>(i)], kept[static_cast<std::size_t>(i + 1)], shade);
    }

private:
    struct ScreenCorner {
        double x, y;     // in samples, from the top left
        double inverseZ; // 1 / camera z, which is linear across the screen
        double u, v;     // divided by camera z
    };

    ScreenCorner toScreen(const CameraCorner& c) const
    {
        // Here z is at least front_. x maps -1..1 to 0..width, and y is flipped so camera +y goes
        // up the picture; 0 lands at width/2, height/2.
        const double iz = 1.0 / c.p.z;
        return {(scaleX_ * c.p.x * iz + 1.0) * 0.5 * buffer_.width, (1.0 - scaleY_ * c.p.y * iz) * 0.5 * buffer_.height,
                iz, c.u * iz, c.v * iz};
    }

    // Front faces run clockwise on screen, as the OpenGL renderer's do.
    void fill(const CameraCorner& ca, const CameraCorner& cb, const CameraCorner& cc, const TriangleShade& shade)
    {
        const ScreenCorner a = toScreen(ca), b = toScreen(cb), c = toScreen(cc);
        // Twice the signed screen area; with y growing downwards, a positive value is the
        // clockwise order.
        const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Back faces, zero-area slivers and NaN areas all fail here.
        if (!(area > 0) || !std::isfinite(area))
            return;
        // The sample points (i + 0.5, j + 0.5) inside the triangle's box.
        const double minX = std::max(std::min({a.x, b.x, c.x}) - 0.5, 0.0);
        const double maxX = std::min(std::max({a.x, b.x, c.x}) - 0.5, buffer_.width - 1.0);
        const double minY = std::max(std::min({a.y, b.y, c.y}) - 0.5, 0.0);
        const double maxY = std::min(std::max({a.y, b.y, c.y}) - 0.5, buffer_.height - 1.0);
        if (!(minX <= maxX && minY <= maxY))
            return;
        // Sample i's centre is i + 0.5, so the centres within the box run from ceil(min - 0.5) to
        // floor(max - 0.5); x from 2.2 to 5.0 gives i = 2..4.
        const int i0 = static_cast<int>(std::ceil(minX)), i1 = static_cast<int>(std::floor(maxX));
        const int j0 = static_cast<int>(std::ceil(minY)), j1 = static_cast<int>(std::floor(maxY));
        // Edge functions, each linear in the sample point: e(p) = dx * (p.y - from.y) - dy * (p.x - from.x).
        const double inverseArea = 1.0 / area;
        struct Edge {
            double stepX, stepY, at;
        };
        const auto edge = [&](const ScreenCorner& from, const ScreenCorner& to) {
            const double dx = to.x - from.x, dy = to.y - from.y;
            // stepX and stepY are e's change per sample rightwards and per row down; at is e at
            // the first sample (i0, j0).
            return Edge{-dy, dx, dx * (j0 + 0.5 - from.y) - dy * (i0 + 0.5 - from.x)};
        };
        // e0 runs along the edge opposite a, so w0 / area is a's barycentric weight; likewise w1
        // is b's and w2 is c's, and the three weights sum to 1.
        const Edge e0 = edge(b, c), e1 = edge(c, a), e2 = edge(a, b);
        for (int j = j0; j <= j1; ++j) {
            const double rowOffset = j - j0;
            // Each row's start comes straight from j - j0; along the row, each w grows by stepX
            // per sample.
            double w0 = e0.at + e0.stepY * rowOffset, w1 = e1.at + e1.stepY * rowOffset,
                   w2 = e2.at + e2.stepY * rowOffset;
            const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(buffer_.width);
            for (int i = i0; i <= i1; ++i, w0 += e0.stepX, w1 += e1.stepX, w2 += e2.stepX) {
                // A negative weight is outside; a sample exactly on an edge (w = 0) counts as
                // inside.
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                const double l0 = w0 * inverseArea, l1 = w1 * inverseArea, l2 = w2 * inverseArea;
                // 1/z is linear across the screen, so it is interpolated and then inverted to get
                // camera z.
                const double iz = l0 * a.inverseZ + l1 * b.inverseZ + l2 * c.inverseZ;
                const double z = 1.0 / iz;
                const std::size_t at = row + static_cast<std::size_t>(i);
                // A sample beyond the back distance, or behind what is already there, is skipped;
                // at equal depth a later face replaces the earlier one. A NaN z fails both tests.
                if (!(z <= back_) || !(z <= buffer_.depth[at]))
                    continue;
                buffer_.depth[at] = static_cast<float>(z);
                if (shade.texture) {
                    // u/z and v/z were interpolated, so multiplying by z gives perspective-correct
                    // texture coordinates.
                    const double u = (l0 * a.u + l1 * b.u + l2 * c.u) * z;
                    const double v = (l0 * a.v + l1 * b.v + l2 * c.v) * z;
                    buffer_.colour[at] = shadeTexel(shade, texelAt(*shade.texture, u, v));
                } else {
                    buffer_.colour[at] = shade.flat;
                }
            }
        }
    }

    SampleBuffer& buffer_;
    double front_, back_;
    double scaleX_ = 1, scaleY_ = 1;
};

// The frame's light, moved into camera coordinates once so shadeOf can compare it with
// camera-space triangle middles.
struct FrameLight {
    bool present = false;
    Vec3d position; // camera coordinates
    SceneColour colour;
};

// The shade of one triangle of a face: its colour, texture and material,
// lit at the triangle's middle as the shader lights each fragment.
TriangleShade shadeOf(const Mesh& mesh, const DrawGroup& group, std::uint32_t faceColour, const Vec3d& normal,
                      const Vec3d& middle, const FrameLight& light)
{
    TriangleShade s;
    // Slots count from 1, and 0 means none. A texture without pixels is treated as none, so
    // texelAt never reads an empty image.
    const Texture* texture = group.textureSlot ? mesh.textureSlots()[group.textureSlot - 1].get() : nullptr;
    if (texture && (texture->width() <= 0 || texture->height() <= 0))
        texture = nullptr;
    s.texture = texture;
    const SceneColour face = unpackColour(faceColour);
    std::array<float, 3> light3 = {1, 1, 1};
    // Unlit modes keep light3 at 1 and emissive at 0, so the face colour shows as it is.
    if (isLitMode(mesh.renderMode())) {
        const MaterialHandle material = group.materialSlot ? mesh.materialSlots()[group.materialSlot - 1] : nullptr;
        if (material) {
            const SceneColour e = material->emissive();
            s.emissive = {std::clamp(e.r, 0.0f, 1.0f), std::clamp(e.g, 0.0f, 1.0f), std::clamp(e.b, 0.0f, 1.0f)};
        }
        float diffuse = 1;
        // A normal of near-zero length takes the full light; otherwise facing away from the light,
        // or having no light, gives 0.
        if (length(normal) > 1e-6) {
            diffuse = 0;
            if (light.present)
                diffuse = static_cast<float>(std::max(dot(normalised(normal), normalised(light.position - middle)), 0.0));
        }
        const SceneColour l = light.present ? light.colour : SceneColour{0, 0, 0};
        // For example, white light at diffuse 0.5 gives 0.25 + 0.5 = 0.75 per channel; without a
        // light only the ambient 0.25 remains.
        light3 = {kAmbientLevel + l.r * diffuse, kAmbientLevel + l.g * diffuse, kAmbientLevel + l.b * diffuse};
    }
    const std::array<float, 3> base = {face.r, face.g, face.b};
    for (std::size_t k = 0; k < 3; ++k)
        s.factor[k] = (texture ? 0.5f + 0.5f * base[k] : base[k]) * light3[k];
    s.flat = packRgb(s.emissive[0] + s.factor[0], s.emissive[1] + s.factor[1], s.emissive[2] + s.factor[2]);
    return s;
}

void drawMesh(Rasterizer& raster, const Mesh& mesh, const RigidTransform& modelView, const FrameLight& light)
{
    // Corners are moved into camera coordinates once per vertex, not once per triangle.
    const MeshDrawData data = buildMeshFillData(mesh);
    std::vector<CameraCorner> corners(data.vertices.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const DrawVertex& v = data.vertices[i];
        corners[i] = {modelView.apply(Vec3d(v.x, v.y, v.z)), v.u, v.v};
    }
    // Corner colours are built only when the mesh has no single colour; they take four bytes per
    // corner, and the fourth is ignored.
    const std::vector<std::uint8_t> colours = mesh.uniformColour() ? std::vector<std::uint8_t>() : cornerColours(mesh);
    const auto colourOf = [&](std::uint32_t corner) -> PackedColour {
        if (colours.empty())
            return *mesh.uniformColour();
        const std::uint8_t* c = &colours[static_cast<std::size_t>(corner) * 4];
        return (PackedColour{c[0]} << 16) | (PackedColour{c[1]} << 8) | c[2];
    };
    for (const DrawGroup& group : data.groups) {
        // Triangles are index triplets in the group's range; one or two trailing indices that do
        // not make a full triplet are skipped.
        for (std::uint32_t t = group.firstIndex; t + 2 < group.firstIndex + group.indexCount; t += 3) {
            const std::uint32_t ia = data.triangles[t], ib = data.triangles[t + 1], ic = data.triangles[t + 2];
            const CameraCorner &a = corners[ia], &b = corners[ib], &c = corners[ic];
            // The face normal and the face colour are both taken from the triangle's first corner.
            const DrawVertex& v = data.vertices[ia];
            const Vec3d normal = modelView.applyToDirection(Vec3d(v.nx, v.ny, v.nz));
            // Light is evaluated once, at the triangle's centroid in camera space.
            const Vec3d middle = (a.p + b.p + c.p) * (1.0 / 3.0);
            raster.draw(a, b, c, shadeOf(mesh, group, colourOf(ia), normal, middle, light));
        }
    }
}

} // namespace

RgbaImage renderSceneInSoftware(const Scene& scene, const SoftwareRenderOptions& options)
{
    const Viewport& viewport = scene.viewport();
    RgbaImage picture;
    if (viewport.width() <= 0 || viewport.height() <= 0)
        return picture;
    // Samples are per axis: 2 gives four points per pixel and a buffer twice as large each way.
    const int samples = std::clamp(options.samples, 1, 4);
    SampleBuffer buffer;
    buffer.width = viewport.width() * samples;
    buffer.height = viewport.height() * samples;
    const std::size_t count = static_cast<std::size_t>(buffer.width) * static_cast<std::size_t>(buffer.height);
    // Infinity marks a sample that no face has covered; the resolve below tests for exactly that
    // value.
    buffer.depth.assign(count, std::numeric_limits<float>::infinity());
    buffer.colour.assign(count, 0);

    const DrawList list = collectDrawList(scene);
    // Everything is drawn in camera coordinates, using the inverse of the camera's world
    // transform.
    const RigidTransform view = viewport.camera()->worldTransform().inverse();
    FrameLight light;
    if (list.hasLight) {
        light.present = true;
        light.position = view.apply(list.lightPosition);
        light.colour = unpackColour(list.lightColour);
    }
    Rasterizer raster(buffer, viewport);
    for (const DrawItem& item : list.items)
        if (item.mesh->faceCount() > 0 && !isWireframeMode(item.mesh->renderMode()))
            drawMesh(raster, *item.mesh, view * item.world, light);

    // Each pixel is the mean of its sample points.
    const PackedColour background = scene.root()->background();
    picture.width = viewport.width();
    picture.height = viewport.height();
    picture.rgba.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4, 0);
    const int perPixel = samples * samples;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            int covered = 0;
            int sum[3] = {0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const std::size_t at = static_cast<std::size_t>(y * samples + sy) * static_cast<std::size_t>(buffer.width) +
                                           static_cast<std::size_t>(x * samples + sx);
                    std::uint32_t c = buffer.colour[at];
                    // An uncovered sample either drops out (transparent) or takes the background,
                    // which is read as 0xRRGGBB like the buffer.
                    if (buffer.depth[at] == std::numeric_limits<float>::infinity()) {
                        if (options.transparentBackground)
                            continue;
                        c = background;
                    }
                    ++covered;
                    sum[0] += static_cast<int>((c >> 16) & 0xFF);
                    sum[1] += static_cast<int>((c >> 8) & 0xFF);
                    sum[2] += static_cast<int>(c & 0xFF);
                }
            std::uint8_t* out = picture.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 4;
            // rgba was zeroed, so a pixel with no covered sample stays transparent black.
            if (covered == 0)
                continue;
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>((sum[k] + covered / 2) / covered);
            // Alpha is the covered share, rounded: 3 of 4 points gives (765 + 2) / 4 = 191. With
            // an opaque background every point counts, giving 255.
            out[3] = static_cast<std::uint8_t>((255 * covered + perPixel / 2) / perPixel);
        }
    return picture;
}

} // namespace skelvar
