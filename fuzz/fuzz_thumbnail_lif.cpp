// Fuzzes the thumbnail of a texture file: read, composed and scaled down to
// a size that varies with the input. A file that gives no picture is refused
// with a FileError.
#include "app/thumbnail.h"
#include "fuzz_support.h"

SKELVAR_FUZZ_TARGET({
    const std::string path = scratchFileWith("thumbnail.lif", data, size);
    try {
        makeThumbnail(path, 1 + static_cast<int>(size % 200));
    } catch (const FileError&) {
    }
})
