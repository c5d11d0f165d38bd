#include "base/number_format.h"

#include <algorithm>
#include <bit>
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

namespace {

// The digits of a positive float rounded to seven significant ones, halves to
// even on its exact binary value, as a number from 1 000 000 to 9 999 999 and
// the decimal exponent of its first digit. Logs write millions of these, and
// the library's conversion with a precision is slow; this one is exact for
// normal floats from about 1E-21 to 1E+15 and declines the rest.
bool sevenDigits(float value, std::uint32_t& digits, int& exponent)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const int biased = static_cast<int>(bits >> 23);
    if (biased == 0 || biased == 0xFF)
        return false;
    const std::uint64_t mantissa = (bits & 0x7FFFFFu) | 0x800000u; // value = mantissa * 2^e2
    const int e2 = biased - 150;
    // floor(log10(2^(e2 + 23))): the value's decimal exponent or one less.
    int decimal = ((e2 + 23) * 78913) >> 18;
    static constexpr std::uint64_t kPow5[28] = {
        1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull, 1953125ull,
        9765625ull, 48828125ull, 244140625ull, 1220703125ull, 6103515625ull, 30517578125ull,
        152587890625ull, 762939453125ull, 3814697265625ull, 19073486328125ull, 95367431640625ull,
        476837158203125ull, 2384185791015625ull, 11920928955078125ull, 59604644775390625ull,
        298023223876953125ull, 1490116119384765625ull, 7450580596923828125ull};
    using U128 = unsigned __int128;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int scale = 6 - decimal; // value * 10^scale has seven integer digits
        U128 quotient = 0;
        int roundUp = 0; // the remainder against a half: -1 below, 0 equal, 1 above
        bool exact = false;
        if (scale >= 0) {
            if (scale > 27)
                return false;
            const U128 scaled = U128{mantissa} * kPow5[scale];
            const int shift = e2 + scale;
            if (shift >= 0) {
                if (shift > 40)
                    return false;
                quotient = scaled << shift;
                exact = true;
            } else {
                const int k = -shift;
                if (k > 120)
                    return false;
                quotient = scaled >> k;
                const U128 remainder = scaled - (quotient << k);
                const U128 half = U128{1} << (k - 1);
                roundUp = remainder > half ? 1 : (remainder == half ? 0 : -1);
                exact = remainder == 0;
            }
        } else {
            const int t = -scale;
            if (t > 27 || e2 < 0 || e2 > 60)
                return false;
            const U128 numerator = U128{mantissa} << e2;
            const U128 divisor = U128{kPow5[t]} << t;
            quotient = numerator / divisor;
            const U128 remainder = numerator - quotient * divisor;
            roundUp = 2 * remainder > divisor ? 1 : (2 * remainder == divisor ? 0 : -1);
            exact = remainder == 0;
        }
        if (quotient >= 10000000u) {
            ++decimal; // the estimate was one short
            continue;
        }
        if (quotient < 1000000u)
            return false; // cannot happen with the estimate above; the library decides
        std::uint64_t q = static_cast<std::uint64_t>(quotient);
        if (!exact && (roundUp > 0 || (roundUp == 0 && (q & 1))))
            ++q;
        if (q == 10000000u) {
            q = 1000000u;
            ++decimal;
        }
        digits = static_cast<std::uint32_t>(q);
        exponent = decimal;
        return true;
    }
    return false;
}

} // namespace

char* formatSingleTo(char* out, float value)
{
    std::uint32_t digits = 0;
    int exponent = 0;
    const bool negative = value < 0.0f;
    if (value == 0.0f || !sevenDigits(negative ? -value : value, digits, exponent)) {
        const std::string text = generalForm(static_cast<double>(value), 7);
        return std::copy(text.begin(), text.end(), out);
    }
    char text[7];
    for (int i = 6; i >= 0; --i, digits /= 10)
        text[i] = static_cast<char>('0' + digits % 10);
    int length = 7; // significant digits left after dropping trailing zeros
    while (length > 1 && text[length - 1] == '0')
        --length;
    if (negative)
        *out++ = '-';
    // The %G rule: exponent notation below 1E-04 and from 1E+07 on.
    if (exponent < -4 || exponent >= 7) {
        *out++ = text[0];
        if (length > 1) {
            *out++ = '.';
            out = std::copy(text + 1, text + length, out);
        }
        *out++ = 'E';
        *out++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        *out++ = static_cast<char>('0' + magnitude / 10);
        *out++ = static_cast<char>('0' + magnitude % 10);
    } else if (exponent >= 0) {
        const int whole = exponent + 1;
        out = std::copy(text, text + whole, out);
        if (length > whole) {
            *out++ = '.';
            out = std::copy(text + whole, text + length, out);
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        out = std::copy(text, text + length, out);
    }
    return out;
}

std::string formatSingle(float value)
{
    char text[kSingleTextRoom];
    return std::string(text, formatSingleTo(text, value));
}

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
