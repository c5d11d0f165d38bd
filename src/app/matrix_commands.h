#pragma once
#include <string>

#include "geometry/math_types.h"
#include "panels/page_input.h"

namespace skelvar {

class Workspace;


// Fills the sixteen read-only boxes from the object's local matrix, and the
// position, shear and scale boxes from them.
void getMatrix(Workspace& ws, int index);
// Fills the rotation boxes with the angles read from the matrix, in degrees
// rounded to 3 decimals.
void showRotationBoxes(Workspace& ws, const Matrix4& matrix);
// A number as the rotation boxes and the scale box show it: 3 decimals, halves to
// even, plain decimal text without trailing zeros.
std::string roundedDecimalText(double value);

// "Apply" of the matrix page: composes a new local matrix for the selected
// object from the ten boxes. Refuses with kNumericInputMessage, changing
// nothing, when nothing is selected or a box does not hold a finite number.
bool applyMatrix(Workspace& ws);

} // namespace skelvar
