#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "preview/scene_frame.h"
#include "preview/scene_math.h"
#include "preview/scene_mesh.h"

namespace skelvar {

// One thing under a canvas point: the visual, the chain of frames from the
// scene root down to the frame that carries the visual, the face and the
// distance along the view direction.
struct PickHit {
    MeshHandle visual;
    std::vector<FrameHandle> frames;
    std::size_t faceIndex = 0;
    double depth = 0;
    Vector3 worldPoint;
};

// The camera's view: a frame whose +Z looks into the picture and +Y is up,
// the clipping distances and the field (half the extent of the shorter side
// of the picture at distance 1). Canvas points are pixels from the top left.
class Viewport {
public:
    explicit Viewport(FrameHandle camera) : camera_(std::move(camera)) {}

    const FrameHandle& camera() const { return camera_; }
    void setSize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    void setBackClipping(double distance) { back_ = distance; }
    double backClipping() const { return back_; }
    void setFrontClipping(double distance) { front_ = distance; }
    double frontClipping() const { return front_; }
    void setField(double field) { field_ = field; }
    double field() const { return field_; }

    // Direction in camera coordinates through a canvas point, with z = 1.
    Vec3d cameraRay(double x, double y) const;
    // Projection of camera coordinates (+Z forward) to clip space, 16 floats
    // in column order as OpenGL takes them.
    std::array<float, 16> projectionMatrix() const;
    // The camera coordinates of a world point; z is the depth.
    Vec3d toCamera(const Vec3d& world) const;
    // The canvas point (pixels) of a world point in front of the camera.
    Vec3d project(const Vec3d& world) const;

    // Everything under the canvas point (x, y rounded to whole pixels),
    // searched in the tree that holds the camera; nearest first.
    std::vector<PickHit> pick(double x, double y) const;

private:
    FrameHandle camera_;
    int width_ = 640, height_ = 480;
    double front_ = 0.1, back_ = 25000, field_ = 0.5;
};

// The scene of one canvas: the root frame (which carries the background
// colour) and the viewport with its camera frame, first made a child of the
// root.
class Scene {
public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const FrameHandle& root() const { return root_; }
    Viewport& viewport() { return viewport_; }
    const Viewport& viewport() const { return viewport_; }

private:
    FrameHandle root_;
    Viewport viewport_;
};

} // namespace skelvar
