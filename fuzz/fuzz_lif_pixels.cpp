// Fuzzes the texture reader with the pixels.
#include "fuzz_support.h"
#include "lif/lif_reader.h"

SKELVAR_FUZZ_TARGET({
    LifImage image;
    parseLifFile(bytesOf(data, size), "fuzz.lif", true, image);
})
