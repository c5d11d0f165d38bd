// Fuzzes the geometry reader, a file of unknown version read as Farstead:Riftfall:
// the bytes in memory and the same bytes read from a file a piece at a time
// must give the same model or the same message.
#include <cstdlib>

#include "fuzz_support.h"
#include "geometry/geometry_reader.h"
#include "base/event_log.h"

namespace {

struct Outcome {
    std::string message;
    std::size_t objects = 0, polygons = 0;
    bool operator==(const Outcome&) const = default;
};

template <typename Read>
Outcome outcomeOf(Read&& read)
{
    Outcome o;
    try {
        const skelvar::ShipModel model = read();
        o.objects = model.objects.size();
        for (const auto& object : model.objects)
            o.polygons += object.polygons.size();
    } catch (const skelvar::FormatError& e) {
        o.message = e.what();
    }
    return o;
}

} // namespace

SKELVAR_FUZZ_TARGET({
    EventLog log;
    log.setLogLevel(0);
    const std::string path = scratchFileWith("fuzz.peo", data, size);
    const Outcome inMemory = outcomeOf(
        [&] { return parseGeometryFile(bytesOf(data, size), path, kVersionFSR, GeometryReadOptions{}, log); });
    const Outcome fromFile =
        outcomeOf([&] { return readGeometryFile(path, kVersionFSR, GeometryReadOptions{}, log); });
    if (!(inMemory == fromFile))
        std::abort();
})
