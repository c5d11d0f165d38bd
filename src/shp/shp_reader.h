#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "shp/gun_info.h"
#include "shp/shp_questions.h"

namespace skelvar {

// Highest gun number a ship definition file may use: guns are numbered by
// 16-bit values throughout the editor.
inline constexpr int kMaxGunNumber = 32767;

// What a ship definition file gives the workspace.
struct ShpFileContents {
    std::vector<GunInfo> guns;     // indexed by gun number; replaces the gun table
    int gunLineCount = 0;          // number of "GUN" lines read
    std::string lodFilePath;       // folder + the "LODFile" name; empty when none
    std::string mexPath;           // folder + the "pMexData" name (not used for loading)
    std::string madPath;           // the file's base + "mad"
    std::vector<std::string> warnings; // lines that were read but could not be used
};

// Reads the guns and the level-of-detail file name of a ship definition
// file. Asks `questions` about angle settings of guns that are not of type
// "GUN_NewGimble". Throws FormatError (with the line's offset) for a gun
// number outside 0 .. 32767 and for a "LODFile" name that leaves the file's
// folder.
ShpFileContents readShpFile(const std::string& path, ShpQuestionHost& questions);

// The same over the text of the file; path names the file in errors and
// gives the folder the names are joined to.
ShpFileContents parseShpFile(std::string_view text, const std::string& path, ShpQuestionHost& questions);

} // namespace skelvar
