// Fuzzes the object import's record reader and its tree.
#include "fuzz_support.h"
#include "tools/object_import.h"

SKELVAR_FUZZ_TARGET({
    const ImportSource source = readImportSourceBytes(bytesOf(data, size), "fuzz.peo", false);
    buildImportTree(source);
})
