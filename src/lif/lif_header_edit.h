#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_io.h"
#include "geometry/model.h"
#include "lif/lif_repair.h"

namespace skelvar {

class EventLog;

// The three header values the user may overwrite; an absent one stays.
struct LifHeaderValues {
    std::optional<std::int32_t> flags;      // offset 12
    std::optional<std::int32_t> paletteCrc; // offset 24
    std::optional<std::int32_t> imageCrc;   // offset 28
};

// The value of a header field's text: its leading number (0 when it has
// none), rounded to the nearest whole number, halves to even. Values from
// -2147483648 to 4294967295 are taken (the upper half as the unsigned form
// of the same 32 bits, as checksums are often written); anything else throws
// SaveError naming the caption ("Flags:", "Palette CRC:", "ImageCRC:").
std::int32_t lifHeaderFieldValue(std::string_view text, std::string_view caption);

// The file's bytes with the given header values written in; every other
// byte stays. Throws FormatError when the data is too short to be a texture
// file (a short file is never lengthened).
Bytes patchLifHeader(const Bytes& data, const std::string& fileName, const LifHeaderValues& values);

// "Save changes": writes the values into the header of the file at path.
// The new bytes replace the file atomically, so a failed write leaves it as
// it was.
void writeLifHeaderValues(const std::string& path, const LifHeaderValues& values);

// "Apply to all LIFs": writes the palette checksum into every texture file
// whose entry was loaded, in entry order. A file that cannot be written is
// listed in failures and the others go on.
LifBatchResult applyPaletteCrcToAll(const std::string& folder, const std::vector<TextureEntry>& textures,
                                    std::int32_t paletteCrc);

} // namespace skelvar
