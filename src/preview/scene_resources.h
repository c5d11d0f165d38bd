#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/math_types.h"

namespace skelvar {

// A packed colour is 0x00RRGGBB.
using PackedColour = std::uint32_t;

// Red, green, blue 0-1; larger values are kept and saturate when drawn.
struct SceneColour {
    float r = 0, g = 0, b = 0;
    friend bool operator==(const SceneColour&, const SceneColour&) = default;
};

// Packed colour from four components 0-1 (values outside saturate; the alpha
// component does not reach the packed form).
PackedColour packColour(double r, double g, double b, double a = 1.0);
// Packed colour from components 0-255, as documents hold them.
PackedColour packColour255(double r, double g, double b);
SceneColour unpackColour(PackedColour c);
inline int packedRed(PackedColour c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int packedGreen(PackedColour c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int packedBlue(PackedColour c) { return static_cast<int>(c & 0xFF); }

// Vector utilities of the scene interface.
float vectorDot(const Vector3& a, const Vector3& b);
Vector3 vectorNormalise(const Vector3& v);

class Material;
class Texture;
class Light;
using MaterialHandle = std::shared_ptr<Material>;
using TextureHandle = std::shared_ptr<Texture>;
using LightHandle = std::shared_ptr<Light>;

// Surface properties beyond the face colour. Colours are given as the
// callers have them (the geometry reader passes raw bytes), so they may
// exceed 1 and saturate when drawn.
class Material {
public:
    static MaterialHandle create(float specularPower);
    float specularPower() const { return power_; }
    void setAmbient(float r, float g, float b) { ambient_ = {r, g, b}; }
    void setSpecular(float r, float g, float b) { specular_ = {r, g, b}; }
    void setEmissive(float r, float g, float b) { emissive_ = {r, g, b}; }
    const SceneColour& ambient() const { return ambient_; }
    const SceneColour& specular() const { return specular_; }
    const SceneColour& emissive() const { return emissive_; }

private:
    explicit Material(float power) : power_(power) {}
    float power_ = 0;
    SceneColour ambient_, specular_, emissive_;
};

// An RGBA picture held in memory (rows top to bottom, 4 bytes per pixel).
// Textures go from here to the GPU; no file is involved.
class Texture {
public:
    // Returns an empty handle when the size does not match the pixel data.
    static TextureHandle fromRgba(int width, int height, std::vector<std::uint8_t> rgba);
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }

private:
    Texture() = default;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> rgba_;
};

// A point light of one colour. It shines from the position of the frame that
// carries it, without falloff.
class Light {
public:
    static LightHandle createPoint(PackedColour colour);
    PackedColour colour() const { return colour_; }

private:
    explicit Light(PackedColour c) : colour_(c) {}
    PackedColour colour_ = 0xFFFFFF;
};

} // namespace skelvar
