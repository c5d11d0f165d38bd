// Fuzzes the sequence reader.
#include "fuzz_support.h"
#include "anim/smd_file.h"

SKELVAR_FUZZ_TARGET({
    parseSequenceText(textOf(data, size), "fuzz.smd");
})
