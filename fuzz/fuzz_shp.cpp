// Fuzzes the ship definition reader (it reads from a file).
#include "fuzz_support.h"
#include "shp/shp_reader.h"

SKELVAR_FUZZ_TARGET({
    const std::string path = scratchFileWith("fuzz.shp", data, size);
    FixedShpAnswers answers(true);
    readShpFile(path, answers);
})
