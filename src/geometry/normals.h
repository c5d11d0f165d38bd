#pragma once
#include "geometry/math_types.h"
#include "geometry/model.h"

namespace skelvar {

class EventLog;

struct NormalsOptions {
    int creaseAngle = 90;         // degrees (the CreaseAngle preference)
    bool checkExisting = false;   // "Always check for existing vertex normals"
};

// Rebuilds the vertex normals of every object (allObjects true for the FS:R
// variant) or of the objects that use a smoothed material. Same results and
// summation order as scanning every polygon per vertex, from a vertex index
// built once per object.
void computeVertexNormals(ShipModel& model, bool allObjects, const NormalsOptions& options, EventLog& log);

// The face normal of a polygon from its corner positions (not normalised).
Vector3 faceNormalOf(const PolygonObject& object, int polygonIndex);

// "Smooth All" / "Smooth Selected" (selected = -1 for none).
void smoothAllMaterials(ShipModel& model);
void smoothSelectedMaterials(ShipModel& model, int selectedObject);

} // namespace skelvar
