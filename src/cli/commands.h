#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "geometry/math_types.h"

namespace skelvar::cli {

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitUsage = 2;

// A command's arguments after its name; returns the exit status.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

// Each command file registers itself with a static Registration.
struct Registration {
    Registration(std::string name, std::string summary, CommandFn fn);
};

// "info FILE [--json]" dispatches on the file's extension (lower case,
// with the dot); each format registers its printer.
using InfoFn = std::function<int(const std::string& path, bool json)>;
struct InfoRegistration {
    InfoRegistration(std::vector<std::string> extensions, InfoFn fn);
};

// "convert IN OUT [options]" dispatches on the input file's extension (lower
// case, with the dot); each format registers a converter that gets every
// argument after "convert" (IN and OUT included) and parses its own options.
using ConvertFn = std::function<int(const std::vector<std::string>& args)>;
struct ConvertRegistration {
    ConvertRegistration(std::vector<std::string> extensions, ConvertFn fn);
};

int run(int argc, char** argv);

// Marks an argument or an option as naming a file of these types (".peo";
// none: any file) or a folder, so the shell completion offers those. Nothing
// is checked when the command runs: the command says what is wrong with a
// file it cannot use. Returns the option.
CLI::Option* takesFiles(CLI::Option* option, const std::vector<std::string>& extensions = {});
CLI::Option* takesFolder(CLI::Option* option);

// Parses args with app; on --help prints help and returns kExitOk through
// exitCode, on a usage error prints it and returns kExitUsage. Returns true
// when the command should go on.
bool parseArgs(CLI::App& app, const std::vector<std::string>& args, int& exitCode);

// True while the commands are run to describe them for the man page and the
// completion: a text that holds a fact of this machine (its number of cores)
// leaves it out there, since the page is made on the machine that builds the
// package, not the one that reads it.
bool describingCommands();

// Runs body and turns the errors a bad file or a failed save raise into a
// one-line message on stderr and kExitBadInput.
int guarded(const std::function<int()>& body);

// Prints JSON indented by two. Names come from files as single bytes: a text
// that is not UTF-8 is taken as Latin-1, so the output is always valid JSON
// and shows every byte.
void printJson(const nlohmann::json& value);
void printJson(const nlohmann::ordered_json& value);

// A vector as the JSON array [x, y, z].
inline nlohmann::json vectorJson(const Vector3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

} // namespace skelvar::cli
