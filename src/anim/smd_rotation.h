#pragma once
#include "geometry/math_types.h"

namespace skelvar {

// A sequence file's bone angles turned into the keyframe convention.
struct SequenceRotation {
    Quaternion fileQuat;   // the file's orientation, scalar first
    Vector3 angles;        // Euler angles for a keyframe (rotX, rotY, rotZ)
    Quaternion checkQuat;  // keyframeQuaternion of angles
    // False when checkQuat does not reproduce fileQuat: the file's angles
    // were not in the order Z -> Y -> X, and the key will not show the file's
    // rotation.
    bool orderMatches = true;
};

// Converts the file angles (rx, ry, rz) in radians.
SequenceRotation convertSequenceRotation(float rx, float ry, float rz);

} // namespace skelvar
