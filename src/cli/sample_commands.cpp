// "make-sample": writes the project's own sample ship family.

#include <iostream>
#include <string>

#include "base/event_log.h"
#include "cli/commands.h"
#include "tools/sample_geometry.h"
#include "tools/sample_ship.h"

namespace skelvar::cli {

namespace {

// Parses the make-sample options, then writes the family into the folder and prints each path that
// writeSampleFamily returns, one "Wrote" line per path.
int makeSample(const std::vector<std::string>& args)
{
    CLI::App app{"Writes a complete ship family made by this project into DIR: sample.peo with its second level "
                 "of detail sample_lod1.peo, sample.lod, sample.mex, sample.mad, sample.smd, sample.shp and the "
                 "textures (one of them deliberately damaged). With --objects and --polygons the geometry is a "
                 "large model for benchmarks instead of the sample ship.",
                 "skelvar-cli make-sample"};
    std::string folder;
    // Both "FSR" and "FS:R" are accepted; any variant other than "FS" sets riftfall below.
    std::string variant = "FS";
    // Both stay 0 unless given; because of the two needs() calls, a large model is only asked for
    // when --objects and --polygons come together.
    int objects = 0;
    int polygons = 0;
    takesFolder(app.add_option("DIR", folder, "The folder to write into (created when missing)")->required());
    app.add_option("--variant", variant, "FS (Farstead, the default) or FSR (Farstead:Riftfall) for the geometry "
                                         "and extension files")
        ->check(CLI::IsMember({"FS", "FSR", "FS:R"}));
    auto* objectsOption = app.add_option("--objects", objects, "Number of objects of a large model")
                              ->check(CLI::Range(1, 32767));
    auto* polygonsOption =
        app.add_option("--polygons", polygons, "About this many polygons per object of a large model")
            ->check(CLI::Range(kLargeSampleMinPolygons, kLargeSampleMaxPolygons));
    objectsOption->needs(polygonsOption);
    polygonsOption->needs(objectsOption);
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    return guarded([&] {
        // The writer gets an event log at level 0, so the only thing printed is the list of
        // written paths.
        EventLog quiet;
        quiet.setLogLevel(0);
        SampleOptions options;
        options.riftfall = variant != "FS";
        options.objects = objects;
        options.polygons = polygons;
        for (const std::string& path : writeSampleFamily(folder, options, quiet))
            std::cout << "Wrote " << path << "\n";
        return kExitOk;
    });
}

// Ties the name "make-sample" and its summary to makeSample.
const Registration sampleRegistration{"make-sample", "Write the project's own sample ship family (or a large model)",
                                      makeSample};

} // namespace

} // namespace skelvar::cli
