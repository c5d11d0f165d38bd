#include <gtest/gtest.h>

#include "base/number_format.h"

using namespace skelvar;

TEST(NumberFormat, SinglePrecisionGeneralForm)
{
    struct Case { float value; const char* text; };
    const Case cases[] = {
        {1.0f, "1"}, {0.5f, "0.5"}, {0.70710678f, "0.7071068"}, {-2.5e-8f, "-2.5E-08"},
        {0.0f, "0"}, {-0.0f, "0"}, {12345678.0f, "1.234568E+07"}, {1234567.0f, "1234567"},
        {-3.25f, "-3.25"}, {100.0f, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSingle(c.value), c.text) << c.value;
}

TEST(NumberFormat, RoundingHalvesToEven)
{
    EXPECT_DOUBLE_EQ(roundHalfEven(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(roundHalfEven(3.5, 0), 4.0);
    EXPECT_DOUBLE_EQ(roundHalfEven(-2.5, 0), -2.0);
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
    EXPECT_EQ(formatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(formatFixed(12, 2), "12.00");
}
