/*
 * Converts single-precision values to edit-box text and back, picking a text that panelNumber
 * reads back as exactly the same float.
 */
#include "panels/panel_numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "base/number_format.h"
#include "base/text.h"

namespace skelvar {

std::string panelNumberText(float value)
{
    const std::string general = formatSingle(value);
    float back = 0;
    if (!std::isfinite(value) || (panelNumber(general, back) && back == value))
        return general;
    // The shortest form, then more digits, until the text reads back exactly
    // (the reading goes through double precision).
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Up to 17 significant digits are tried; if even 17 does not read back, that last form is
    // returned.
    for (int digits = 9; digits <= 17 && !(panelNumber(text, back) && back == value); ++digits) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
        text.assign(buffer, result.ptr);
    }
    return text;
}

bool panelNumber(const std::string& text, float& out)
{
    double v = 0;
    // A double beyond FLT_MAX is refused rather than cast to a float that can't hold it.
    if (!parseNumberText(text, v) || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
        return false;
    out = static_cast<float>(v);
    return true;
}

} // namespace skelvar
