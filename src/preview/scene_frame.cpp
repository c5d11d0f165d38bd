/*
 * Keeps a tree of frames in which parents own their children through shared handles and children
 * point back weakly; each frame stores only its placement relative to its parent. World placements
 * are recomputed from the ancestors on every call. The reference-relative setters convert
 * reference coordinates to world and then to parent coordinates. A cached quaternion, valid only
 * while set relative to the parent, lets rotation() return exactly what setRotation stored.
 */
#include "preview/scene_frame.h"

#include <algorithm>

namespace skelvar {

FrameHandle Frame::create(const FrameHandle& parent)
{
    // The constructor is private, hence new rather than make_shared.
    FrameHandle f(new Frame());
    if (parent)
        parent->addChild(f);
    return f;
}

void Frame::addChild(const FrameHandle& child)
{
    if (!child || child.get() == this)
        return;
    // A frame cannot become a child of its own descendant.
    for (const Frame* a = this; a; a = a->parentPtr())
        if (a == child.get())
            return;
    // Leaving the old parent first keeps the child in a single list; adding a current child again
    // moves it to the end.
    if (auto old = child->parent())
        old->deleteChild(child);
    child->parent_ = weak_from_this();
    children_.push_back(child);
}

void Frame::deleteChild(const FrameHandle& child)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return;
    (*it)->parent_.reset();
    children_.erase(it);
}

FrameHandle Frame::root()
{
    FrameHandle f = shared_from_this();
    while (auto p = f->parent())
        f = p;
    return f;
}

const Frame* Frame::parentPtr() const { return parent_.lock().get(); }

void Frame::addVisual(const MeshHandle& mesh)
{
    if (mesh && !hasVisual(mesh))
        visuals_.push_back(mesh);
}

void Frame::deleteVisual(const MeshHandle& mesh)
{
    // Removes every equal handle; one not held changes nothing.
    visuals_.erase(std::remove(visuals_.begin(), visuals_.end(), mesh), visuals_.end());
}

bool Frame::hasVisual(const MeshHandle& mesh) const
{
    return std::find(visuals_.begin(), visuals_.end(), mesh) != visuals_.end();
}

void Frame::addLight(const LightHandle& light)
{
    if (light && std::find(lights_.begin(), lights_.end(), light) == lights_.end())
        lights_.push_back(light);
}

void Frame::deleteLight(const LightHandle& light)
{
    lights_.erase(std::remove(lights_.begin(), lights_.end(), light), lights_.end());
}

RigidTransform Frame::worldTransform() const
{
    RigidTransform t = local_;
    // Each step puts the parent's placement outside: with root R, parent P and frame F the result
    // is R * P * F.
    for (auto p = parent(); p; p = p->parent())
        t = p->local_ * t;
    return t;
}

RigidTransform Frame::transformTo(const Frame* reference) const
{
    if (!reference)
        return worldTransform();
    return reference->worldTransform().inverse() * worldTransform();
}

void Frame::setLocalTransform(const RigidTransform& t)
{
    local_ = t;
    // The new matrix may no longer match the cached quaternion.
    quaternionValid_ = false;
}

void Frame::setPosition(const Frame* reference, const Vector3& position)
{
    Vec3d world(position);
    if (reference)
        world = reference->worldTransform().apply(world);
    // Reference coordinates go to world and then into the parent's coordinates; only the
    // translation changes, so the cached quaternion stays valid.
    if (auto p = parent())
        local_.translation = p->worldTransform().inverse().apply(world);
    else
        local_.translation = world;
}

Vector3 Frame::position(const Frame* reference) const
{
    Vec3d world = worldTransform().translation;
    if (reference)
        world = reference->worldTransform().inverse().apply(world);
    return world.toVector3();
}

void Frame::setOrientation(const Frame* reference, const Vector3& direction, const Vector3& up)
{
    Mat3 r = rotationFromDirectionUp(Vec3d(direction), Vec3d(up));
    if (reference)
        r = reference->worldTransform().rotation * r;
    if (auto p = parent())
        r = p->worldTransform().rotation.transposed() * r;
    local_.rotation = r;
    quaternionValid_ = false;
}

void Frame::setRotation(const Frame* reference, const Quaternion& q)
{
    Mat3 r = frameRotationFromQuaternion(q);
    const Frame* parentFrame = parentPtr();
    // Relative to the parent (both null for a root frame), the matrix is the local rotation
    // itself, and q is kept unnormalised so rotation() returns it exactly.
    if (reference == parentFrame) {
        local_.rotation = r;
        lastQuaternion_ = q;
        quaternionValid_ = true;
        return;
    }
    if (reference)
        r = reference->worldTransform().rotation * r;
    if (parentFrame)
        r = parentFrame->worldTransform().rotation.transposed() * r;
    local_.rotation = r;
    quaternionValid_ = false;
}

Quaternion Frame::rotation(const Frame* reference) const
{
    // Any other reference, or a stale cache, recomputes from the matrix, giving a unit quaternion
    // with a non-negative scalar part.
    if (reference == parentPtr() && quaternionValid_)
        return lastQuaternion_;
    return quaternionFromFrameRotation(transformTo(reference).rotation);
}

} // namespace skelvar
