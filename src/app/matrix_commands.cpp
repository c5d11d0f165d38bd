/*
 * Moves an object's local matrix between the model and the matrix page's text boxes. getMatrix
 * writes the sixteen entries as single-precision text and copies entries 3, 7, 11 and 12 to 15
 * into the position, shear and scale boxes. showRotationBoxes turns the matrix's Euler angles into
 * degree text through roundedDecimalText. applyMatrix reads the page back, hands the matrix to
 * setLocalMatrix and rewrites the sixteen boxes from it.
 */
#include "app/matrix_commands.h"

#include <cmath>
#include <cstdio>

#include "app/object_commands.h"
#include "app/edits.h"
#include "app/workspace.h"
#include "base/number_format.h"
#include "base/text.h"
#include "geometry/matrix_math.h"

namespace skelvar {

void getMatrix(Workspace& ws, int index)
{
    // Only the range is checked, so an index outside the object list leaves every box with its old
    // text.
    if (index < 0 || static_cast<std::size_t>(index) >= ws.model.objects.size())
        return;
    MatrixPage& page = ws.panels.matrix;
    const Matrix4& m = ws.model.objects[static_cast<std::size_t>(index)].localMatrix;
    for (int k = 0; k < 16; ++k)
        page.localmatrix[static_cast<std::size_t>(k)] = formatSingle(m[k]);
    // These boxes copy text that is already formatted, so they always match the grid entries they
    // come from.
    page.posX = page.localmatrix[3];
    page.posY = page.localmatrix[7];
    page.posZ = page.localmatrix[11];
    page.shearX = page.localmatrix[12];
    page.shearY = page.localmatrix[13];
    page.shearZ = page.localmatrix[14];
    page.scaleXYZ = page.localmatrix[15];
}

std::string roundedDecimalText(double value)
{
    const double r = roundHalfEven(value, 3);
    if (!std::isfinite(r))
        return formatDouble(r);
    // A value that rounds to zero, such as -0.0004 rounding to -0.0, shows as "0" rather than
    // "-0".
    if (r == 0.0)
        return "0";
    std::string s = formatFixed(r, 3);
    // Trailing zeros and then a bare point are trimmed: 12.500 becomes "12.5" and 7.000 becomes
    // "7". Checking for the point first keeps text such as "100" from losing its zeros.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return s;
}

void showRotationBoxes(Workspace& ws, const Matrix4& matrix)
{
    const Vector3 angles = eulerFromRotation(matrix);
    MatrixPage& page = ws.panels.matrix;
    // Radians are turned into degrees before rounding: an angle of pi/2 gives 90 and shows as
    // "90".
    page.rotX = roundedDecimalText(static_cast<double>(angles.x) * 180.0 / kPi);
    page.rotY = roundedDecimalText(static_cast<double>(angles.y) * 180.0 / kPi);
    page.rotZ = roundedDecimalText(static_cast<double>(angles.z) * 180.0 / kPi);
}




bool applyMatrix(Workspace& ws)
{
    const PageValue<Matrix4> m = readMatrixPage(ws.panels.matrix);
    if (!ws.objectExists(ws.selectedObject) || !m) {
        ws.host().showMessage(kNumericInputMessage);
        return false;
    }
    // On success the grid is rewritten from the matrix just applied, using the formatting
    // getMatrix uses.
    setLocalMatrix(ws, ws.selectedObject, *m);
    MatrixPage& shown = ws.panels.matrix;
    for (int k = 0; k < 16; ++k)
        shown.localmatrix[static_cast<std::size_t>(k)] = formatSingle((*m)[k]);
    return true;
}

} // namespace skelvar
