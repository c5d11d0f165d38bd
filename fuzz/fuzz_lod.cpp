// Fuzzes the level-of-detail reader (it reads from a file).
#include "fuzz_support.h"
#include "shp/lod_file.h"

SKELVAR_FUZZ_TARGET({
    const std::string path = scratchFileWith("fuzz.lod", data, size);
    const LodFile lod = readLodFile(path);
    lodListUpdate(lod, true, "");
    lodListUpdate(lod, false, scratchFile("fuzz.peo"));
})
