#pragma once
#include <cstdint>
#include <string>

namespace skelvar {

// pi as the file formats and the user interface use it throughout.
inline constexpr double kPi = 3.14159265359;
inline constexpr double kDegToRad = kPi / 180.0;  // 0.017453292519944444
inline constexpr double kRadToDeg = 180.0 / kPi;  // 57.29577951307855

// Rounds to n decimals, halves to even (on the scaled binary value).
double roundHalfEven(double value, int decimals);
// Rounds to the nearest whole number, halves to even.
std::int64_t roundToInteger(double value);
// Rounds to a whole number that fits the type, halves to even; values out of
// range are clamped (a typed number never wraps around).
std::int16_t roundToInt16(double value);
std::int32_t roundToInt32(double value);
std::uint8_t roundToByte(double value);

// General text form of a single-precision value: at most 7 significant
// digits, no trailing zeros, exponent notation for very small or large
// magnitudes ("1", "0.5", "0.7071068", "-2.5E-08", "1.234568E+07").
std::string formatSingle(float value);
// The same text written at out, which has room for kSingleTextRoom
// characters; returns the end of the text. For logs that write millions.
inline constexpr int kSingleTextRoom = 16;
char* formatSingleTo(char* out, float value);
// The same for a double-precision value, with at most 15 significant digits.
std::string formatDouble(double value);
// Fixed decimals with at least one integer digit: formatFixed(2.5, 2) = "2.50"
// (the "#0.00" form); halves to even.
std::string formatFixed(double value, int decimals);
// Plain decimal text of an integer.
std::string formatInt(std::int64_t value);

} // namespace skelvar
