/*
 * Formats a float with fixed decimals by rounding its seven-significant-digit decimal text rather
 * than its binary value. snprintf supplies the digits and exponent. The digit string is padded,
 * cut after the last wanted decimal and rounded by hand with carry. The integer part then loses
 * its leading zeros.
 */
#include "shp/shp_number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace skelvar {

std::string formatShpNumber(float value, int decimals)
{
    if (!std::isfinite(value))
        value = 0.0f;
    if (decimals < 0)
        decimals = 0;
    // Seven significant digits: d.dddddde+XX.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(value));
    const bool negative = buf[0] == '-';
    const char* p = buf + (negative ? 1 : 0);
    std::string digits;
    digits += p[0];
    // p[1] is the point, so the six further digits start at p + 2. p + 9 skips "d.dddddde" to
    // reach the signed exponent.
    digits.append(p + 2, 6);
    const int exponent = std::atoi(p + 9);
    // The value is 0.digits * 10^(exponent + 1): the decimal point sits after
    // (exponent + 1) digits. Pad so the integer part and the decimals exist.
    int pointPos = exponent + 1;
    // For 0.125 the text is "1.250000e-01": exponent -1 and pointPos 0, so one zero is prefixed,
    // giving "01250000" with pointPos 1.
    if (pointPos < 1) {
        digits.insert(0, static_cast<std::size_t>(1 - pointPos), '0');
        pointPos = 1;
    }
    const std::size_t keep = static_cast<std::size_t>(pointPos + decimals);
    if (digits.size() < keep + 1)
        digits.append(keep + 1 - digits.size(), '0');
    // Continuing 0.125 with two decimals: keep is 3 and digits[3] is '5', so "012" rounds up to
    // "013", written "0.13".
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        int i = static_cast<int>(keep) - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            // A carry through all nines adds a leading digit. For 9.996, "999" becomes "1000" with
            // pointPos 2, written "10.00".
            digits.insert(0, 1, '1');
            ++pointPos;
        }
    }
    std::string integerPart = digits.substr(0, static_cast<std::size_t>(pointPos));
    const std::string fraction = digits.substr(static_cast<std::size_t>(pointPos));
    const auto firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);
    // A negative value that rounds to all zeros drops its sign, so -0.001 gives "0.00".
    const bool allZero = integerPart == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (negative && !allZero) ? "-" : "";
    out += integerPart;
    if (decimals > 0)
        out += "." + fraction;
    return out;
}

} // namespace skelvar
