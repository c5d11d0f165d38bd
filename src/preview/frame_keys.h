#pragma once
#include <memory>
#include <vector>

#include "geometry/math_types.h"
#include "preview/scene_frame.h"

namespace skelvar {

// How a key set is read at a time outside its keys: once (open) holds the
// first and last keys; looping (closed) wraps the time over the span from
// the first to the last key.
enum class KeyEvaluation { Once, Looping };

struct PositionKey {
    double time = 0;
    Vector3 value;
    FrameHandle reference; // empty: the world
};

struct RotationKey {
    double time = 0;
    Quaternion value;
    FrameHandle reference;
};

class FrameKeySet;
using FrameKeySetHandle = std::shared_ptr<FrameKeySet>;

// Keys of position and rotation on a time line that drive one frame.
// Keys are recorded at the current key index; a key at a time that already
// has one replaces it. Positions are interpolated linearly, rotations along
// the shorter arc between neighbouring quaternions.
class FrameKeySet {
public:
    static FrameKeySetHandle create();

    void setIndex(double time) { index_ = time; }
    double index() const { return index_; }
    void addPositionKey(const FrameHandle& reference, const Vector3& position);
    void addRotationKey(const FrameHandle& reference, const Quaternion& rotation);
    void attach(const FrameHandle& frame) { driven_ = frame; }
    FrameHandle drivenFrame() const { return driven_.lock(); }

    const std::vector<PositionKey>& positionKeys() const { return positions_; }
    const std::vector<RotationKey>& rotationKeys() const { return rotations_; }

    // Places the driven frame as the keys give it at this time.
    void evaluate(double time, KeyEvaluation mode) const;
    // What evaluate gives the frame at this time: the position (linear
    // between neighbouring keys) and the rotation (along the shorter arc).
    // Only to be asked of a set that has keys of that kind.
    Vector3 positionAt(double time, KeyEvaluation mode) const;
    Quaternion rotationAt(double time, KeyEvaluation mode) const;

private:
    FrameKeySet() = default;

    double index_ = 0;
    std::vector<PositionKey> positions_;
    std::vector<RotationKey> rotations_;
    std::weak_ptr<Frame> driven_;
};

} // namespace skelvar
