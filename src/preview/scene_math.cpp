/*
 * Provides double-precision vector, matrix and rigid-transform arithmetic, conversions between
 * quaternions and frame rotation matrices, slerp, and a rotation built from a direction and an up
 * vector. Matrices act on column vectors, and the inverse and composition of rigid transforms
 * assume an orthonormal rotation. The quaternion conversions pass through the conjugate, so a
 * frame rotation is the transpose of the quaternion's usual matrix.
 */
#include "preview/scene_math.h"

#include <algorithm>
#include <cmath>

namespace skelvar {

double dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3d cross(const Vec3d& a, const Vec3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(const Vec3d& a) { return std::sqrt(dot(a, a)); }

Vec3d normalised(const Vec3d& a)
{
    const double len = length(a);
    return len > 0 ? a * (1.0 / len) : a;
}

Vec3d Mat3::operator*(const Vec3d& v) const
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Mat3 Mat3::operator*(const Mat3& o) const
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
}

Mat3 Mat3::transposed() const
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

RigidTransform RigidTransform::inverse() const
{
    RigidTransform r;
    r.rotation = rotation.transposed();
    // Inverting p' = R p + t gives p = Rᵀ p' - Rᵀ t, which holds because R is orthonormal.
    r.translation = (r.rotation * translation) * -1.0;
    return r;
}

RigidTransform RigidTransform::operator*(const RigidTransform& inner) const
{
    RigidTransform r;
    r.rotation = rotation * inner.rotation;
    // The result applies inner first: R_o (R_i p + t_i) + t_o.
    r.translation = rotation * inner.translation + translation;
    return r;
}

namespace {

struct Quat {
    double w, x, y, z;
};

Quat unit(const Quaternion& q)
{
    const double n = std::sqrt(double(q.s) * q.s + double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
    // A zero quaternion has no direction, so the identity is returned.
    if (n == 0)
        return {1, 0, 0, 0};
    return {q.s / n, q.x / n, q.y / n, q.z / n};
}

// The usual rotation matrix of a unit quaternion.
Mat3 usualMatrix(const Quat& q)
{
    Mat3 r;
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y - w * z);
    r.m[0][2] = 2 * (x * z + w * y);
    r.m[1][0] = 2 * (x * y + w * z);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z - w * x);
    r.m[2][0] = 2 * (x * z - w * y);
    r.m[2][1] = 2 * (y * z + w * x);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

// The usual unit quaternion of a rotation matrix.
Quat usualQuaternion(const Mat3& r)
{
    const auto& m = r.m;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    Quat q{};
    // The branch follows the largest of the trace and the diagonal entries, so s stays well away
    // from zero; a half turn about X, diagonal (1, -1, -1), takes the first else branch with s =
    // 4, giving x = 1 and w = 0.
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        q = {0.25 * s, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {(m[2][1] - m[1][2]) / s, 0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s};
    } else if (m[1][1] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s};
    } else {
        const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s};
    }
    // q and -q give the same rotation; forcing w ≥ 0 picks one of them.
    if (q.w < 0)
        q = {-q.w, -q.x, -q.y, -q.z};
    return q;
}

} // namespace

Mat3 frameRotationFromQuaternion(const Quaternion& q)
{
    const Quat u = unit(q);
    // Negating x, y and z conjugates the unit quaternion, whose usual matrix is the transpose of
    // the original's.
    return usualMatrix({u.w, -u.x, -u.y, -u.z});
}

Quaternion quaternionFromFrameRotation(const Mat3& r)
{
    const Quat q = usualQuaternion(r);
    // Negating again undoes the conjugate taken in frameRotationFromQuaternion, and w stays
    // non-negative.
    return {static_cast<float>(q.w), static_cast<float>(-q.x), static_cast<float>(-q.y), static_cast<float>(-q.z)};
}

Quaternion slerpQuaternion(const Quaternion& a, const Quaternion& b, double alpha)
{
    double bw = b.s, bx = b.x, by = b.y, bz = b.z;
    double cosine = double(a.s) * bw + double(a.x) * bx + double(a.y) * by + double(a.z) * bz;
    // A negative dot product puts b on the far side; -b is the same rotation and gives the shorter
    // arc.
    if (cosine < 0) {
        cosine = -cosine;
        bw = -bw;
        bx = -bx;
        by = -by;
        bz = -bz;
    }
    double ka = 1 - alpha, kb = alpha;
    // Near-equal quaternions make sinTheta tiny, so the linear weights are kept; otherwise, for
    // cosine ≈ 0.7071 and alpha 0.5, theta = π/4 and both weights are sin(π/8) / sin(π/4) ≈ 0.541.
    if (1 - cosine > 0.001) {
        const double theta = std::acos(std::min(1.0, cosine));
        const double sinTheta = std::sin(theta);
        ka = std::sin(theta * (1 - alpha)) / sinTheta;
        kb = std::sin(theta * alpha) / sinTheta;
    }
    return {static_cast<float>(ka * a.s + kb * bw), static_cast<float>(ka * a.x + kb * bx),
            static_cast<float>(ka * a.y + kb * by), static_cast<float>(ka * a.z + kb * bz)};
}

Mat3 rotationFromDirectionUp(const Vec3d& direction, const Vec3d& up)
{
    Vec3d z = normalised(direction);
    if (length(z) == 0)
        z = {0, 0, 1};
    // Removing up's part along z leaves the component perpendicular to the direction.
    Vec3d y = up - z * dot(up, z);
    if (length(y) < 1e-12) {
        // Any perpendicular serves when the up vector gives none.
        const Vec3d helper = std::abs(z.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
        y = helper - z * dot(helper, z);
    }
    y = normalised(y);
    const Vec3d x = cross(y, z);
    Mat3 r;
    // The axes go in as columns, so the matrix maps local +Z to the direction and local +Y to the
    // adjusted up.
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = i == 0 ? x.x : i == 1 ? x.y : x.z;
        r.m[i][1] = i == 0 ? y.x : i == 1 ? y.y : y.z;
        r.m[i][2] = i == 0 ? z.x : i == 1 ? z.y : z.z;
    }
    return r;
}

} // namespace skelvar
