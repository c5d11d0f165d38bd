#pragma once
#include <array>

namespace skelvar {

struct Vector3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vector3&, const Vector3&) = default;
};

// 16 floats; element 4*r + c is row r, column c. In a local matrix the
// rotation fills rows and columns 0-2, the translation elements 3, 7, 11,
// and elements 12-14 ("Shear") and 15 ("Scale") are carried as numbers.
struct Matrix4 {
    std::array<float, 16> m{};
    float& operator[](int i) { return m[static_cast<std::size_t>(i)]; }
    float operator[](int i) const { return m[static_cast<std::size_t>(i)]; }
    static Matrix4 identity()
    {
        Matrix4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
        return r;
    }
    friend bool operator==(const Matrix4&, const Matrix4&) = default;
};

// Scalar part first.
struct Quaternion {
    float s = 1, x = 0, y = 0, z = 0;
    friend bool operator==(const Quaternion&, const Quaternion&) = default;
};

} // namespace skelvar
