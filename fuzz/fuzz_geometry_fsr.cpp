// Fuzzes the geometry reader, a file of unknown version read as Farstead:Riftfall.
#include "fuzz_support.h"
#include "geometry/geometry_reader.h"
#include "base/event_log.h"

SKELVAR_FUZZ_TARGET({
    EventLog log;
    log.setLogLevel(0);
    parseGeometryFile(bytesOf(data, size), "fuzz.peo", kVersionFSR, GeometryReadOptions{}, log);
})
