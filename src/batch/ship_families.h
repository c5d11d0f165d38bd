#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/ship_files.h"

namespace skelvar {

// What a ship definition file says about its family.
struct DefinitionFacts {
    std::string lodFilePath; // folder + the "LODFile" name; empty when there is no such line
    std::string mexPath;     // folder + the "pMexData" name; empty when none
    std::string madPath;     // the file's base + "mad"
};

// Where the grouping finds the facts of the text files that tie a family
// together, by path key: null for a file not read (or of another kind).
// Looked up where the caller keeps them: a check has them for each file
// already, and copying them into tables of their own would hold up every
// thread while it was done.
struct FamilyLinks {
    std::function<const DefinitionFacts*(std::string_view key)> definition;
    std::function<const std::vector<std::string>*(std::string_view key)> levels; // full path of each level, in order
};

// One ship as the editor's load pipeline meets it.
struct ShipFamily {
    // The file the ship is opened from: its ship definition file, else its
    // level-of-detail file, else its geometry file.
    std::string start;
    std::string definition; // empty when the ship has none
    std::string levelList;  // empty when there is none (or it could not be read)
    // The geometry files, level by level; the first is the one the editor
    // loads (and links the animations to).
    std::vector<std::string> geometries;
    // The animation file the editor reads with the first level: the ship
    // definition file's base + "mad", else the geometry file's.
    std::string animation;
};

// The key under which a path is looked up: the same file named as
// "mod/./a.peo" or "mod/a.peo" has one key.
std::string pathKey(const std::string& path);
// The same without a copy: the path itself when it is already normal (most
// paths are, and a check looks each one up several times), else its normal
// form, kept in `normal`.
std::string_view pathKey(const std::string& path, std::string& normal);

// The ships among the files: one for every ship definition file (with the
// level-of-detail file it names and that file's levels), one for every
// level-of-detail file no definition names, and one for every geometry file
// that neither names. Ordered by their start file's path.
std::vector<ShipFamily> groupShipFamilies(const std::vector<FoundFile>& files, const FamilyLinks& links);
// The same, for files held elsewhere (no copy of each).
std::vector<ShipFamily> groupShipFamilies(const std::vector<const FoundFile*>& files, const FamilyLinks& links);

} // namespace skelvar
