#include "anim/smd_rotation.h"

#include <cmath>

#include "base/number_format.h"
#include "geometry/matrix_math.h"

namespace skelvar {

namespace {

constexpr double kQuarterTurn = 1.5707964;
constexpr double kCheckTolerance = 0.000001;

// The arc sine with its two ends given exactly; values pushed past them by
// rounding count as the ends.
double boundedArcSine(double v)
{
    if (v >= 1.0)
        return kQuarterTurn;
    if (v <= -1.0)
        return -kQuarterTurn;
    return arcSine(v);
}

// atan only sees the ratio; the sign of the numerator puts the angle back
// into its half turn.
double quadrantCorrected(double angle, double numerator)
{
    if (numerator > 0 && angle < 0)
        return angle + kPi;
    if (numerator < 0 && angle > 0)
        return angle - kPi;
    return angle;
}

struct AnglePair {
    double first = 0;  // from numerator a over denominator p
    double second = 0; // from numerator b over denominator q
};

// The two ratio angles atan(a / p) and atan(b / q) of both Euler
// extractions, with their zero-denominator forms and quadrant corrections.
AnglePair ratioAngles(double a, double p, double b, double q)
{
    AnglePair r;
    r.first = p == 0 ? boundedArcSine(a) : std::atan(a / p);
    if (q == 0) {
        r.second = boundedArcSine(b);
        r.first = (b == 1.0 || b == -1.0) ? 0.0 : boundedArcSine(std::sqrt(std::fmax(0.0, 1.0 - b * b)));
    } else {
        r.second = std::atan(b / q);
    }
    r.first = quadrantCorrected(r.first, a);
    r.second = quadrantCorrected(r.second, b);
    return r;
}

} // namespace

SequenceRotation convertSequenceRotation(float rx, float ry, float rz)
{
    const double x = rx, y = ry, z = rz;
    const double sx = std::sin(x), cx = std::cos(x);
    const double sy = std::sin(y), cy = std::cos(y);
    const double sz = std::sin(z), cz = std::cos(z);

    // Re-order the file's angles.
    const double u = sx * cz - cx * sy * sz;
    const double v = sx * sz + cx * sy * cz;
    const double w = cx * sz - sx * sy * cz;
    const double yr = boundedArcSine(v);
    const AnglePair xz = ratioAngles(u, cx * cy, w, cy * cz);
    const double xr = xz.first, zr = xz.second;

    // Quaternion of the re-ordered angles, then its inverse: the file's
    // orientation.
    const double hsx = std::sin(xr / 2), hcx = std::cos(xr / 2);
    const double hsy = std::sin(yr / 2), hcy = std::cos(yr / 2);
    const double hsz = std::sin(zr / 2), hcz = std::cos(zr / 2);
    const double qs = hcx * hcy * hcz - hsx * hsy * hsz;
    const double qx = hsx * hcy * hcz + hcx * hsy * hsz;
    const double qy = hcx * hsy * hcz - hsx * hcy * hsz;
    const double qz = hcx * hcy * hsz + hsx * hsy * hcz;
    const double norm = qs * qs + qx * qx + qy * qy + qz * qz;
    SequenceRotation result;
    result.fileQuat = {static_cast<float>(qs / norm), static_cast<float>(-qx / norm), static_cast<float>(-qy / norm),
                       static_cast<float>(-qz / norm)};

    // Back to Euler angles in the keyframe convention.
    const double d = result.fileQuat.s, e = result.fileQuat.x, f = result.fileQuat.z, g = -result.fileQuat.y;
    const double n = d * d + e * e + f * f + g * g;
    const double m00 = (d * d + e * e - f * f - g * g) / n;
    const double m01 = (2 * e * f + 2 * d * g) / n;
    const double m02 = (2 * e * g - 2 * d * f) / n;
    const double m12 = (2 * f * g + 2 * d * e) / n;
    const double m22 = (d * d - e * e - f * f + g * g) / n;
    const double angleY = boundedArcSine(-m02);
    const AnglePair angleXZ = ratioAngles(m12, m22, m01, m00);
    result.angles = {static_cast<float>(angleXZ.first), static_cast<float>(angleY), static_cast<float>(angleXZ.second)};

    result.checkQuat = keyframeQuaternion(result.angles);
    const float check[4] = {result.checkQuat.s, result.checkQuat.x, result.checkQuat.y, result.checkQuat.z};
    const float file[4] = {result.fileQuat.s, result.fileQuat.x, result.fileQuat.y, result.fileQuat.z};
    for (int i = 0; i < 4; ++i)
        if (std::fabs(std::fabs(check[i]) - std::fabs(file[i])) > kCheckTolerance)
            result.orderMatches = false;
    return result;
}

} // namespace skelvar
