/*
 * Packs colour components into 0x00RRGGBB values and unpacks them, offers dot product and
 * normalising for Vector3, and creates materials, RGBA textures and point lights behind shared
 * handles.
 */
#include "preview/scene_resources.h"

#include <algorithm>
#include <cmath>

namespace skelvar {

namespace {

std::uint32_t channel(double v)
{
    // Written as !(v > 0) so that NaN, zero and negatives all give 0; for example 0.5 gives
    // lround(127.5) = 128.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return static_cast<std::uint32_t>(std::lround(v * 255.0));
}

} // namespace

PackedColour packColour(double r, double g, double b, double /*a*/)
{
    return (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

PackedColour packColour255(double r, double g, double b) { return packColour(r / 255.0, g / 255.0, b / 255.0); }

SceneColour unpackColour(PackedColour c)
{
    return {packedRed(c) / 255.0f, packedGreen(c) / 255.0f, packedBlue(c) / 255.0f};
}

float vectorDot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 vectorNormalise(const Vector3& v)
{
    const float len = std::sqrt(vectorDot(v, v));
    // A zero vector is returned as it is rather than divided by zero.
    if (len == 0)
        return v;
    return {v.x / len, v.y / len, v.z / len};
}

MaterialHandle Material::create(float specularPower)
{
    return MaterialHandle(new Material(specularPower));
}

TextureHandle Texture::fromRgba(int width, int height, std::vector<std::uint8_t> rgba)
{
    if (width <= 0 || height <= 0)
        return {};
    // Needs 4 bytes per pixel: a 2 by 3 texture takes 24 bytes; the sizes are widened before
    // multiplying.
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return {};
    TextureHandle t(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->rgba_ = std::move(rgba);
    return t;
}

LightHandle Light::createPoint(PackedColour colour) { return LightHandle(new Light(colour)); }

} // namespace skelvar
