#pragma once
// A small mod for the folder commands: three ship families in nested
// folders, written by the project's own sample builder, with one fault each.
//
//   mod/readme.txt
//   mod/ships/alpha/      the sample ship (FS); its "3dex" texture
//                         sample_damaged.lif is left damaged
//   mod/ships/beta/       the sample ship (FS:R), its texture repaired;
//                         sample_lod1.peo cut short
//   mod/stations/gamma/   the sample ship (FS), its texture repaired;
//                         sample.lod removed, so sample.shp names a missing file
#include <filesystem>
#include <string>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "lif/lif_repair.h"
#include "tools/sample_ship.h"

namespace skelvar::test {

struct ModFixture {
    std::string root;
    std::string damagedTexture;
    std::string truncatedGeometry;
    std::string definitionNamingMissingFile;
};

inline ModFixture writeMod(const std::string& root)
{
    EventLog quiet;
    quiet.setLogLevel(-1);
    const auto family = [&](const std::string& folder, bool riftfall, bool repairTexture) {
        SampleOptions options;
        options.riftfall = riftfall;
        writeSampleFamily(root + "/" + folder, options, quiet);
        const std::string damaged = root + "/" + folder + "/sample_damaged.lif";
        if (repairTexture)
            writeFileAtomically(damaged, buildRepairedLif(readWholeFile(damaged), damaged).data);
        return root + "/" + folder + "/";
    };
    ModFixture mod;
    mod.root = root;
    mod.damagedTexture = family("ships/alpha", false, false) + "sample_damaged.lif";

    mod.truncatedGeometry = family("ships/beta", true, true) + "sample_lod1.peo";
    Bytes geometry = readWholeFile(mod.truncatedGeometry);
    geometry.resize(geometry.size() * 3 / 4);
    writeFileAtomically(mod.truncatedGeometry, geometry);

    const std::string gamma = family("stations/gamma", false, true);
    std::filesystem::remove(gamma + "sample.lod");
    mod.definitionNamingMissingFile = gamma + "sample.shp";

    writeFileAtomically(root + "/readme.txt", std::string("A mod of three ships.\n"));
    return mod;
}

} // namespace skelvar::test
