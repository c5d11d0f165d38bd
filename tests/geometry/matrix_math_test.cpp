/*
 * Tests the matrix and angle helpers: transposing, one-based element access, building a rotation
 * from Euler angles and reading the angles back, quaternion forms, degree-radian conversion with a
 * short pi, the arc functions, and 17-digit bit strings. shownAngles and typedRotation copy the
 * matrix editor's conversions, so round trips are checked in rounded degrees as the editor shows
 * them. Indices here are row-major, with the rotation in elements 0-2, 4-6 and 8-10. Reading
 * angles back first matches a table of axis-aligned patterns, where later rows override earlier
 * ones, and otherwise uses a general formula that rounds -m20 to 4 decimals.
 */
#include "geometry/matrix_math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "base/number_format.h"

namespace skelvar {
namespace {

struct Degrees {
    double x, y, z;
};

// The angles as the matrix editor shows them: degrees, 3 decimals, halves to even.
Degrees shownAngles(const Matrix4& m)
{
    // eulerFromRotation returns radians. Rounding to 3 decimals, halves to even, makes the
    // EXPECT_DOUBLE_EQ comparisons exact.
    const Vector3 r = eulerFromRotation(m);
    return {roundHalfEven(r.x * kRadToDeg, 3), roundHalfEven(r.y * kRadToDeg, 3), roundHalfEven(r.z * kRadToDeg, 3)};
}

// Builds a matrix the way the matrix editor's "Apply" does from typed degrees.
Matrix4 typedRotation(double a, double b, double c)
{
    // The editor negates typed degrees, and rotationFromEuler negates them again, so typed angles
    // give the usual Rx(a) Ry(b) Rz(c).
    const Vector3 radians{static_cast<float>(-a * kDegToRad), static_cast<float>(-b * kDegToRad),
                          static_cast<float>(-c * kDegToRad)};
    return rotationFromEuler(radians);
}

// Rotation part from three rows; everything else zero.
Matrix4 rows(std::array<float, 3> r0, std::array<float, 3> r1, std::array<float, 3> r2)
{
    Matrix4 m;
    for (int c = 0; c < 3; ++c) {
        m[c] = r0[static_cast<std::size_t>(c)];
        m[4 + c] = r1[static_cast<std::size_t>(c)];
        m[8 + c] = r2[static_cast<std::size_t>(c)];
    }
    return m;
}

// Compares all three shown angles and labels each failure with its axis. The do/while makes the
// macro act as one statement.
#define EXPECT_SHOWN(m, ex, ey, ez)             \
    do {                                        \
        const Degrees d = shownAngles(m);       \
        EXPECT_DOUBLE_EQ(d.x, ex) << "X";       \
        EXPECT_DOUBLE_EQ(d.y, ey) << "Y";       \
        EXPECT_DOUBLE_EQ(d.z, ez) << "Z";       \
    } while (0)

TEST(MatrixBasics, TransposeSwapsRowsAndColumns)
{
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    const Matrix4 t = transposeMatrix(m);
    // In a transpose, element 1 (row 0, column 1) takes element 4 (row 1, column 0).
    EXPECT_EQ(t[1], 4.0f);
    EXPECT_EQ(t[4], 1.0f);
    EXPECT_EQ(t[12], 3.0f);
    EXPECT_EQ(t[3], 12.0f);
    EXPECT_EQ(t[15], 15.0f);
    EXPECT_EQ(transposeMatrix(t), m);
}

TEST(MatrixBasics, ElementIsOneBasedAndZeroOutside)
{
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 100);
    // Index 1 reads m[0] and 16 reads m[15]. 0, 17 and negative indices give 0 rather than reading
    // outside the matrix.
    EXPECT_EQ(matrixElement(1, m), 100.0f);
    EXPECT_EQ(matrixElement(16, m), 115.0f);
    EXPECT_EQ(matrixElement(0, m), 0.0f);
    EXPECT_EQ(matrixElement(17, m), 0.0f);
    EXPECT_EQ(matrixElement(-3, m), 0.0f);
}

TEST(RotationFromEuler, QuarterTurnAboutZHasExactElements)
{
    // This is Rz(-90°): m[1] = 1 and m[4] = -1, and cos 90° must come out as exactly 0 in float
    // for EXPECT_EQ.
    const Matrix4 m = rotationFromEuler({0.0f, 0.0f, static_cast<float>(kPi / 2)});
    for (int i : {0, 2, 5, 6, 8, 9})
        EXPECT_EQ(m[i], 0.0f) << i;
    EXPECT_EQ(m[1], 1.0f);
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[4], -1.0f);
    for (int i : {3, 7, 11, 12, 13, 14, 15})
        EXPECT_EQ(m[i], 0.0f) << i;
}

TEST(RotationFromEuler, TypedQuarterTurnAboutXAsTheEditorStoresIt)
{
    const Matrix4 m = typedRotation(90, 0, 0);
    // The two negations cancel, so a typed 90 about X stores the usual Rx(90): row 1 is (0, 0, -1)
    // and row 2 is (0, 1, 0).
    const std::array<float, 12> expected{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m[i], expected[static_cast<std::size_t>(i)]) << i;
    EXPECT_SHOWN(m, 90, 0, 0);
}

TEST(RotationFromEuler, HandComputedElements)
{
    // x = 0, y = 60 degrees, z = 30 degrees: cos y = 1/2, sin y = sqrt 3 / 2,
    // cos z = sqrt 3 / 2, sin z = 1/2.
    const Matrix4 m = rotationFromEuler({0.0f, static_cast<float>(kPi / 3), static_cast<float>(kPi / 6)});
    const float h = 0.8660254f; // sqrt 3 / 2
    // Ry(-60) Rz(-30): for example, m[0] = cos y * cos z = 1/2 * h and m[2] = -sin y = -h.
    const float expected[16] = {h / 2, 0.25f, -h, 0, -0.5f, h, 0, 0, 0.75f, h / 2, 0.5f, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6) << i;
}

TEST(RotationFromEuler, IsTheProductOfTheThreeTurnsWithTheAnglesNegated)
{
    // The usual turns about X, Y and Z (column vectors), multiplied out here:
    // the result is Rx(-x) Ry(-y) Rz(-z).
    using M3 = std::array<std::array<double, 3>, 3>;
    const auto product = [](const M3& a, const M3& b) {
        M3 p{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k)
                    p[r][c] += a[r][k] * b[k][c];
        return p;
    };
    // Unequal, nonzero angles of both signs make every element of the product depend on all three
    // turns.
    const double x = 0.3, y = -0.7, z = 1.1;
    const M3 rx{{{1, 0, 0}, {0, std::cos(-x), -std::sin(-x)}, {0, std::sin(-x), std::cos(-x)}}};
    const M3 ry{{{std::cos(-y), 0, std::sin(-y)}, {0, 1, 0}, {-std::sin(-y), 0, std::cos(-y)}}};
    const M3 rz{{{std::cos(-z), -std::sin(-z), 0}, {std::sin(-z), std::cos(-z), 0}, {0, 0, 1}}};
    const M3 expected = product(product(rx, ry), rz);
    const Matrix4 m = rotationFromEuler({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[4 * r + c], expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], 1e-6)
                << r << "," << c;
}

// Typed angles in, shown angles out: the editor's round trip.
struct RoundTripCase {
    Degrees typed;
    Degrees shown;
};

class EditorRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(EditorRoundTrip, ShowsTheDefinedTriple)
{
    const RoundTripCase& c = GetParam();
    // A typed triple may come back as another triple for the same turn, for example typed (0, 120,
    // 0) shows (180, 59.997, 180).
    EXPECT_SHOWN(typedRotation(c.typed.x, c.typed.y, c.typed.z), c.shown.x, c.shown.y, c.shown.z);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorRoundTrip,
    ::testing::Values(RoundTripCase{{0, 0, 0}, {0, 0, 0}}, RoundTripCase{{30, 20, 10}, {33.754, 11.824, 19.008}},
                      RoundTripCase{{0, 45, 0}, {0, 44.999, 0}}, RoundTripCase{{0, 30, 0}, {0, 30, 0}},
                      RoundTripCase{{0, 120, 0}, {180, 59.997, 180}}, RoundTripCase{{0, 180, 0}, {0, 180, 0}},
                      RoundTripCase{{90, 0, 0}, {90, 0, 0}}, RoundTripCase{{0, 0, 90}, {0, 0, 90}}));

// The axis table: each row's own condition pair, everything else zero. Rows
// are laid out so a row matched alone gives its own angles.
struct AxisCase {
    int row;
    Matrix4 matrix;
    Degrees angles;
};

// Sets just two elements of a zero matrix, the condition pair of one axis-table row.
Matrix4 pair(int firstElement, float firstValue, int secondElement, float secondValue)
{
    Matrix4 m;
    m[firstElement] = firstValue;
    m[secondElement] = secondValue;
    return m;
}

class AxisTable : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AxisTable, RowSetsAllThreeAngles)
{
    const AxisCase& c = GetParam();
    EXPECT_SHOWN(c.matrix, c.angles.x, c.angles.y, c.angles.z);
}

// For example, row 2 has m00 = -1 and m11 = 1, a half turn about Y, shown as (0, 180, 0).
INSTANTIATE_TEST_SUITE_P(
    Rows, AxisTable,
    ::testing::Values(AxisCase{1, pair(0, 1, 5, 1), {0, 0, 0}}, AxisCase{2, pair(0, -1, 5, 1), {0, 180, 0}},
                      AxisCase{3, pair(0, 1, 5, -1), {180, 0, 0}}, AxisCase{4, pair(0, -1, 5, -1), {0, 0, 180}},
                      AxisCase{5, pair(0, 1, 6, 1), {-90, 0, 0}}, AxisCase{6, pair(0, 1, 6, -1), {90, 0, 0}},
                      AxisCase{7, pair(0, -1, 6, 1), {90, 0, 180}}, AxisCase{8, pair(0, -1, 6, -1), {-90, 0, 180}},
                      AxisCase{9, pair(1, 1, 4, 1), {180, 0, 90}}, AxisCase{10, pair(1, -1, 4, 1), {0, 0, 90}},
                      AxisCase{11, pair(1, 1, 4, -1), {0, 0, -90}}, AxisCase{12, pair(1, -1, 4, -1), {0, 180, 90}},
                      AxisCase{13, pair(1, 1, 6, 1), {-90, -90, 0}}, AxisCase{14, pair(1, 1, 6, -1), {90, 90, 0}},
                      AxisCase{15, pair(1, -1, 6, 1), {-90, 90, 0}}, AxisCase{16, pair(1, -1, 6, -1), {90, -90, 0}},
                      AxisCase{17, pair(2, 1, 4, 1), {90, 0, 90}}, AxisCase{18, pair(2, 1, 4, -1), {-90, 0, -90}},
                      AxisCase{19, pair(2, -1, 4, 1), {-90, 0, 90}}, AxisCase{20, pair(2, -1, 4, -1), {90, 0, -90}},
                      AxisCase{21, pair(2, 1, 5, 1), {0, 90, 0}}, AxisCase{22, pair(2, 1, 5, -1), {180, -90, 0}},
                      AxisCase{23, pair(2, -1, 5, 1), {0, -90, 0}}, AxisCase{24, pair(2, -1, 5, -1), {180, 90, 0}}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return "Row" + std::to_string(info.param.row); });

TEST(EulerFromRotation, LaterTableRowOverridesEarlier)
{
    // m00 = 1 with m11 = 1 (row 1) and m12 = -1 (row 6): row 6 wins.
    Matrix4 m;
    m[0] = 1;
    m[5] = 1;
    m[6] = -1;
    EXPECT_SHOWN(m, 90, 0, 0);
    // m02 = -1, m11 = -1 (row 24) with m01 = 1, m10 = 1 (row 9): row 24 wins.
    Matrix4 n;
    n[1] = 1;
    n[4] = 1;
    n[2] = -1;
    n[5] = -1;
    EXPECT_SHOWN(n, 180, 90, 0);
}

TEST(EulerFromRotation, IdentityAndHalfTurnAboutY)
{
    // The identity matches table row 1 and gives three zero angles.
    EXPECT_EQ(eulerFromRotation(Matrix4::identity()), (Vector3{0, 0, 0}));
    const Matrix4 half = rows({-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    const Vector3 r = eulerFromRotation(half);
    EXPECT_EQ(r.x, 0.0f);
    // Angles are converted with 0.017453292519944444, the short pi 3.14159265359 divided by 180,
    // so exact equality needs that factor rather than kDegToRad.
    EXPECT_EQ(r.y, static_cast<float>(180.0 * 0.017453292519944444));
    EXPECT_EQ(r.z, 0.0f);
}

TEST(EulerFromRotation, NoisyAxisAlignedMatrixIsSnappedOntoTheTable)
{
    // A quarter turn about X with noise: 0.0009 reads as 0, 0.99995 as 1.
    const Matrix4 m = rows({0.99995f, 0.0009f, -0.0009f}, {0.0009f, -0.0009f, -0.99995f}, {-0.0009f, 0.99995f, 0.0009f});
    EXPECT_SHOWN(m, 90, 0, 0);
}

TEST(EulerFromRotation, AllZeroRotationKeepsUnsetAngles)
{
    // An all-zero matrix matches no table row. X and Z keep the -999-degree unset value, while Y
    // comes out 0.
    const Vector3 r = eulerFromRotation(Matrix4{});
    EXPECT_EQ(r.x, static_cast<float>(-999.0 * 0.017453292519944444));
    EXPECT_FLOAT_EQ(r.x, -17.435839f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.z, r.x);
}

TEST(EulerFromRotation, GeneralRotationsAgreeWithTheirMatrix)
{
    // Away from the poles and axes the angles rebuild Rz(Z)Ry(Y)Rx(X) to the
    // precision that rounding -m20 to 4 decimals leaves.
    for (const Degrees& d : {Degrees{30, 20, 10}, Degrees{-50, 35, 120}, Degrees{100, -60, -150}, Degrees{5, 5, 5}}) {
        const double x = d.x * kDegToRad, y = d.y * kDegToRad, z = d.z * kDegToRad;
        const double sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y);
        const double sz = std::sin(z), cz = std::cos(z);
        // Builds Rz(Z) Ry(Y) Rx(X) row by row, so m20 = -sin Y.
        const Matrix4 m = rows({static_cast<float>(cz * cy), static_cast<float>(cz * sy * sx - sz * cx),
                                static_cast<float>(cz * sy * cx + sz * sx)},
                               {static_cast<float>(sz * cy), static_cast<float>(sz * sy * sx + cz * cx),
                                static_cast<float>(sz * sy * cx - cz * sx)},
                               {static_cast<float>(-sy), static_cast<float>(cy * sx), static_cast<float>(cy * cx)});
        const Vector3 r = eulerFromRotation(m);
        EXPECT_NEAR(r.x * kRadToDeg, d.x, 0.01) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(r.y * kRadToDeg, d.y, 0.01) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(r.z * kRadToDeg, d.z, 0.01) << d.x << " " << d.y << " " << d.z;
    }
}

TEST(EulerFromRotation, PoleWithRatioReadsXFromTheTopRow)
{
    // m20 = 1 (Y = -90) with m11 neither 0 nor +-1: X from m01 / m11, Z = 90 - X.
    const float s = 0.5f, c = 0.8660254f;
    // With m20 = 1, Y is -90. X is atan(round(0.5 / 0.8660254, 4)) = atan(0.5774), about 30
    // degrees. Z = 90 - X is computed in float degrees before the conversion.
    const Matrix4 m = rows({0, s, c}, {0, c, -s}, {1, 0, 0});
    const Vector3 r = eulerFromRotation(m);
    const float x = static_cast<float>(std::atan(roundHalfEven(static_cast<double>(s) / c, 4)) * kRadToDeg);
    EXPECT_EQ(r.x, static_cast<float>(x * 0.017453292519944444));
    EXPECT_EQ(r.y, static_cast<float>(-90.0 * 0.017453292519944444));
    EXPECT_EQ(r.z, static_cast<float>((90.0f - x) * 0.017453292519944444));
}

TEST(EulerFromRotation, ScaledMatrixPastThePoleIsReadAsThePole)
{
    // |m20| > 1 has no arc sine; it reads like m20 = +-1 and never gives NaN.
    const Matrix4 up = rows({0, 1.5f, 0}, {0, 0, -1.5f}, {1.5f, 0, 0});
    const Vector3 r = eulerFromRotation(up);
    EXPECT_EQ(r.y, static_cast<float>(-90.0 * 0.017453292519944444));
    const Matrix4 down = rows({0, 0.6f, 0.8f}, {0, 0.8f, -0.6f}, {-2.0f, 0, 0});
    const Vector3 d = eulerFromRotation(down);
    EXPECT_EQ(d.y, static_cast<float>(90.0 * 0.017453292519944444));
    for (float v : {r.x, r.z, d.x, d.z})
        EXPECT_FALSE(std::isnan(v));
}

TEST(Quaternions, OrientationIsTheConjugateOfTheUsualOne)
{
    // A quarter turn about Z: the usual quaternion is (cos 45, 0, 0, sin 45).
    const Quaternion q = orientationQuaternion({0, 0, static_cast<float>(kPi / 2)});
    EXPECT_FLOAT_EQ(q.s, 0.70710677f);
    EXPECT_FLOAT_EQ(q.z, -0.70710677f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, -0.0f);
    const Quaternion aboutX = orientationQuaternion({static_cast<float>(kPi / 2), 0, 0});
    EXPECT_FLOAT_EQ(aboutX.x, -0.70710677f);
    const Quaternion aboutY = orientationQuaternion({0, static_cast<float>(kPi / 2), 0});
    EXPECT_FLOAT_EQ(aboutY.y, -0.70710677f);
}

TEST(Quaternions, KeyframeQuaternionsOfHandComputedTurns)
{
    // Quarter turns: every half-angle sine and cosine is sqrt 1/2, so each
    // component is 0, +-sqrt 1/2 or, for two turns, +-1/2.
    const float q90 = static_cast<float>(kPi / 2), r = 0.70710678f;
    struct Case {
        Vector3 angles;
        float s, x, y, z;
    };
    const Case cases[] = {
        {{0, 0, 0}, 1, 0, 0, 0},
        {{q90, 0, 0}, r, r, 0, 0},
        {{0, q90, 0}, r, 0, 0, r},
        {{0, 0, q90}, r, 0, -r, 0},
        {{q90, q90, 0}, 0.5f, 0.5f, 0.5f, 0.5f},
        {{q90, 0, q90}, 0.5f, 0.5f, -0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        const Quaternion q = keyframeQuaternion(c.angles);
        SCOPED_TRACE(testing::Message() << c.angles.x << " " << c.angles.y << " " << c.angles.z);
        EXPECT_NEAR(q.s, c.s, 1e-6);
        EXPECT_NEAR(q.x, c.x, 1e-6);
        EXPECT_NEAR(q.y, c.y, 1e-6);
        EXPECT_NEAR(q.z, c.z, 1e-6);
    }
}

TEST(AngleUnits, UseTheShortPi)
{
    // Exact equality holds only because both sides use 3.14159265359 as pi.
    EXPECT_EQ(degreesToRadians(180), 3.14159265359);
    EXPECT_EQ(degreesToRadians(90), 90.0 / 180.0 * 3.14159265359);
    EXPECT_EQ(radiansToDegrees(3.14159265359), 180.0f);
    EXPECT_EQ(radiansToDegrees(1.0), static_cast<float>(180.0 / 3.14159265359));
}

TEST(ArcFunctions, ArcTangentForms)
{
    EXPECT_DOUBLE_EQ(arcSine(0.5), std::asin(0.5));
    EXPECT_DOUBLE_EQ(arcSine(-0.25), std::asin(-0.25));
    EXPECT_DOUBLE_EQ(arcCosine(0.5), std::acos(0.5));
    // Below zero the arc tangent form lands a half turn lower than the arc cosine.
    EXPECT_DOUBLE_EQ(arcCosine(-0.5), -std::acos(0.5));
    // For example, acos(-0.5) = 2π/3, and 2π/3 - π = -π/3, which is -acos(0.5).
    EXPECT_DOUBLE_EQ(arcCosine(-0.5), std::acos(-0.5) - std::acos(-1.0));
}

TEST(BitTexts, SeventeenDigitsMostSignificantFirst)
{
    // Values are padded to 17 digits. Anything above 0x1FFFF gives all ones, and any negative
    // value gives all zeros.
    EXPECT_EQ(bitString(5), "00000000000000101");
    EXPECT_EQ(bitString(18), "00000000000010010");
    EXPECT_EQ(bitString(0), "00000000000000000");
    EXPECT_EQ(bitString(0x10000), "10000000000000000");
    EXPECT_EQ(bitString(0x1FFFF), "11111111111111111");
    EXPECT_EQ(bitString(0x20000), "11111111111111111");
    EXPECT_EQ(bitString(-1), "00000000000000000");
    EXPECT_EQ(bitString(INT32_MIN), "00000000000000000");
}

TEST(BitTexts, ValueReadsFromTheRight)
{
    // Each '1' at position k from the right adds 2^k, and any other character counts as 0, so "12"
    // gives 2.
    EXPECT_EQ(bitStringValue("101"), 5);
    EXPECT_EQ(bitStringValue(""), 0);
    EXPECT_EQ(bitStringValue("1x1"), 5);
    EXPECT_EQ(bitStringValue("12"), 2);
    for (std::int32_t v : {0, 1, 5, 18, 0x10001, 0x1FFFF})
        EXPECT_EQ(bitStringValue(bitString(v)), v) << v;
    // A long text does not overflow into undefined arithmetic.
    EXPECT_EQ(bitStringValue(std::string(40, '1')), -1);
}

} // namespace
} // namespace skelvar
