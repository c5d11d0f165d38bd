// Fuzzes the level-of-detail reader (it reads from a file).
#include "fuzz_support.h"
#include "shp/lod_file.h"

SKELVAR_FUZZ_TARGET({
    const std::string path = scratchFile("fuzz.lod");
    writeFileAtomically(path, bytesOf(data, size));
    const LodFile lod = readLodFile(path);
    lodListUpdate(lod, true, "");
    lodListUpdate(lod, false, scratchFile("fuzz.peo"));
})
