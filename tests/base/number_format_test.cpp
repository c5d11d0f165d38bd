/*
 * Tests the number helpers: formatSingle writes a float in general form with seven significant
 * digits and an upper-case exponent of at least two digits; roundHalfEven and the integer
 * roundings send exact halves to the even neighbour and clamp to the range of the result type;
 * formatFixed writes a fixed count of decimals.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "base/number_format.h"

using namespace skelvar;

TEST(NumberFormat, SinglePrecisionGeneralForm)
{
    struct Case { float value; const char* text; };
    // 0.70710678 keeps seven significant digits, 0.7071068; 12345678 needs eight digits and so
    // switches to exponent form, while 1234567 fits in seven.
    const Case cases[] = {
        {1.0f, "1"}, {0.5f, "0.5"}, {0.70710678f, "0.7071068"}, {-2.5e-8f, "-2.5E-08"},
        {0.0f, "0"}, {-0.0f, "0"}, {12345678.0f, "1.234568E+07"}, {1234567.0f, "1234567"},
        {-3.25f, "-3.25"}, {100.0f, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSingle(c.value), c.text) << c.value;
}

// The general form of a float must equal the library's conversion of its
// exact value to seven digits (printf's %.7G), over a spread of every
// exponent and the cases where rounding is decided by an exact half.
TEST(NumberFormat, SinglePrecisionMatchesTheExactConversion)
{
    const auto reference = [](float v) {
        char buf[64];
        // The float widens to double without loss, so to_chars with general form and precision 7
        // rounds its exact value; its lower-case e is then upper-cased to match.
        const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 7).ptr;
        std::string s(buf, end);
        for (char& c : s)
            if (c == 'e')
                c = 'E';
        return s;
    };
    int wrong = 0;
    const auto check = [&](float v) {
        if (v == 0.0f || std::isnan(v) || std::isinf(v))
            return;
        if (formatSingle(v) != reference(v) && ++wrong <= 10)
            ADD_FAILURE() << std::bit_cast<std::uint32_t>(v) << ": " << formatSingle(v) << " against " << reference(v);
    };
    // bits is 64-bit, so adding the step never wraps around, and the loop ends before the last
    // 32-bit pattern.
    for (std::uint64_t bits = 1; bits < 0xFFFFFFFFull; bits += 1543)
        check(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    const float ties[] = {1234567.5f, 1234568.5f, 9999999.5f, 8388607.5f, 0.5f, 2.5e-5f, 99999.995f,
                          9999999.0f, 10000000.0f, 1e-4f, 9.99999e-5f, 1e15f, 1e-21f, 3.4028235e38f, 1e-45f};
    for (float t : ties) {
        check(t);
        check(-t);
        check(std::nextafter(t, 0.0f));
        check(std::nextafter(t, std::numeric_limits<float>::infinity()));
    }
    EXPECT_EQ(wrong, 0);
}

TEST(NumberFormat, RoundingHalvesToEven)
{
    EXPECT_DOUBLE_EQ(roundHalfEven(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(roundHalfEven(3.5, 0), 4.0);
    EXPECT_DOUBLE_EQ(roundHalfEven(-2.5, 0), -2.0);
    // 0.125 lies exactly halfway between 0.12 and 0.13, so it goes to the even 0.12.
    EXPECT_DOUBLE_EQ(roundHalfEven(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(roundHalfEven(44.99876, 3), 44.999);
    EXPECT_EQ(roundToInteger(0.5), 0);
    EXPECT_EQ(roundToInteger(1.5), 2);
    EXPECT_EQ(roundToInt16(1e9), 32767);
    EXPECT_EQ(roundToByte(-4), 0);
}

TEST(NumberFormat, FixedTwoDecimals)
{
    EXPECT_EQ(formatFixed(2.5, 2), "2.50");
    EXPECT_EQ(formatFixed(0.125, 2), "0.12");
    // -0.001 rounds to zero and is written with no minus sign.
    EXPECT_EQ(formatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(formatFixed(12, 2), "12.00");
}
