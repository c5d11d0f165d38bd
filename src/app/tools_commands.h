#pragma once
#include <string>

namespace skelvar {

class Workspace;

inline constexpr const char* kScaleAmountMessage = "Please enter a numeric scale amount";
inline constexpr const char* kSelectObjectFirstMessage = "Please select an object first!";
inline constexpr const char* kScalingCompleteMessage = "Scaling complete";

// Appends a copy of object `source` named `name` (its index is the object
// count; newIndex is the number the hierarchy editor chose for it and must
// equal it). Returns the new index, -1 when source is not an object.
int cloneObject(Workspace& ws, int source, int newIndex, const std::string& name);

// The "Size:" list: entry 0 "Fighter" ... 5 "Mothership", 6 "Custom".
void chooseSizePreset(Workspace& ws, int entry);
// Target length of a preset in scene units; 0 for "Custom".
double sizePresetTarget(int entry);

// "Scale" with the options of the "Tools" tab. Returns false when refused.
bool scaleObjects(Workspace& ws);
// "Rotate": mirrors object 0 by the chosen axis and amount.
bool rotateBaseObject(Workspace& ws);

// "Advanced Properties": the selected object's name into the window.
bool showAdvancedProperties(Workspace& ws);
// "Copy rotation values from:" with the entry chosen in cmbMatrixObjectList.
void copyRotationValues(Workspace& ws);
// "Bake vertices": moves the selected object's translation into its vertices.
bool bakeVertices(Workspace& ws);

} // namespace skelvar
