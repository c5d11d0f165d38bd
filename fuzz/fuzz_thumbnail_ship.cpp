// Fuzzes the thumbnail of a ship file: the bytes as a geometry file, loaded
// and drawn on the processor as a file manager's thumbnail asks. A file that
// gives no picture is refused with a FileError.
#include "app/thumbnail.h"
#include "fuzz_support.h"

SKELVAR_FUZZ_TARGET({
    const std::string path = scratchFileWith("thumbnail.peo", data, size);
    // Small pictures keep each input quick; the size still varies.
    try {
        makeThumbnail(path, 8 + static_cast<int>(size % 57));
    } catch (const FileError&) {
    }
})
