#pragma once
#include "geometry/math_types.h"

namespace skelvar {

// Double-precision working types of the scene. Frames only ever hold rigid
// transforms (rotation and translation), so the inverse is the transpose.
struct Vec3d {
    double x = 0, y = 0, z = 0;
    Vec3d() = default;
    Vec3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    explicit Vec3d(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}
    Vector3 toVector3() const { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }
    Vec3d operator+(const Vec3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3d operator-(const Vec3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3d operator*(double k) const { return {x * k, y * k, z * k}; }
};

double dot(const Vec3d& a, const Vec3d& b);
Vec3d cross(const Vec3d& a, const Vec3d& b);
double length(const Vec3d& a);
// The vector divided by its length; the zero vector stays zero.
Vec3d normalised(const Vec3d& a);

// 3 x 3 matrix acting on column vectors: p' = M p.
struct Mat3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3d operator*(const Vec3d& v) const;
    Mat3 operator*(const Mat3& o) const;
    Mat3 transposed() const;
    Vec3d column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
};

// Local-to-parent transform of a frame: p_parent = rotation * p_local + translation.
struct RigidTransform {
    Mat3 rotation;
    Vec3d translation;
    Vec3d apply(const Vec3d& p) const { return rotation * p + translation; }
    Vec3d applyToDirection(const Vec3d& d) const { return rotation * d; }
    RigidTransform inverse() const;
    // outer.then(inner): first inner, then outer (outer * inner).
    RigidTransform operator*(const RigidTransform& inner) const;
};

// A frame set to quaternion q (scalar first) turns its contents by the
// rotation whose usual matrix is that of the conjugate of q: this is how the
// object orientation quaternions of the geometry math are made to show the
// local matrix. The quaternion is normalised first, so one of other length
// still gives a pure rotation.
Mat3 frameRotationFromQuaternion(const Quaternion& q);
// The inverse: the unit quaternion that frameRotationFromQuaternion turns
// into this rotation (scalar part non-negative).
Quaternion quaternionFromFrameRotation(const Mat3& r);

// Spherical interpolation along the shorter arc; alpha 0 gives a, 1 gives b.
Quaternion slerpQuaternion(const Quaternion& a, const Quaternion& b, double alpha);

// Rotation whose +Z axis is direction and +Y axis is up (made perpendicular);
// +X = up x direction. A zero direction keeps +Z, an up parallel to the
// direction is replaced by a perpendicular one.
Mat3 rotationFromDirectionUp(const Vec3d& direction, const Vec3d& up);

} // namespace skelvar
