/*
 * Reads the text boxes of the editor's pages into the typed values edits take: a local matrix, a
 * mex chunk, gun settings, a keyframe and a material. The reads that can fail check every box
 * first and give either a whole value or a refusal message, never a partly built value; the chunk,
 * key and material reads copy the current value and overwrite only the fields the page shows.
 * Numbers go through panelNumber, and names, levels and light colours are refused when the
 * extension file's fields could not hold them.
 */
#include "panels/page_input.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "base/text.h"
#include "geometry/matrix_math.h"
#include "mex/mex_file.h"
#include "panels/panel_numbers.h"

namespace skelvar {

namespace {

bool boxNumber(const std::string& text, float& out) { return panelNumber(text, out); }

// A level box as the int32 it is stored in, halves to even.
bool levelNumber(float value, std::int32_t& out)
{
    // The range test runs on the double, so a value beyond int32 is refused before any cast.
    const double rounded = static_cast<double>(roundToInteger(value));
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return false;
    out = static_cast<std::int32_t>(rounded);
    return true;
}

// Bytes the reader drops from names: the terminator and the fill bytes.
bool nameBytesReadBack(const std::string& name)
{
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0 || b == 0xAB || b == 0xCD;
    });
}

// The byte a colour box holds: its leading number, kept within 0-255.
std::uint8_t boxByte(const std::string& text) { return roundToByte(leadingNumber(text)); }

} // namespace

PageValue<Matrix4> readMatrixPage(const MatrixPage& page)
{
    float rx, ry, rz, px, py, pz, sx, sy, sz, scale;
    // Any box that fails refuses the whole page; the && chain stops at the first failure.
    const bool ok = boxNumber(page.rotX, rx) && boxNumber(page.rotY, ry) && boxNumber(page.rotZ, rz) &&
                    boxNumber(page.posX, px) && boxNumber(page.posY, py) && boxNumber(page.posZ, pz) &&
                    boxNumber(page.shearX, sx) && boxNumber(page.shearY, sy) && boxNumber(page.shearZ, sz) &&
                    boxNumber(page.scaleXYZ, scale);
    if (!ok)
        return PageValue<Matrix4>::refused(kNumericInputMessage);
    // The typed angles are negated: the stored rotation is Rx(a)Ry(b)Rz(c)
    // of the typed a, b, c in the matrix convention of the files.
    const auto radians = [](float degrees) {
        return static_cast<float>(-static_cast<double>(degrees) * kPi / 180.0);
    };
    Matrix4 m = rotationFromEuler(Vector3{radians(rx), radians(ry), radians(rz)});
    // Elements 3, 7 and 11 take the position and 12 to 15 the shear and scale, overwriting what
    // rotationFromEuler left there.
    m[3] = px;
    m[7] = py;
    m[11] = pz;
    m[12] = sx;
    m[13] = sy;
    m[14] = sz;
    m[15] = scale;
    return {m, {}};
}

std::string objectNameRefusal(const ShipModel& model, const std::string& oldName, const std::string& newText)
{
    // An unchanged name is accepted first, so the object's own name is never refused as taken.
    if (newText == oldName)
        return {};
    if (newText.empty())
        return "An object needs a name; the name \"" + oldName + "\" was kept.";
    if (newText == kDeletedName)
        return "\"" + newText + "\" marks deleted objects and can't be used as a name.";
    if (newText.find('\0') != std::string::npos)
        return "An object name can't hold a NUL character.";
    if (model.findObject(newText) >= 0)
        return "Another object is already named \"" + newText +
               "\". Objects are linked to their animation tracks and guns by name, so each name must be unique; the "
               "name \"" + oldName + "\" was kept.";
    return {};
}

std::string chunkNameRefusal(const std::string& name, const std::string& longName, bool withLongName)
{
    // Lengths are checked before bytes, so an overlong name holding a NUL reports its length.
    if (name.size() > kMexNameMax)
        return kChunkNameTooLongMessage;
    if (withLongName && longName.size() > kMexLongNameMax)
        return kChunkLongNameTooLongMessage;
    if (!nameBytesReadBack(name) || (withLongName && !nameBytesReadBack(longName)))
        return kChunkNameCharacterMessage;
    return {};
}

PageValue<MexChunk> readChunkPage(const ChunkPanel& p, const MexChunk& current, float navLightSize)
{
    using Result = PageValue<MexChunk>;
    const std::string& kind = current.kind;
    float pos[3], ort[3], angle[2];
    // All eight boxes, two angles, three position and three orientation, must read as numbers even
    // when the chunk's kind ignores some of them.
    bool numbers = boxNumber(p.txtAngle[0].text, angle[0]) && boxNumber(p.txtAngle[1].text, angle[1]);
    for (int j = 0; j < 3; ++j)
        numbers = numbers && boxNumber(p.txtMexPos[static_cast<std::size_t>(j)].text, pos[j]) &&
                  boxNumber(p.txtMexOrt[static_cast<std::size_t>(j)].text, ort[j]);
    if (!numbers)
        return Result::refused(kInvalidNumericInputMessage);
    // What the file can't hold is refused here, before anything changes.
    const bool withLongName = hasLongName(kind) || kind == "e";
    if (std::string why = chunkNameRefusal(p.txtChunkId.text, p.txtMexName.text, withLongName); !why.empty())
        return Result::refused(std::move(why));
    std::int32_t level = 0;
    // A "c" chunk takes its level from the first position box and an "r" chunk from the second
    // angle box; other kinds skip the range test.
    if ((kind == "c" && !levelNumber(pos[0], level)) || (kind == "r" && !levelNumber(angle[1], level)))
        return Result::refused(kChunkLevelRangeMessage);
    // A light's colour comes from the orientation boxes, each rounded first: 255.4 passes as 255,
    // while 255.6 rounds to 256 and is refused.
    if (kind == "n")
        for (float v : ort)
            if (roundToInteger(v) < 0 || roundToInteger(v) > 255)
                return Result::refused(kLightColourRangeMessage);

    MexChunk c = current;
    const Vector3 posV{pos[0], pos[1], pos[2]};
    const Vector3 ortV{ort[0], ort[1], ort[2]};
    c.name = p.txtChunkId.text;
    // Only the kind's first character selects the case; an empty kind changes just the name.
    switch (kind.empty() ? ' ' : kind[0]) {
    case 'c':
        // For "c" the orientation boxes hold the position and the third position box the cone
        // angle.
        c.position = ortV;
        c.level = level;
        c.coneAngle = pos[2];
        break;
    case 'e':
    case 'k':
    case 's':
        c.longName = p.txtMexName.text;
        c.direction = ortV;
        c.position = posV;
        c.coneAngle = angle[0];
        c.edgeAngle = angle[1];
        break;
    case 'g':
        // The edge angle box is shown and checked for a gun, so it is stored too.
        c.direction = ortV;
        c.position = posV;
        c.coneAngle = angle[0];
        c.edgeAngle = angle[1];
        break;
    case 'd':
        c.direction = ortV;
        c.position = posV;
        break;
    case 'r':
        c.direction = ortV;
        c.position = posV;
        c.level = level;
        break;
    case 'n':
        c.longName = p.txtMexName.text;
        c.colour = MexColour{ort[0], ort[1], ort[2]};
        c.position = posV;
        c.coneAngle = navLightSize;
        break;
    default:
        break;
    }
    return {c, {}};
}

int gunNumberOfChunkText(const std::string& text)
{
    // The first three characters are skipped unchecked and one to five digits must follow: "Gun12"
    // gives 12, while "Gun", "Gun4x" and "Gun123456" give -1, so stoi never overflows.
    const std::string number = text.size() > 3 ? text.substr(3) : std::string();
    const bool digits = !number.empty() && number.size() <= 5 &&
                        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? std::stoi(number) : -1;
}

PageValue<GunSettings> readGunPage(const ChunkPanel& p)
{
    // An empty box counts as 0.
    const auto value = [](const std::string& box, float& out) {
        if (trimLeadingBlanks(box).empty()) {
            out = 0;
            return true;
        }
        return boxNumber(box, out);
    };
    float recoil = 0, barrel = 0, limits[4] = {};
    bool ok = value(p.txtShpGunInfo[0], recoil) && value(p.txtShpGunInfo[1], barrel);
    for (int j = 0; j < 4; ++j)
        ok = ok && value(p.txtShpGunAngles[static_cast<std::size_t>(j)], limits[j]);
    if (!ok)
        return PageValue<GunSettings>::refused(kInvalidNumericInputMessage);
    GunSettings g;
    // Lengths drop their sign, so -2 is stored as 2; the angle limits keep theirs.
    g.recoilLength = std::fabs(recoil);
    g.barrelLength = std::fabs(barrel);
    g.minTurnAngle = limits[0];
    g.maxTurnAngle = limits[1];
    g.minDeclination = limits[2];
    g.maxDeclination = limits[3];
    return {g, {}};
}

PageValue<Keyframe> readKeyPage(const KeyPanel& keys, const Keyframe& current)
{
    float f[10];
    for (int j = 0; j < 10; ++j)
        if (!boxNumber(keys.txtKeyVal[static_cast<std::size_t>(j)], f[j]))
            return PageValue<Keyframe>::refused(kInvalidNumericInputMessage);
    Keyframe edited;
    edited.time = f[0];
    edited.x = f[1];
    edited.y = f[2];
    edited.z = f[3];
    const auto angle = [&](int box, float shownRadians) {
        // Any change to the text, even one with the same value, converts the typed degrees anew.
        if (keys.txtKeyVal[static_cast<std::size_t>(box)] == panelNumberText(radiansToDegrees(shownRadians)))
            return shownRadians;
        return static_cast<float>(degreesToRadians(f[box]));
    };
    // Box 6 feeds rotY and box 5 feeds rotZ, following the key panel's layout of its rotation
    // boxes.
    edited.rotX = angle(4, current.rotX);
    edited.rotY = angle(6, current.rotY);
    edited.rotZ = angle(5, current.rotZ);
    edited.tension = f[7];
    edited.continuity = f[8];
    edited.bias = f[9];
    return {edited, {}};
}

ObjectMaterial readMaterialWindow(const MaterialWindow& mw, const ObjectMaterial& current)
{
    ObjectMaterial m = current;
    m.smoothing = mw.chkFlags[0];
    m.flatShaded = mw.chkFlags[1];
    m.twoSided = mw.chkFlags[2];
    m.baseColour = mw.chkFlags[3];
    m.stripeColour = mw.chkFlags[4];
    m.selfIlluminated = mw.chkFlags[5];
    // Boxes 0-8 hold the first three bytes of ambient, diffuse and specular in rows of three, and
    // boxes 9-11 hold the fourth byte of each: specular's first byte is box 6 and its fourth is
    // box 11.
    ColourBytes* rows[3] = {&m.ambient, &m.diffuse, &m.specular};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            (*rows[r])[static_cast<std::size_t>(c)] = boxByte(mw.txtColours[static_cast<std::size_t>(3 * r + c)]);
        (*rows[r])[3] = boxByte(mw.txtColours[static_cast<std::size_t>(9 + r)]);
    }
    // This read never refuses: every box becomes its leading number, rounded into the field's
    // type.
    m.fullAmbient = roundToInt16(leadingNumber(mw.txtFullAmbient));
    return m;
}

} // namespace skelvar
