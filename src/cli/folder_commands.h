#pragma once
#include <string>
#include <vector>

namespace skelvar::cli {

// "convert" works on folders when it is given --out, --in-place or a
// folder; otherwise it converts one file (IN OUT).
bool isFolderConvert(const std::vector<std::string>& args);
int runFolderConvert(const std::vector<std::string>& args);

} // namespace skelvar::cli
