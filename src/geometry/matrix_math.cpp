#include "geometry/matrix_math.h"

namespace skelvar {

std::string bitString(std::int32_t value)
{
    // Seventeen digits, bit 16 first. The remaining value is compared against each
    // place value in turn, so values of 2^17 and above saturate to all ones and
    // negative values give all zeros; stored flags rely on exactly this text.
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
    std::int64_t place = 1;
    std::int64_t total = 0;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        if (*it == '1')
            total += place;
        place *= 2;
        if (place > (std::int64_t{1} << 40))
            place = std::int64_t{1} << 40; // keep the arithmetic bounded on long texts
    }
    return static_cast<std::int32_t>(total);
}

} // namespace skelvar
