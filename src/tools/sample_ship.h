#pragma once
#include <string>
#include <vector>

namespace skelvar {

class EventLog;

// The base name of every file of the sample family.
inline constexpr const char* kSampleBaseName = "sample";
inline constexpr const char* kSampleLowDetailGeometry = "sample_lod1.peo";

struct SampleOptions {
    // The geometry and extension files in the FS:R variant instead of FS.
    bool riftfall = false;
    // Both set (above 0): a large model for benchmarks, `objects` objects of
    // about `polygons` triangles each, in place of the sample ship.
    int objects = 0;
    int polygons = 0;
};

// Writes a complete ship family made by this project into folder (created
// when missing): sample.peo and, for the sample ship, its second level of
// detail sample_lod1.peo; sample.lod naming the levels; sample.mex,
// sample.mad, sample.smd and sample.shp; and the texture files of the
// materials (five standard ones and the damaged "3dex" one). A large model
// gets the same files but a single level of detail.
//
// Every file is written atomically. Returns the paths written, in order.
// Throws std::invalid_argument for options outside the large model's
// limits, SaveError when a file cannot be written.
std::vector<std::string> writeSampleFamily(const std::string& folder, const SampleOptions& options, EventLog& log);

} // namespace skelvar
