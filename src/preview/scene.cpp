/*
 * Maps canvas pixels to camera rays, camera points back to pixels, and camera space to clip space,
 * all scaled by the same half extents, and picks visuals under a pixel. pick turns the pixel into
 * a world ray through the camera frame's world transform. It walks the whole tree holding the
 * camera depth first, keeps hits between the clipping distances and returns them nearest first.
 */
#include "preview/scene.h"

#include <algorithm>
#include <cmath>

namespace skelvar {

void Viewport::setSize(int width, int height)
{
    // Clamping to 1 keeps the divisions by width and height here, and by the shorter side in
    // halfExtents, away from zero.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

namespace {

struct Extent {
    double x, y;
};

Extent halfExtents(int width, int height, double field)
{
    // The shorter side gets field and the longer side is scaled by the aspect ratio: 640 x 480
    // with field 0.5 gives x ≈ 0.667 and y = 0.5.
    const double shorter = std::min(width, height);
    return {field * width / shorter, field * height / shorter};
}

} // namespace

Vec3d Viewport::cameraRay(double x, double y) const
{
    const Extent e = halfExtents(width_, height_, field_);
    // The 0.5 aims at the pixel's centre, and y flips because canvas rows run down while camera +Y
    // is up; pixel 0 of 640 gives ndcX ≈ -0.998.
    const double ndcX = (x + 0.5) / width_ * 2.0 - 1.0;
    const double ndcY = 1.0 - (y + 0.5) / height_ * 2.0;
    return {ndcX * e.x, ndcY * e.y, 1.0};
}

std::array<float, 16> Viewport::projectionMatrix() const
{
    const Extent e = halfExtents(width_, height_, field_);
    const double n = front_, f = back_;
    std::array<float, 16> m{};
    // Column-major; camera +Z is forward, so w = z and depth runs -1..1 from
    // the front to the back clipping distance.
    m[0] = static_cast<float>(1.0 / e.x);
    m[5] = static_cast<float>(1.0 / e.y);
    // At z = n the third row gives ((f + n) n - 2 f n) / (f - n) = -n, so z / w = -1; at z = f it
    // gives f, so +1.
    m[10] = static_cast<float>((f + n) / (f - n));
    m[11] = 1.0f;
    m[14] = static_cast<float>(-2.0 * f * n / (f - n));
    return m;
}

Vec3d Viewport::toCamera(const Vec3d& world) const
{
    return camera_->worldTransform().inverse().apply(world);
}

Vec3d Viewport::project(const Vec3d& world) const
{
    const Vec3d c = toCamera(world);
    const Extent e = halfExtents(width_, height_, field_);
    const double ndcX = c.x / c.z / e.x;
    const double ndcY = c.y / c.z / e.y;
    // This undoes cameraRay's mapping, so a camera-space point along cameraRay(x, y) projects back
    // to (x, y).
    return {(ndcX + 1.0) / 2.0 * width_ - 0.5, (1.0 - ndcY) / 2.0 * height_ - 0.5, c.z};
}

namespace {

void pickInFrame(const FrameHandle& frame, const RigidTransform& parentWorld, std::vector<FrameHandle>& chain,
                 const Vec3d& origin, const Vec3d& direction, const Vec3d& viewAxis, double front, double back,
                 std::vector<PickHit>& hits)
{
    const RigidTransform world = parentWorld * frame->localTransform();
    // The chain is pushed on entry and popped on leaving, so each hit copies the path from the
    // root down to its own frame.
    chain.push_back(frame);
    if (!frame->visuals().empty()) {
        // Meshes are tested in their own coordinates; the ray parameter is unchanged by the
        // transform, so the local hit distance also locates the point on the world ray.
        const RigidTransform toLocal = world.inverse();
        const Vec3d localOrigin = toLocal.apply(origin);
        const Vec3d localDirection = toLocal.applyToDirection(direction);
        for (const auto& mesh : frame->visuals()) {
            const auto hit = mesh->intersectRay(localOrigin, localDirection);
            if (!hit)
                continue;
            // The ray's direction has unit depth, so its parameter is the depth.
            const double depth = hit->distance * dot(direction, viewAxis);
            if (depth < front || depth > back)
                continue;
            PickHit h;
            h.visual = mesh;
            h.frames = chain;
            h.faceIndex = hit->faceIndex;
            h.depth = depth;
            h.worldPoint = (origin + direction * hit->distance).toVector3();
            hits.push_back(std::move(h));
        }
    }
    for (const auto& child : frame->children())
        pickInFrame(child, world, chain, origin, direction, viewAxis, front, back, hits);
    chain.pop_back();
}

} // namespace

std::vector<PickHit> Viewport::pick(double x, double y) const
{
    std::vector<PickHit> hits;
    const RigidTransform cameraWorld = camera_->worldTransform();
    const Vec3d origin = cameraWorld.translation;
    // Rounding snaps the pick to the pixel centre that cameraRay aims at.
    const Vec3d direction = cameraWorld.applyToDirection(cameraRay(std::round(x), std::round(y)));
    const Vec3d viewAxis = cameraWorld.rotation.column(2);
    std::vector<FrameHandle> chain;
    // Starting at the root with the identity covers every frame in the camera's tree, including
    // frames above the camera.
    pickInFrame(camera_->root(), RigidTransform(), chain, origin, direction, viewAxis, front_, back_, hits);
    // The stable sort keeps tree order among hits of equal depth.
    std::stable_sort(hits.begin(), hits.end(), [](const PickHit& a, const PickHit& b) { return a.depth < b.depth; });
    return hits;
}

// root_ is declared before viewport_, so it already exists when the camera frame is created as its
// child.
Scene::Scene() : root_(Frame::create()), viewport_(Frame::create(root_))
{
    root_->setName("scene");
    viewport_.camera()->setName("camera");
}

} // namespace skelvar
