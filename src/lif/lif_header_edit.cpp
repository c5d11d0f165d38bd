/*
 * Overwrites chosen 32-bit fields in the fixed-size header of texture files. lifHeaderFieldValue
 * turns a field's text into the stored integer, patchLifHeader patches a copy of a file's bytes,
 * writeLifHeaderValues reads, patches and atomically replaces one file, and applyPaletteCrcToAll
 * repeats that over the loaded entries, gathering failures instead of stopping.
 */
#include "lif/lif_header_edit.h"

#include <cmath>
#include <string>

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "lif/lif_image.h"
#include "lif/texture_files.h"

namespace skelvar {

std::int32_t lifHeaderFieldValue(std::string_view text, std::string_view caption)
{
    const double value = leadingNumber(text);
    // Testing the unrounded value rejects NaN and infinities; the half bounds follow
    // halves-to-even rounding: -2147483648.5 passes and rounds to -2147483648, while 4294967295.5
    // would round to 4294967296 and is refused.
    if (!std::isfinite(value) || value < -2147483648.5 || value >= 4294967295.5)
        throw SaveError("The value of " + std::string(caption) + " does not fit a 32-bit integer: " +
                        std::string(text));
    const std::int64_t whole = roundToInteger(value);
    if (whole < -2147483648LL || whole > 4294967295LL)
        throw SaveError("The value of " + std::string(caption) + " does not fit a 32-bit integer: " +
                        std::string(text));
    // Values above 2147483647 keep their low 32 bits: 4294967295 becomes -1 and 2147483648 becomes
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole & 0xffffffffLL));
}

Bytes patchLifHeader(const Bytes& data, const std::string& fileName, const LifHeaderValues& values)
{
    ByteReader in(data, fileName);
    // Checked first so that every patch offset below lies inside the data.
    in.requireRecords(0, 1, kLifHeaderSize, "a 48-byte texture header");
    ByteWriter out;
    // The patches overwrite bytes in place on this copy, so the length and every other byte are
    // kept.
    out.data() = data;
    if (values.flags)
        out.patchI32(static_cast<std::size_t>(kLifFlagsOffset), *values.flags);
    if (values.paletteCrc)
        out.patchI32(static_cast<std::size_t>(kLifPaletteCrcOffset), *values.paletteCrc);
    if (values.imageCrc)
        out.patchI32(static_cast<std::size_t>(kLifImageCrcOffset), *values.imageCrc);
    return out.take();
}

void writeLifHeaderValues(const std::string& path, const LifHeaderValues& values)
{
    writeFileAtomically(path, patchLifHeader(readWholeFile(path), path, values));
}

LifBatchResult applyPaletteCrcToAll(const std::string& folder, const std::vector<TextureEntry>& textures,
                                    std::int32_t paletteCrc)
{
    LifBatchResult result;
    LifHeaderValues values;
    values.paletteCrc = paletteCrc;
    for (const TextureEntry& entry : textures) {
        // Entries that were not loaded are skipped without being counted as written or failed.
        if (!entry.loaded)
            continue;
        const auto path = textureFilePath(folder, entry.name);
        if (!path) {
            // With no usable path, the failure is listed under the entry's name instead.
            result.failures.push_back({entry.name, "the texture name cannot be used as a file name"});
            continue;
        }
        try {
            writeLifHeaderValues(*path, values);
            result.written.push_back(*path);
        } catch (const std::exception&) {
            result.failures.push_back({*path, describeFailure(std::current_exception())});
        }
    }
    return result;
}

} // namespace skelvar
