// Fuzzes the OBJ reader.
#include "fuzz_support.h"
#include "tools/obj_reader.h"

SKELVAR_FUZZ_TARGET({
    readObjText(textOf(data, size), "fuzz.obj", 0);
})
