#pragma once
// Runs the skelvar-cli program built with the tests (SKELVAR_CLI_PATH) and
// keeps its exit status and what it printed.
#include <cstdlib>
#include <string>

#include <sys/wait.h>

#include "support/temp_dir.h"

namespace skelvar::test {

struct CliRun {
    int status = -1;
    std::string out, err;
};

// The path in single quotes, for a shell command line.
inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

// args is inserted into a shell command line as it is; quote paths with quoted().
inline CliRun runCli(const TempDir& dir, const std::string& args)
{
    const std::string outPath = dir.file("cli.out"), errPath = dir.file("cli.err");
    const std::string command =
        quoted(SKELVAR_CLI_PATH) + " " + args + " >" + quoted(outPath) + " 2>" + quoted(errPath);
    const int raw = std::system(command.c_str());
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readText(outPath);
    run.err = readText(errPath);
    return run;
}

} // namespace skelvar::test
