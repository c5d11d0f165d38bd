#include "app/matrix_commands.h"

#include <cmath>
#include <cstdio>

#include "app/object_commands.h"
#include "app/edit_history.h"
#include "app/workspace.h"
#include "base/number_format.h"
#include "base/text.h"
#include "geometry/matrix_math.h"

namespace skelvar {

void getMatrix(Workspace& ws, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= ws.model.objects.size())
        return;
    MatrixPage& page = ws.panels.matrix;
    const Matrix4& m = ws.model.objects[static_cast<std::size_t>(index)].localMatrix;
    for (int k = 0; k < 16; ++k)
        page.localmatrix[static_cast<std::size_t>(k)] = formatSingle(m[k]);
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
    if (r == 0.0)
        return "0";
    std::string s = formatFixed(r, 3);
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
    page.rotX = roundedDecimalText(static_cast<double>(angles.x) * 180.0 / kPi);
    page.rotY = roundedDecimalText(static_cast<double>(angles.y) * 180.0 / kPi);
    page.rotZ = roundedDecimalText(static_cast<double>(angles.z) * 180.0 / kPi);
}

namespace {

// A box's number as float32; false for text that is no number or a number
// beyond the single-precision range.
bool boxValue(const std::string& text, float& out)
{
    double v = 0;
    if (!parseNumberText(text, v))
        return false;
    const float f = static_cast<float>(v);
    if (!std::isfinite(f))
        return false;
    out = f;
    return true;
}

} // namespace

static bool doApplyMatrix(Workspace& ws)
{
    const MatrixPage& page = ws.panels.matrix;
    float rx, ry, rz, px, py, pz, sx, sy, sz, scale;
    const bool ok = ws.objectExists(ws.selectedObject) && boxValue(page.rotX, rx) && boxValue(page.rotY, ry) &&
                    boxValue(page.rotZ, rz) && boxValue(page.posX, px) && boxValue(page.posY, py) &&
                    boxValue(page.posZ, pz) && boxValue(page.shearX, sx) && boxValue(page.shearY, sy) &&
                    boxValue(page.shearZ, sz) && boxValue(page.scaleXYZ, scale);
    if (!ok) {
        ws.host().showMessage(kNumericInputMessage);
        return false;
    }
    // The typed angles are negated: the stored rotation is Rx(a)Ry(b)Rz(c)
    // of the typed a, b, c in the matrix convention of the files.
    const auto radians = [](float degrees) {
        return static_cast<float>(-static_cast<double>(degrees) * kPi / 180.0);
    };
    Matrix4 m = rotationFromEuler(Vector3{radians(rx), radians(ry), radians(rz)});
    m[3] = px;
    m[7] = py;
    m[11] = pz;
    m[12] = sx;
    m[13] = sy;
    m[14] = sz;
    m[15] = scale;
    const int index = ws.selectedObject;
    ws.model.objects[static_cast<std::size_t>(index)].localMatrix = m;
    MatrixPage& shown = ws.panels.matrix;
    for (int k = 0; k < 16; ++k)
        shown.localmatrix[static_cast<std::size_t>(k)] = formatSingle(m[k]);
    refreshObjectFrame(ws, index);
    return true;
}

bool applyMatrix(Workspace& ws)
{
    const std::string name = ws.objectExists(ws.selectedObject)
                                 ? ws.model.objects[static_cast<std::size_t>(ws.selectedObject)].name
                                 : std::string();
    EditRecorder edit(ws, "Edit Matrix of " + name);
    const bool applied = doApplyMatrix(ws);
    if (applied)
        edit.commit();
    return applied;
}

} // namespace skelvar
