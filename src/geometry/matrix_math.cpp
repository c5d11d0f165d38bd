#include "geometry/matrix_math.h"

#include <cmath>

#include "base/number_format.h"

namespace skelvar {

Matrix4 transposeMatrix(const Matrix4& m)
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = m[4 * j + i];
    return r;
}

float matrixElement(int n, const Matrix4& m)
{
    if (n < 1 || n > 16)
        return 0.0f;
    return m[n - 1];
}

Matrix4 rotationFromEuler(const Vector3& radians)
{
    const double x = radians.x, y = radians.y, z = radians.z;
    const double sx = std::sin(x), cx = std::cos(x);
    const double sy = std::sin(y), cy = std::cos(y);
    const double sz = std::sin(z), cz = std::cos(z);

    Matrix4 r; // all zero, element 15 included
    r[0] = static_cast<float>(cy * cz);
    r[1] = static_cast<float>(cy * sz);
    r[2] = static_cast<float>(-sy);
    r[4] = static_cast<float>(sx * sy * cz - cx * sz);
    r[5] = static_cast<float>(sx * sy * sz + cx * cz);
    r[6] = static_cast<float>(sx * cy);
    r[8] = static_cast<float>(cx * sy * cz + sx * sz);
    r[9] = static_cast<float>(cx * sy * sz - sx * cz);
    r[10] = static_cast<float>(cx * cy);
    // Clear the residue of cosines near 90 degrees so axis-aligned matrices
    // hold exact zeros (and read back through the axis table).
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        if (std::fabs(r[i]) < 0.001f)
            r[i] = 0.0f;
    return r;
}

namespace {

constexpr double kDeg = 0.017453292519944444; // degrees to radians
constexpr float kUnset = -999.0f;

double snapElement(double v)
{
    if (std::fabs(v) < 0.001)
        return 0.0;
    if (std::fabs(std::fabs(v) - 1.0) < 0.0001)
        return v > 0 ? 1.0 : -1.0;
    return v;
}

float toDegrees(double radians) { return static_cast<float>(radians * kRadToDeg); }

// Arc tangent of p / q in degrees, held in single precision.
float ratioAngle(double p, double q) { return toDegrees(std::atan(p / q)); }

// Moves an angle into the half turn where c * sin(A) matches the target element.
float quadrantCorrected(float a, double target, double c)
{
    if (std::fabs(c * std::sin(a * kDeg) - target) > 0.01 && a > 0)
        a -= 180.0f;
    if (std::fabs(c * std::sin(a * kDeg) - target) > 0.01 && a < 0)
        a += 180.0f;
    return a;
}

struct AxisRow {
    int rowElement; // 0 = m00, 1 = m01, 2 = m02
    double rowValue;
    int otherElement; // 4 = m10, 5 = m11, 6 = m12 (memory element numbers)
    double otherValue;
    float x, y, z;
};

// Axis-aligned matrices by table; a later matching row overrides an earlier one.
constexpr AxisRow kAxisRows[] = {
    {0, 1, 5, 1, 0, 0, 0},        {0, -1, 5, 1, 0, 180, 0},    {0, 1, 5, -1, 180, 0, 0},
    {0, -1, 5, -1, 0, 0, 180},    {0, 1, 6, 1, -90, 0, 0},     {0, 1, 6, -1, 90, 0, 0},
    {0, -1, 6, 1, 90, 0, 180},    {0, -1, 6, -1, -90, 0, 180}, {1, 1, 4, 1, 180, 0, 90},
    {1, -1, 4, 1, 0, 0, 90},      {1, 1, 4, -1, 0, 0, -90},    {1, -1, 4, -1, 0, 180, 90},
    {1, 1, 6, 1, -90, -90, 0},    {1, 1, 6, -1, 90, 90, 0},    {1, -1, 6, 1, -90, 90, 0},
    {1, -1, 6, -1, 90, -90, 0},   {2, 1, 4, 1, 90, 0, 90},     {2, 1, 4, -1, -90, 0, -90},
    {2, -1, 4, 1, -90, 0, 90},    {2, -1, 4, -1, 90, 0, -90},  {2, 1, 5, 1, 0, 90, 0},
    {2, 1, 5, -1, 180, -90, 0},   {2, -1, 5, 1, 0, -90, 0},    {2, -1, 5, -1, 180, 90, 0},
};

struct Angles {
    float x = kUnset, y = kUnset, z = kUnset;
};

// The X angle from m21 / m22 when the rotation is not about a pole.
void readX(Angles& a, double m21, double m22, double c, bool poleForm)
{
    if (poleForm) {
        if (m22 == 0)
            a.x = std::fabs(c - m21) > 0.01 ? -90.0f : 90.0f;
        if (m21 == 0)
            a.x = std::fabs(c - m22) > 0.01 ? 180.0f : 0.0f;
    } else {
        a.x = quadrantCorrected(ratioAngle(m21, m22), m21, c);
    }
}

// The Z angle from m10 / m00; the axis form may turn X half round.
void readZ(Angles& a, double m00, double m10, double c, bool axisForm)
{
    if (axisForm) {
        if (m00 == 0)
            a.z = std::fabs(c - m10) > 0.01 ? -90.0f : 90.0f;
        if (m10 == 0) {
            if (std::fabs(c - m00) > 0.01)
                a.x = 180.0f;
            a.z = 0.0f;
        }
    } else {
        a.z = quadrantCorrected(ratioAngle(m10, m00), m10, c);
    }
}

} // namespace

Vector3 eulerFromRotation(const Matrix4& m)
{
    double e[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            e[r][c] = snapElement(m[4 * r + c]);
    // A scaled matrix can carry |m20| > 1, where the arc sine has no value;
    // it is read as the pole it points past.
    if (e[2][0] > 1.0)
        e[2][0] = 1.0;
    else if (e[2][0] < -1.0)
        e[2][0] = -1.0;

    const double m00 = e[0][0], m01 = e[0][1], m02 = e[0][2];
    const double m10 = e[1][0], m11 = e[1][1];
    const double m20 = e[2][0], m21 = e[2][1], m22 = e[2][2];

    Angles a;
    for (const AxisRow& row : kAxisRows) {
        const double first = e[0][row.rowElement];
        const double second = e[1][row.otherElement - 4];
        if (first == row.rowValue && second == row.otherValue) {
            a.x = row.x;
            a.y = row.y;
            a.z = row.z;
        }
    }

    if (a.x == kUnset && a.y == kUnset && a.z == kUnset) {
        if (m20 != 0) {
            if (m20 == 1 || m20 == -1) {
                if (m11 != 0 && std::fabs(m11) != 1) {
                    a.x = toDegrees(std::atan(roundHalfEven(m01 / m11, 4)));
                    a.z = 90.0f - a.x;
                }
                a.y = m20 == 1 ? -90.0f : 90.0f;
            } else {
                a.y = toDegrees(arcSine(roundHalfEven(-m20, 4)));
                const double c = std::cos(a.y * kDeg);
                const bool m11Axis = std::fabs(m11) == 1;
                readX(a, m21, m22, c, m21 == 0 || m22 == 0 || m11Axis);
                readZ(a, m00, m10, c, m00 == 0 || m10 == 0 || m11Axis);
                if (m11 == 1) {
                    const bool flipped = std::fabs(c - m00) > 0.01;
                    a.x = flipped ? 180.0f : 0.0f;
                    a.z = flipped ? 180.0f : 0.0f;
                } else if (m11 == -1) {
                    const bool flipped = std::fabs(c - m00) > 0.01;
                    a.x = flipped ? 0.0f : 180.0f;
                    a.z = flipped ? 180.0f : 0.0f;
                }
            }
        } else {
            a.y = 0.0f;
            if (m00 == 0) {
                if (m21 != 0 && m22 != 0) {
                    if (m10 == 1) {
                        a.z = 90.0f;
                        const auto t = [&] { return ratioAngle(m02, m22); };
                        if (m01 < 0 && m02 > 0 && m21 > 0)
                            a.x = t();
                        else if (m01 > 0 && m02 > 0 && m21 > 0)
                            a.x = 90.0f - t();
                        else if (m01 < 0 && m02 < 0 && m21 < 0)
                            a.x = t();
                        else if (m01 > 0 && m02 < 0 && m21 < 0)
                            a.x = -90.0f - t();
                    } else if (m10 == -1) {
                        a.z = -90.0f;
                        // Only taken where m01 is non-zero, so the ratio is defined.
                        const auto t = [&] { return ratioAngle(m21, m01); };
                        if (m01 > 0 && m02 < 0 && m21 > 0)
                            a.x = t();
                        else if (m01 < 0 && m02 < 0 && m21 > 0)
                            a.x = 90.0f - t();
                        else if (m01 > 0 && m02 > 0 && m21 < 0)
                            a.x = t();
                        else if (m01 < 0 && m02 > 0 && m21 < 0)
                            a.x = -90.0f - t();
                    }
                }
            } else if (m00 == 1 || m00 == -1) {
                a.z = m00 == 1 ? 0.0f : 180.0f;
                if (m21 != 0 && m22 != 0)
                    a.x = quadrantCorrected(ratioAngle(m21, m22), m21, 1.0);
            } else {
                readX(a, m21, m22, 1.0, m21 == 0 || m22 == 0);
                readZ(a, m00, m10, 1.0, m10 == 0 || std::fabs(m11) == 1);
            }
        }
    }

    return {static_cast<float>(a.x * kDeg), static_cast<float>(a.y * kDeg), static_cast<float>(a.z * kDeg)};
}

Quaternion orientationQuaternion(const Vector3& radians)
{
    const double sx = std::sin(radians.x / 2.0), cx = std::cos(radians.x / 2.0);
    const double sy = std::sin(radians.y / 2.0), cy = std::cos(radians.y / 2.0);
    const double sz = std::sin(radians.z / 2.0), cz = std::cos(radians.z / 2.0);
    Quaternion q;
    q.s = static_cast<float>(cx * cy * cz + sx * sy * sz);
    q.x = static_cast<float>(cx * sy * sz - sx * cy * cz);
    q.y = static_cast<float>(-(cx * sy * cz + sx * cy * sz));
    q.z = static_cast<float>(sx * sy * cz - cx * cy * sz);
    return q;
}

Quaternion keyframeQuaternion(const Vector3& radians)
{
    // The half-angle terms are held in single precision before they are combined.
    const double sx = static_cast<float>(std::sin(radians.x / 2.0));
    const double cx = static_cast<float>(std::cos(radians.x / 2.0));
    const double sy = static_cast<float>(std::sin(radians.y / 2.0));
    const double cy = static_cast<float>(std::cos(radians.y / 2.0));
    const double sz = static_cast<float>(std::sin(radians.z / 2.0));
    const double cz = static_cast<float>(std::cos(radians.z / 2.0));
    Quaternion q;
    q.s = static_cast<float>(cz * cy * cx + sz * sy * sx);
    q.x = static_cast<float>(cz * cy * sx - sz * sy * cx);
    q.y = static_cast<float>(cz * sy * sx - sz * cy * cx);
    q.z = static_cast<float>(cz * sy * cx + sz * cy * sx);
    return q;
}

double degreesToRadians(double degrees) { return degrees / 180.0 * kPi; }

float radiansToDegrees(double radians) { return static_cast<float>(radians * 180.0 / kPi); }

double arcSine(double x) { return std::atan(x / std::sqrt(1.0 - x * x)); }

// For negative x this is the arc cosine minus pi; the gun gizmos rely on that.
double arcCosine(double x) { return std::atan(std::sqrt(1.0 - x * x) / x); }

std::string bitString(std::int32_t value)
{
    // Seventeen digits, bit 16 first. The remaining value is compared against each
    // place value in turn, so values of 2^17 and above saturate to all ones and
    // negative values give all zeros; the flag texts shown and logged are exactly this.
    std::string text(17, '0');
    std::int64_t remaining = value;
    for (int n = 16; n >= 0; --n) {
        const std::int64_t place = std::int64_t{1} << n;
        if (remaining >= place) {
            text[static_cast<std::size_t>(16 - n)] = '1';
            remaining -= place;
        }
    }
    return text;
}

std::int32_t bitStringValue(const std::string& text)
{
    // Read from the last character to the first; only a "1" adds its place value.
    // The sum wraps like the 32-bit word it stands for; digits past bit 31 add nothing.
    std::uint32_t total = 0;
    int bit = 0;
    for (auto it = text.rbegin(); it != text.rend() && bit < 32; ++it, ++bit)
        if (*it == '1')
            total += std::uint32_t{1} << bit;
    return static_cast<std::int32_t>(total);
}

} // namespace skelvar
