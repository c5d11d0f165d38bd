// Fuzzes the texture repair.
#include "fuzz_support.h"
#include "lif/lif_repair.h"

SKELVAR_FUZZ_TARGET({
    buildRepairedLif(bytesOf(data, size), "fuzz.lif");
})
