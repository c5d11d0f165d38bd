// Fuzzes the repair tool's inspection of a geometry file.
#include "fuzz_support.h"
#include "tools/geometry_inspection.h"

SKELVAR_FUZZ_TARGET({
    const Bytes bytes = bytesOf(data, size);
    const GeometryInspection inspection = inspectGeometryBytes(bytes, "fuzz.peo");
    computedMaterialsLabel(inspection);
    objectNormalRows(bytes, "fuzz.peo", 0);
})
