#pragma once
// The command tree of skelvar-cli as its own parsers declare it. Every
// registered command is run once in a describing mode in which parseArgs
// records the parser it is handed (its description, arguments, options and
// subcommands) instead of parsing. The man page and the shell completion are
// made from that record, so a new command or option is documented and
// completes without a hand edit.
#include <string>
#include <vector>

namespace skelvar::cli {

struct OptionDoc {
    // "-y", "--yes"; an argument has its one name ("FILE").
    std::vector<std::string> names;
    // The value as the help shows it ("INT:INT in [0 - 180]"); empty for a flag.
    std::string valueType;
    std::string description;
    bool positional = false;
    bool required = false;
    // The values an IsMember check allows.
    std::vector<std::string> choices;
    enum class Completes { Nothing, Files, Folders };
    Completes completes = Completes::Nothing;
    // Of Files: the types, ".peo"; none, any file.
    std::vector<std::string> extensions;
    // An argument that takes any number of words ("PATH..."), the last one.
    bool repeats = false;
};

struct CommandDoc {
    // Its word on the command line ("info", "export" under "lif").
    std::string name;
    // The line of the command list.
    std::string summary;
    std::string description;
    std::vector<OptionDoc> arguments; // in order
    std::vector<OptionDoc> options;   // --help included
    std::vector<CommandDoc> subcommands;
    // The command again, with the arguments and options it takes for one
    // type of input ("convert" of a geometry file, of an animation file...):
    // each form is its own section of the man page, and the completion
    // offers what any of them takes.
    std::vector<CommandDoc> forms;
};

// Every registered command, by name.
std::vector<CommandDoc> describeCommands();

// The bash completion script of skelvar-cli: commands, subcommands, options,
// the values of options with a fixed set, and for arguments the folders and
// the files of the types they take.
std::string bashCompletion(const std::vector<CommandDoc>& commands);

// The man page's COMMANDS and SEE ALSO sections in roff, for help2man's
// --include: each command's synopsis, description, arguments and options.
std::string manPageCommands(const std::vector<CommandDoc>& commands);

} // namespace skelvar::cli
