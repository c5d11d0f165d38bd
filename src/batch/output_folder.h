#pragma once
#include <string>
#include <vector>

namespace skelvar {

// Makes the output folder of a folder command ready: refused (SaveError)
// when it exists and force is false, or when it is one of the input
// folders; created otherwise. Returns nothing; the folder exists after.
void prepareOutputFolder(const std::string& folder, bool force, const std::vector<std::string>& inputs);

// folder + "/" + relative: where `relative` goes, nothing checked or made.
std::string pathUnder(const std::string& folder, const std::string& relative);

// The path of `relative` (a path found under an input folder, '/' between
// its parts) inside the output folder, with the folders between created.
// Throws SaveError, creating nothing further, when a part is not a plain
// name, or when a folder on the way or the file itself is a symbolic link:
// a write through a link could land outside the output folder.
std::string outputPathUnder(const std::string& folder, const std::string& relative);

} // namespace skelvar
