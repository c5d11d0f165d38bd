// Fuzzes the extension reader.
#include "fuzz_support.h"
#include "mex/mex_file.h"

SKELVAR_FUZZ_TARGET({
    parseMexFile(bytesOf(data, size), "fuzz.mex");
})
