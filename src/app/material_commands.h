#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/byte_io.h"

namespace skelvar {

class Workspace;
struct ObjectMaterial;

// "Smooth All" / "Smooth Selected" under the material list: set the
// smoothing flag on every material, or on the materials the selected
// object's polygons use (nothing without a selection). The normals follow at
// the next save. One undo step; false when no flag changed.
bool smoothMaterials(Workspace& ws, bool all);

// "Swap" on the "Materials" tab: exchanges the numbers shown in "Public:"
// and "Local:" (the model's counts stay).
void swapMaterialCounts(Workspace& ws);

// A double click on row `row` of the material list opens "Material
// Properties" for it.
bool openMaterialWindow(Workspace& ws, int row);
// Refills the window from the model (each time it becomes active).
void fillMaterialWindow(Workspace& ws);
void showPreviousMaterial(Workspace& ws);
void showNextMaterial(Workspace& ws);
void closeMaterialWindow(Workspace& ws);
// A click on swatch 0 (ambient), 1 (diffuse) or 2 (specular).
void chooseSwatchColour(Workspace& ws, int row);

// "Apply": stores the window's flags, colours and full ambient value in the
// current material and patches its record in the loaded geometry file. The
// record is found from the file's header as the file is now; when it is not
// there (a material added by an import and not saved yet, or a file changed
// since it was loaded) nothing changes and a message says why.
bool applyMaterial(Workspace& ws);

// Where material `index` lies in the geometry file bytes: the public
// material list offset + 32 x index, checked against the file's material
// count and size, and against the record's kAlpha and texture name. No
// value, and the reason in `why`, when the file holds no such record.
std::optional<std::size_t> locateMaterialRecord(const Bytes& file, int index, const ObjectMaterial& material,
                                                const std::string& textureName, std::string& why);
// Writes the colours (bytes 4-15), the flags word (24-25) and full ambient
// (26-27) of the material into the record at offset; other bytes stay.
void patchMaterialRecord(Bytes& file, std::size_t offset, const ObjectMaterial& material);

// A click on row `faceRow` of the face list opens the geometry inspector.
bool openGeometryInspector(Workspace& ws, int faceRow);
void fillGeometryInspector(Workspace& ws);
// "Close" of the inspector; the material window becomes active again and is
// refilled.
void closeGeometryInspector(Workspace& ws);

} // namespace skelvar
