#pragma once
#include <memory>
#include <string>
#include <vector>

#include "geometry/math_types.h"
#include "preview/scene_math.h"
#include "preview/scene_mesh.h"
#include "preview/scene_resources.h"

namespace skelvar {

class Frame;
using FrameHandle = std::shared_ptr<Frame>;

// A node of the scene: a placement relative to its parent, a name, the
// visuals and lights it carries, and its children. Handles are shared: a
// caller may keep a frame while it is moved between parents. A parent holds
// its children; a child refers to its parent weakly.
//
// Positions and rotations can be set or read relative to any reference frame
// (a null reference is the world, the coordinates of the frame's topmost
// ancestor). Setting a quaternion relative to the parent keeps that
// quaternion, so it reads back as it was set.
class Frame : public std::enable_shared_from_this<Frame> {
public:
    // A frame under parent, or detached when parent is empty.
    static FrameHandle create(const FrameHandle& parent = nullptr);

    // Makes child a child of this frame, taking it from any earlier parent.
    // Its placement relative to the parent is kept.
    void addChild(const FrameHandle& child);
    // Detaches child when it is a child of this frame.
    void deleteChild(const FrameHandle& child);
    FrameHandle parent() const { return parent_.lock(); }
    std::size_t childCount() const { return children_.size(); }
    const std::vector<FrameHandle>& children() const { return children_; }
    // The topmost ancestor (the frame itself when it has no parent).
    FrameHandle root();

    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }

    void addVisual(const MeshHandle& mesh);
    void deleteVisual(const MeshHandle& mesh);
    const std::vector<MeshHandle>& visuals() const { return visuals_; }
    bool hasVisual(const MeshHandle& mesh) const;
    void addLight(const LightHandle& light);
    void deleteLight(const LightHandle& light);
    const std::vector<LightHandle>& lights() const { return lights_; }

    void setPosition(const Frame* reference, const Vector3& position);
    Vector3 position(const Frame* reference) const;
    // Points the frame's +Z along direction with +Y towards up.
    void setOrientation(const Frame* reference, const Vector3& direction, const Vector3& up);
    void setRotation(const Frame* reference, const Quaternion& q);
    // The rotation relative to the reference as a unit quaternion; relative to
    // the parent, the quaternion last set that way when nothing turned the
    // frame since.
    Quaternion rotation(const Frame* reference) const;

    // The placement relative to the parent, and relative to the world.
    const RigidTransform& localTransform() const { return local_; }
    void setLocalTransform(const RigidTransform& t);
    RigidTransform worldTransform() const;
    // Transform from this frame's coordinates to the reference's.
    RigidTransform transformTo(const Frame* reference) const;

    // Only the scene root's background is drawn.
    void setBackground(PackedColour c) { background_ = c; }
    PackedColour background() const { return background_; }

private:
    Frame() = default;
    void setWorldRelative(const Frame* reference, const RigidTransform& relativeToReference, bool setRotation,
                          bool setTranslation);
    const Frame* parentPtr() const;

    std::string name_;
    std::weak_ptr<Frame> parent_;
    std::vector<FrameHandle> children_;
    std::vector<MeshHandle> visuals_;
    std::vector<LightHandle> lights_;
    RigidTransform local_;
    Quaternion lastQuaternion_{};
    bool quaternionValid_ = true;
    PackedColour background_ = 0;
};

} // namespace skelvar
