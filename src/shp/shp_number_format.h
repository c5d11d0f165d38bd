#pragma once
#include <string>

namespace skelvar {

// The "#0.00" form of the ship definition file: at least one integer digit
// and exactly `decimals` decimals, halves rounded away from zero. The value
// is rounded as its single-precision text reads (7 significant digits), so a
// length typed as 2.675 is written as 2.68 and 0.125 as 0.13, whatever the
// binary value behind it. No "-0.00" is ever written.
std::string formatShpNumber(float value, int decimals = 2);

} // namespace skelvar
