/*
 * Reads a ship definition file line by line into a gun table and the paths of its related files.
 * parseShpFile tracks the gun block it is inside in c, which is -1 outside any block; a "GUN" line
 * opens a block and a line that is exactly "}" closes it, and "Type", "BarrelLength",
 * "RecoilLength", "SlaveDriver" and angle lines change only the gun of the open block. "BindGun"
 * lines are gathered as Binding records and applied only after the whole text is read; a last pass
 * then gives slave guns without a binding their driver's. Angle lines for a gun not of type
 * GUN_NewGimble are kept only when the ShpQuestionHost answers Yes, which it is asked once per
 * such line.
 */
#include "shp/shp_reader.h"

#include <cctype>
#include <optional>

#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "shp/relative_name.h"
#include "shp/text_lines.h"

namespace skelvar {

namespace {

// A "BindGun" line held until every gun block is read: the object name, the gun number it names,
// and the line's byte offset for a warning.
struct Binding {
    std::string objectName;
    std::int64_t gun;
    std::size_t offset;
};

// The gun number of a "BindGun" reference such as "Gun3" or "Gun3,Turret":
// the text up to the first "," from its fourth character on. No value when
// that text does not start with a digit.
std::optional<std::int64_t> boundGunNumber(const std::string& reference)
{
    std::string ref = reference.substr(0, reference.find(','));
    if (ref.size() < 4 || !std::isdigit(static_cast<unsigned char>(ref[3])))
        return std::nullopt;
    // The first three characters are skipped without being checked, so "Xyz7" gives 7 just as
    // "Gun7" does.
    return roundToInteger(leadingNumber(std::string_view(ref).substr(3)));
}

// Any key other than the first three goes to maxDeclination, so callers must pass one of the four
// angle keys, as parseShpFile does.
void storeAngle(GunInfo& gun, const std::string& key, float value)
{
    if (key == "minturnangle")
        gun.minTurnAngle = value;
    else if (key == "maxturnangle")
        gun.maxTurnAngle = value;
    else if (key == "mindeclination")
        gun.minDeclination = value;
    else
        gun.maxDeclination = value;
}

// Position text for warnings: at(120) gives "at byte 120".
std::string at(std::size_t offset) { return "at byte " + std::to_string(offset); }

} // namespace

// readTextFile uses its default limit here, so a file above kMaxShipTextFileBytes throws
// FormatError before any line is parsed.
ShpFileContents readShpFile(const std::string& path, ShpQuestionHost& questions)
{
    return parseShpFile(readTextFile(path), path, questions);
}

ShpFileContents parseShpFile(std::string_view text, const std::string& path, ShpQuestionHost& questions)
{
    const std::string folder = folderOf(path);
    ShpFileContents out;
    std::vector<Binding> bindings;
    // Number of the open gun block; -1 outside one, where the per-gun keys are skipped.
    int c = -1;

    LineCursor cursor(text);
    TextLine line;
    while (cursor.next(line)) {
        if (line.text.empty())
            continue;
        const std::string key = lineWord(line.text, 1);
        if (key == "LODFile") {
            const auto joined = joinNameToFolder(folder, lineWord(line.text, 2));
            if (!joined)
                throw FormatError(path, static_cast<std::int64_t>(line.offset),
                                  "a \"LODFile\" name inside the ship definition file's folder");
            // A later "LODFile" line replaces an earlier one. A name outside the folder ends the
            // read, while a bad "pMexData" name below only adds a warning.
            out.lodFilePath = *joined;
        } else if (key == "pMexData") {
            const auto joined = joinNameToFolder(folder, lineWord(line.text, 2));
            if (joined)
                out.mexPath = *joined;
            else
                out.warnings.push_back("\"pMexData\" line " + at(line.offset) +
                                       " names no file inside the folder; ignored");
        } else if (key == "GUN") {
            const std::int64_t number = roundToInteger(leadingNumber(lineWord(line.text, 2)));
            if (number < 0 || number > kMaxGunNumber)
                throw FormatError(path, static_cast<std::int64_t>(line.offset),
                                  "a gun number from 0 to " + std::to_string(kMaxGunNumber));
            // "GUN 3" in an empty table resizes it to 4 entries, filling slots 0 to 2 with
            // blankGun(), and marks only gun 3 as not blank.
            c = static_cast<int>(number);
            // The table only grows: a block with a lower number than an
            // earlier one must not throw away the guns already read.
            if (out.guns.size() < static_cast<std::size_t>(c) + 1)
                out.guns.resize(static_cast<std::size_t>(c) + 1, blankGun());
            // A repeated block for the same number keeps its earlier fields but clears the driver,
            // so only a "SlaveDriver" line in the latest block counts.
            out.guns[static_cast<std::size_t>(c)].slaveDriver = -1;
            out.guns[static_cast<std::size_t>(c)].blank = false;
            // Counts every "GUN" line, repeats included, so it can exceed the number of distinct
            // guns.
            ++out.gunLineCount;
        } else if (key == "Type") {
            if (c != -1) {
                const std::int32_t type = gunTypeFromName(lineWord(line.text, 2));
                // A name that gunTypeFromName maps to kGunTypeNone leaves the gun's earlier type
                // in place.
                if (type != kGunTypeNone)
                    out.guns[static_cast<std::size_t>(c)].gunType = type;
            }
        } else if (key == "BarrelLength") {
            if (c != -1)
                out.guns[static_cast<std::size_t>(c)].barrelLength =
                    static_cast<float>(leadingNumber(lineWord(line.text, 2)));
        } else if (key == "RecoilLength") {
            if (c != -1)
                out.guns[static_cast<std::size_t>(c)].recoilLength =
                    static_cast<float>(leadingNumber(lineWord(line.text, 2)));
        } else if (key == "SlaveDriver") {
            if (c != -1)
                out.guns[static_cast<std::size_t>(c)].slaveDriver = roundToInt16(leadingNumber(lineWord(line.text, 2)));
        } else if (key == "BindGun") {
            // The object name is the second word and the reference the third: "BindGun Turret
            // Gun3" binds gun 3 to "Turret".
            const std::string reference = lineWord(line.text, 3);
            const auto gun = boundGunNumber(reference);
            if (gun)
                bindings.push_back(Binding{lineWord(line.text, 2), *gun, line.offset});
            else
                out.warnings.push_back("\"BindGun\" line " + at(line.offset) + " has no gun number in \"" +
                                       reference.substr(0, 40) + "\"; ignored");
        } else if (key == "minturnangle" || key == "maxturnangle" || key == "mindeclination" ||
                   key == "maxdeclination") {
            if (c != -1) {
                GunInfo& gun = out.guns[static_cast<std::size_t>(c)];
                const float value = static_cast<float>(leadingNumber(lineWord(line.text, 2)));
                // The type is checked when the angle line is read, so a "Type" line that comes
                // after the angle lines in the block is too late. Answering No drops only this one
                // value.
                if (gun.gunType == kGunTypeNewGimble ||
                    questions.askYesNoWarning(kIncorrectGunTypeQuestion, kShpReaderTitle))
                    storeAngle(gun, key, value);
            }
        }
        // Checked after the key dispatch, against the whole line: a "}" with spaces around it
        // leaves the block open.
        if (line.text == "}")
            c = -1;
    }

    // Bindings are applied in file order once every block is known, so a
    // "BindGun" line may stand before the block of its gun.
    for (const Binding& b : bindings) {
        // A negative number or one past the table becomes a warning. When two lines bind the same
        // gun, the later line wins.
        if (b.gun >= 0 && static_cast<std::uint64_t>(b.gun) < out.guns.size())
            out.guns[static_cast<std::size_t>(b.gun)].boundObject = b.objectName;
        else
            out.warnings.push_back("\"BindGun\" line " + at(b.offset) + " names gun " + std::to_string(b.gun) +
                                   ", which the file does not define; ignored");
    }

    out.madPath = fileBaseOf(path) + "mad";

    // A slave gun without its own binding takes its driver's, as far as the
    // driver has one at this point of the table.
    for (GunInfo& gun : out.guns) {
        // One pass in table order. If gun 1 is driven by gun 3 and gun 3 by gun 0, which is bound
        // to "Hull", gun 1 copies gun 3's still-empty binding before gun 3 takes "Hull". A driver
        // number past the table is ignored.
        if (gun.boundObject.empty() && gun.slaveDriver >= 0 &&
            static_cast<std::size_t>(gun.slaveDriver) < out.guns.size())
            gun.boundObject = out.guns[static_cast<std::size_t>(gun.slaveDriver)].boundObject;
    }
    return out;
}

} // namespace skelvar
