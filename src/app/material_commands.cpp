/*
 * Backs the material window, the geometry inspector opened from it, material smoothing, and the
 * patching of one material record inside a geometry file's bytes. The material window shows the
 * material at ws.panels.material.current. fillFields copies that material's colours, flags, kAlpha
 * and full-ambient value into text boxes and lists every polygon that uses it; paintSwatches turns
 * the nine colour boxes into three swatch colours. Navigation, colour choice and closing the
 * inspector refresh this state, and applyMaterial reads the boxes back through readMaterialWindow
 * and hands the result to setMaterial. locateMaterialRecord and patchMaterialRecord work as a
 * pair: the first finds and checks a record's offset, the second overwrites the record's colour,
 * flag and full-ambient bytes at that offset.
 */
#include "app/material_commands.h"
#include "geometry/normals.h"

#include <cstring>

#include "app/edit_history.h"
#include "app/edits.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/number_format.h"
#include "base/text.h"
#include "geometry/geometry_reader.h"

namespace skelvar {

namespace {

bool validMaterial(const Workspace& ws, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < ws.model.materials.size();
}

// An out-of-range texture index, such as -1, gives an empty name rather than failing.
std::string textureNameOf(const Workspace& ws, const ObjectMaterial& m)
{
    return m.texture >= 0 && static_cast<std::size_t>(m.texture) < ws.model.textures.size()
               ? ws.model.textures[static_cast<std::size_t>(m.texture)].name
               : std::string();
}

// The byte a colour box holds: its leading number, kept within 0-255.
std::uint8_t boxByte(const std::string& text) { return roundToByte(leadingNumber(text)); }

// The colour boxes of swatch row r: red, green, blue.
constexpr int kSwatchBoxes[3][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};

// Builds one swatch colour from the red, green and blue boxes of its row. Box text outside 0-255
// is brought into range by boxByte, e.g. "300" gives 255.
long swatchColour(const MaterialWindow& mw, int row)
{
    const auto& b = kSwatchBoxes[row];
    return static_cast<long>(colourValue(boxByte(mw.txtColours[static_cast<std::size_t>(b[0])]),
                                         boxByte(mw.txtColours[static_cast<std::size_t>(b[1])]),
                                         boxByte(mw.txtColours[static_cast<std::size_t>(b[2])])));
}

void paintSwatches(MaterialWindow& mw)
{
    for (int r = 0; r < 3; ++r)
        mw.swatches[static_cast<std::size_t>(r)] = swatchColour(mw, r);
}

void setNavigationButtons(Workspace& ws)
{
    MaterialWindow& mw = ws.panels.material;
    const int count = static_cast<int>(ws.model.materials.size());
    // Previous needs a material before the current one. Next needs a valid current material that
    // is not the last, so current 0 of 1 material turns both off.
    mw.previousEnabled = mw.current > 0;
    mw.nextEnabled = mw.current >= 0 && mw.current < count - 1;
}

// Steps 2 and 3 of filling the window: the boxes and the face list.
void fillFields(Workspace& ws)
{
    MaterialWindow& mw = ws.panels.material;
    // Flags and face list are cleared first, so an invalid current index leaves them empty. In
    // that case the colour boxes and the name line keep their old text.
    mw.chkFlags = {};
    mw.lstMatFaces.clear();
    if (!validMaterial(ws, mw.current))
        return;
    const ObjectMaterial& m = ws.model.materials[static_cast<std::size_t>(mw.current)];
    // Boxes 0-8 hold the red, green and blue bytes of ambient, diffuse and specular, row by row to
    // match kSwatchBoxes. Boxes 9-11 hold the fourth byte of each row.
    mw.mtrLifName = "Material " + std::to_string(mw.current) + " name: " + textureNameOf(ws, m);
    const ColourBytes* rows[3] = {&m.ambient, &m.diffuse, &m.specular};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            mw.txtColours[static_cast<std::size_t>(3 * r + c)] = std::to_string((*rows[r])[static_cast<std::size_t>(c)]);
        mw.txtColours[static_cast<std::size_t>(9 + r)] = std::to_string((*rows[r])[3]);
    }
    mw.txtMtrKAlpha = formatSingle(m.kAlpha);
    mw.txtFullAmbient = std::to_string(m.fullAmbient);
    mw.chkFlags = {m.smoothing, m.flatShaded, m.twoSided, m.baseColour, m.stripeColour, m.selfIlluminated};
    // Each face-list entry is "object polygon", e.g. "2 15" for polygon 15 of object 2;
    // openGeometryInspector reads the two words back.
    for (std::size_t o = 0; o < ws.model.objects.size(); ++o) {
        const auto& polygons = ws.model.objects[o].polygons;
        for (std::size_t p = 0; p < polygons.size(); ++p)
            if (polygons[p].material == mw.current)
                mw.lstMatFaces.push_back(std::to_string(o) + " " + std::to_string(p));
    }
}

} // namespace

// Returns false without a loaded ship. Each material's smoothing flag is recorded first, so only
// materials whose flag actually changed are announced. The edit is committed only when at least
// one flag changed; otherwise the recorder is left uncommitted.
bool smoothMaterials(Workspace& ws, bool all)
{
    if (!ws.shipLoaded)
        return false;
    std::vector<bool> before;
    std::vector<int> flat;
    for (const ObjectMaterial& m : ws.model.materials) {
        if (!m.smoothing)
            flat.push_back(static_cast<int>(before.size()));
        before.push_back(m.smoothing);
    }
    // The undo scope is built from the materials that were not smoothed before the change.
    EditRecorder edit(ws, all ? "Smooth All" : "Smooth Selected", MeshScope::usingMaterials(ws.model, flat));
    if (all)
        smoothAllMaterials(ws.model);
    else
        smoothSelectedMaterials(ws.model, ws.selectedObject);
    bool changed = false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (ws.model.materials[i].smoothing != before[i]) {
            changed = true;
            ws.notify(Change::MaterialChanged, static_cast<int>(i));
        }
    }
    if (changed)
        edit.commit();
    return changed;
}

// Exchanges the Public and Local boxes. Local's text moves across as it is, while the old Public
// text is rewritten as a rounded integer, e.g. "12.6" becomes "13".
void swapMaterialCounts(Workspace& ws)
{
    const std::string oldPublic = ws.panels.txtPublic;
    ws.panels.txtPublic = ws.panels.txtLocal;
    ws.panels.txtLocal = formatInt(roundToInteger(leadingNumber(oldPublic)));
}

bool openMaterialWindow(Workspace& ws, int row)
{
    // Only a valid index opens the window, and it becomes the current material before the window
    // is filled.
    if (!validMaterial(ws, row))
        return false;
    ws.panels.material.current = row;
    ws.panels.material.visible = true;
    fillMaterialWindow(ws);
    return true;
}

void fillMaterialWindow(Workspace& ws)
{
    MaterialWindow& mw = ws.panels.material;
    setNavigationButtons(ws);
    fillFields(ws);
    // Opening or refilling leaves the colour boxes disabled; the Previous and Next handlers below
    // do not change this flag.
    mw.colourBoxesEnabled = false;
    paintSwatches(mw);
}

void showPreviousMaterial(Workspace& ws)
{
    MaterialWindow& mw = ws.panels.material;
    // Moves back one material and refills the boxes and swatches; it does nothing at material 0 or
    // when the material before is no longer in the list.
    if (mw.current <= 0 || !validMaterial(ws, mw.current - 1))
        return;
    --mw.current;
    setNavigationButtons(ws);
    fillFields(ws);
    paintSwatches(mw);
}

void showNextMaterial(Workspace& ws)
{
    MaterialWindow& mw = ws.panels.material;
    // With current -1 and at least one material, this moves to material 0. With an empty list it
    // does nothing.
    if (!validMaterial(ws, mw.current + 1))
        return;
    ++mw.current;
    setNavigationButtons(ws);
    fillFields(ws);
    paintSwatches(mw);
}

void closeMaterialWindow(Workspace& ws) { ws.panels.material.visible = false; }

void chooseSwatchColour(Workspace& ws, int row)
{
    // Only swatch rows 0-2 exist.
    if (row < 0 || row > 2)
        return;
    MaterialWindow& mw = ws.panels.material;
    // The dialog starts at the colour the row's boxes now hold, not at the stored material, so
    // edits not yet applied carry over.
    const auto chosen = ws.host().chooseColour(swatchColour(mw, row));
    if (!chosen)
        return; // cancelled: swatch and boxes stay
    const long c = *chosen;
    mw.swatches[static_cast<std::size_t>(row)] = c;
    const auto& b = kSwatchBoxes[row];
    // The chosen colour is split back into the row's three boxes, so the swatch and the boxes
    // agree; the material itself is not touched here.
    mw.txtColours[static_cast<std::size_t>(b[0])] = std::to_string(colourRed(c));
    mw.txtColours[static_cast<std::size_t>(b[1])] = std::to_string(colourGreen(c));
    mw.txtColours[static_cast<std::size_t>(b[2])] = std::to_string(colourBlue(c));
}

// Reads the material count at header offset 24 and the record-list offset at offset 32,
// range-checks `index`, then compares the record's kAlpha and texture name with the material in
// memory. Returns the record's offset, or nullopt with a reason for the user in why.
std::optional<std::size_t> locateMaterialRecord(const Bytes& file, int index, const ObjectMaterial& material,
                                                const std::string& textureName, std::string& why)
{
    const std::string number = std::to_string(index);
    if (file.size() < static_cast<std::size_t>(kGeometryHeaderSize)) {
        why = "the file is shorter than its 68-byte header";
        return std::nullopt;
    }
    ByteReader r(file, "");
    r.seek(24);
    const std::int32_t count = r.i32();
    r.seek(32);
    const std::int32_t listOffset = r.i32();
    // filePosition 0 selects the message for a material added by an import; any other value gets
    // the count-based message.
    if (index < 0 || index >= count) {
        if (material.filePosition == 0)
            why = "material " + number + " was added by an import and is not in the file yet; save the ship first, "
                  "then apply it again";
        else
            why = "the file holds " + std::to_string(count) + " materials, so material " + number +
                  " has no record there; save the ship first, then apply it again";
        return std::nullopt;
    }
    // The arithmetic is 64-bit, so a large list offset plus index times the record size cannot
    // overflow. For example, list offset 68 and index 2 give 68 + 2 * kMaterialRecordSize.
    const std::int64_t offset = static_cast<std::int64_t>(listOffset) + std::int64_t{kMaterialRecordSize} * index;
    // A list offset inside the header is rejected as well, so the located record cannot overlap
    // the header.
    if (listOffset < kGeometryHeaderSize ||
        offset + static_cast<std::int64_t>(kMaterialRecordSize) > static_cast<std::int64_t>(file.size())) {
        why = "the record of material " + number + " would lie outside the file";
        return std::nullopt;
    }
    // The record must be this material's: same kAlpha (never written by
    // "Apply") and the same texture name.
    r.seek(offset + 16);
    const float kAlpha = r.f32();
    const std::int32_t nameOffset = r.i32();
    std::string fileTexture;
    bool sameTexture = false;
    // A texture-name offset outside the file leaves sameTexture false, so the record is refused.
    if (nameOffset >= 0 && static_cast<std::size_t>(nameOffset) < file.size()) {
        fileTexture = r.cStringAt(nameOffset);
        sameTexture = fileTexture == textureName;
    }
    // kAlpha is compared bit for bit with memcmp. Values equal as floats but with different bits
    // (0.0 and -0.0) count as different materials.
    if (std::memcmp(&kAlpha, &material.kAlpha, sizeof kAlpha) != 0 || !sameTexture) {
        why = "the record of material " + number + " in the file holds another material (the file has changed "
              "since it was loaded); reload the file or save the ship first";
        return std::nullopt;
    }
    return static_cast<std::size_t>(offset);
}

// Overwrites ambient, diffuse and specular (4 bytes each at record offsets 4, 8 and 12), then the
// flags word at 24 and full ambient at 26, both written low byte first. Bytes 0-3 and 16-23
// (kAlpha and the texture-name offset) are left as they were. No bounds are checked here, so the
// offset must come from locateMaterialRecord.
void patchMaterialRecord(Bytes& file, std::size_t offset, const ObjectMaterial& material)
{
    std::uint8_t* record = file.data() + offset;
    std::memcpy(record + 4, material.ambient.data(), 4);
    std::memcpy(record + 8, material.diffuse.data(), 4);
    std::memcpy(record + 12, material.specular.data(), 4);
    const std::uint16_t flags = material.flagsWord();
    record[24] = static_cast<std::uint8_t>(flags & 0xFF);
    record[25] = static_cast<std::uint8_t>(flags >> 8);
    const auto full = static_cast<std::uint16_t>(material.fullAmbient);
    record[26] = static_cast<std::uint8_t>(full & 0xFF);
    record[27] = static_cast<std::uint8_t>(full >> 8);
}


bool openGeometryInspector(Workspace& ws, int faceRow)
{
    const MaterialWindow& mw = ws.panels.material;
    // A row outside the face list opens nothing.
    if (faceRow < 0 || static_cast<std::size_t>(faceRow) >= mw.lstMatFaces.size())
        return false;
    const std::string& row = mw.lstMatFaces[static_cast<std::size_t>(faceRow)];
    GeometryInspectorWindow& gi = ws.panels.inspector;
    // The first and second words of the row, the object and polygon numbers, become the
    // inspector's labels.
    gi.lblObjNo = lineWord(row, 1);
    gi.lblFaceNo = lineWord(row, 2);
    gi.visible = true;
    fillGeometryInspector(ws);
    return true;
}

void fillGeometryInspector(Workspace& ws)
{
    GeometryInspectorWindow& gi = ws.panels.inspector;
    gi.listView1.clear();
    gi.listView2.clear();
    // The labels are parsed back to numbers, so an object or polygon that is no longer in the
    // model leaves both lists empty.
    const auto objectIndex = static_cast<long long>(leadingNumber(gi.lblObjNo));
    const auto polygonIndex = static_cast<long long>(leadingNumber(gi.lblFaceNo));
    if (objectIndex < 0 || static_cast<std::size_t>(objectIndex) >= ws.model.objects.size())
        return;
    const PolygonObject& o = ws.model.objects[static_cast<std::size_t>(objectIndex)];
    if (polygonIndex < 0 || static_cast<std::size_t>(polygonIndex) >= o.polygons.size())
        return;
    const Polygon& p = o.polygons[static_cast<std::size_t>(polygonIndex)];
    const std::int32_t corners[3] = {p.vertex0, p.vertex1, p.vertex2};
    // One row per corner. A corner that points outside the vertex list is skipped, so a polygon
    // may show fewer than three rows.
    for (int i = 0; i < 3; ++i) {
        const std::int32_t vi = corners[i];
        if (vi < 0 || static_cast<std::size_t>(vi) >= o.vertices.size())
            continue;
        const Vertex& v = o.vertices[static_cast<std::size_t>(vi)];
        gi.listView1.push_back(
            {std::to_string(i), formatSingle(v.x), formatSingle(v.y), formatSingle(v.z), std::to_string(v.normalIndex)});
        // Vertex-normal indices follow the face normals, so subtracting faceNormalCount gives the
        // position in vertexNormals. For example, normalIndex 40 with 32 face normals is vertex
        // normal 8.
        const std::int64_t k = std::int64_t{v.normalIndex} - o.faceNormalCount;
        // A vertex without a vertex normal (an object whose normals were never
        // built) shows its number with empty components.
        std::array<std::string, 4> row{std::to_string(k), "", "", ""};
        if (k >= 0 && k < o.vertexNormalCount && static_cast<std::size_t>(k) < o.vertexNormals.size()) {
            const Vector3& n = o.vertexNormals[static_cast<std::size_t>(k)];
            row = {std::to_string(k), formatSingle(n.x), formatSingle(n.y), formatSingle(n.z)};
        }
        gi.listView2.push_back(row);
    }
}

void closeGeometryInspector(Workspace& ws)
{
    ws.panels.inspector.visible = false;
    // An open material window is refilled on close, so its face list and boxes match the model
    // again.
    if (ws.panels.material.visible)
        fillMaterialWindow(ws);
}


bool applyMaterial(Workspace& ws)
{
    const MaterialWindow& mw = ws.panels.material;
    if (!validMaterial(ws, mw.current))
        return false;
    // The new material is built from the window's boxes on top of the current material, then
    // passed to setMaterial; false is returned when no valid material is shown.
    return setMaterial(ws, mw.current, readMaterialWindow(mw, ws.model.materials[static_cast<std::size_t>(mw.current)]));
}

} // namespace skelvar
