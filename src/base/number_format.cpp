#include "base/number_format.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace skelvar {

double roundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Whole powers of ten up to 1e22 are exact doubles, as pow gives them.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double scale = decimals >= 0 && decimals <= 22 ? kPowersOfTen[decimals] : std::pow(10.0, decimals);
    const double scaled = value * scale;
    if (!std::isfinite(scaled))
        return value;
    // nearbyint rounds halves to even in the default rounding mode.
    return std::nearbyint(scaled) / scale;
}

std::int64_t roundToInteger(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double r = std::nearbyint(value);
    if (r >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

template <typename T>
static T clampRound(double value)
{
    const std::int64_t r = roundToInteger(value);
    if (r > std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    if (r < std::numeric_limits<T>::min())
        return std::numeric_limits<T>::min();
    return static_cast<T>(r);
}

std::int16_t roundToInt16(double value) { return clampRound<std::int16_t>(value); }
std::int32_t roundToInt32(double value) { return clampRound<std::int32_t>(value); }
std::uint8_t roundToByte(double value) { return clampRound<std::uint8_t>(value); }

static std::string generalForm(double value, int digits)
{
    if (value == 0.0)
        return "0";
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // to_chars does not follow the process locale (a toolkit may switch it
    // to a decimal comma); its general form matches printf's %G but for the
    // case of the exponent letter.
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    std::string s(buf, result.ptr);
    for (char& c : s)
        if (c == 'e')
            c = 'E';
    return s;
}

std::string formatSingle(float value) { return generalForm(static_cast<double>(value), 7); }
std::string formatDouble(double value) { return generalForm(value, 15); }

std::string formatFixed(double value, int decimals)
{
    double r = roundHalfEven(value, decimals);
    if (r == 0.0)
        r = 0.0; // no "-0.00"
    char buf[400];
    const auto result = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return formatDouble(r);
    return std::string(buf, result.ptr);
}

std::string formatInt(std::int64_t value) { return std::to_string(value); }

} // namespace skelvar
