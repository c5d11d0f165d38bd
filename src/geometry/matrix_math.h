#pragma once
#include <cstdint>
#include <string>

#include "geometry/math_types.h"

namespace skelvar {

Matrix4 transposeMatrix(const Matrix4& m);
// Element n - 1 for n = 1..16, 0 for any other n.
float matrixElement(int n, const Matrix4& m);
Matrix4 rotationFromEuler(const Vector3& radians);
Vector3 eulerFromRotation(const Matrix4& m);
Quaternion orientationQuaternion(const Vector3& radians);
Quaternion keyframeQuaternion(const Vector3& radians);
double degreesToRadians(double degrees);
float radiansToDegrees(double radians);
double arcSine(double x);
double arcCosine(double x);
// Bits 16 down to 0 as a 17-character text of "0" and "1".
std::string bitString(std::int32_t value);
std::int32_t bitStringValue(const std::string& text);

} // namespace skelvar
