/*
 * Writes edited gun values back into the existing text of a ship definition file. encodeShpFile
 * walks the lines with LineCursor and tracks the gun block from each "GUN" line until a line that
 * is exactly "}". Inside a block whose gun is present and not blank, it replaces the "Type",
 * "BarrelLength" and "RecoilLength" lines and copies everything else with its own line end.
 * writeShpFile feeds the current file through it and replaces the file atomically.
 */
#include "shp/shp_writer.h"

#include "base/atomic_file.h"
#include "base/number_format.h"
#include "base/text.h"
#include "shp/shp_number_format.h"
#include "shp/text_lines.h"

namespace skelvar {

namespace {

// Key and value columns as the game's files lay them out: the value starts
// in column 37.
std::string keyed(const char* key, std::size_t spaces, const std::string& value)
{
    // "Type" plus 32 spaces and "BarrelLength" or "RecoilLength" plus 24 spaces each fill 36
    // characters, which puts the value in column 37.
    return std::string(key) + std::string(spaces, ' ') + value;
}

} // namespace

std::string encodeShpFile(std::string_view text, const std::vector<GunInfo>& guns)
{
    std::string out;
    out.reserve(text.size() + 64);
    std::int64_t c = -1;
    LineCursor cursor(text);
    TextLine line;
    while (cursor.next(line)) {
        // Views either the original line or rewritten; both live until the append below.
        std::string_view result = line.text;
        std::string rewritten;
        const std::size_t space = line.text.find(' ');
        if (space != std::string_view::npos) {
            // The key is the text before the first space, so an indented line gives an empty key
            // and is copied unchanged.
            const std::string_view key = line.text.substr(0, space);
            // Chosen before a "GUN" line updates c, which is harmless because the "GUN" branch
            // does not use it.
            const GunInfo* gun = (c >= 0 && static_cast<std::uint64_t>(c) < guns.size() &&
                                  !guns[static_cast<std::size_t>(c)].blank)
                                     ? &guns[static_cast<std::size_t>(c)]
                                     : nullptr;
            if (key == "GUN") {
                // A number that is negative or past guns leaves gun null for the whole block, so
                // its lines stay as they are.
                c = roundToInteger(leadingNumber(line.text.substr(space + 1)));
            } else if (key == "Type") {
                // A gun whose type has no name keeps the file's "Type" line.
                if (gun && !gunTypeName(*gun).empty()) {
                    rewritten = keyed("Type", 32, gunTypeName(*gun));
                    result = rewritten;
                }
            } else if (key == "BarrelLength") {
                if (gun) {
                    rewritten = keyed("BarrelLength", 24, formatShpNumber(gun->barrelLength));
                    result = rewritten;
                }
            } else if (key == "RecoilLength") {
                if (gun) {
                    rewritten = keyed("RecoilLength", 24, formatShpNumber(gun->recoilLength));
                    result = rewritten;
                }
            }
        }
        out.append(result);
        out.append(line.terminator);
        if (result == "}")
            c = -1;
    }
    return out;
}

bool writeShpFile(const std::string& path, const std::vector<GunInfo>& guns)
{
    // A missing file is reported by the result rather than created.
    if (!fileExists(path))
        return false;
    const std::string text = readTextFile(path);
    writeFileAtomically(path, encodeShpFile(text, guns));
    return true;
}

} // namespace skelvar
