// skelvar-cli completion: the shell completion script, made from the
// command tree.

#include <iostream>

#include "cli/command_tree.h"
#include "cli/commands.h"

namespace skelvar::cli {

namespace {

int completionCommand(const std::vector<std::string>& args)
{
    CLI::App app{"Prints the completion script of skelvar-cli for a shell: its commands, options, the values of "
                 "options with a fixed set, and the files of the types each command takes. The package installs "
                 "it; elsewhere load it with: source <(skelvar-cli completion bash)",
                 "skelvar-cli completion"};
    std::string shell;
    // SHELL is required and CLI11's IsMember check accepts only "bash", so any other value ends in
    // parseArgs as a usage error with kExitUsage.
    app.add_option("SHELL", shell, "The shell (bash)")->required()->check(CLI::IsMember({"bash"}));
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    // The script is printed only after parsing succeeded; it is built by bashCompletion from the
    // tree describeCommands returns.
    std::cout << bashCompletion(describeCommands());
    return kExitOk;
}

// Constructed during static initialization, this namespace-scope Registration is what makes the
// command known under the name completion.
const Registration registration{"completion", "Print the shell completion script (bash)", completionCommand};

} // namespace

} // namespace skelvar::cli
