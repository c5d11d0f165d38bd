#pragma once
#include <cstdint>
#include <vector>

namespace skelvar {

// A picture in memory: 4 bytes per pixel (red, green, blue, alpha), row by
// row from the top row.
struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* pixel(std::int32_t x, std::int32_t y) const
    {
        return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
};

} // namespace skelvar
