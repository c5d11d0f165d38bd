#pragma once
// Runs the skelvar-cli program built with the tests (SKELVAR_CLI_PATH) and
// keeps its exit status and what it printed.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace skelvar::test {

struct CliRun {
    int status = -1;
    std::string out, err;
};

// The number of lines a program printed.
inline std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The path in single quotes, for a shell command line.
inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Runs a program the tests were built with (its path). args is inserted
// into a shell command line as it is; quote paths with quoted().
inline CliRun runProgram(const TempDir& dir, const std::string& program, const std::string& args)
{
    const std::string outPath = dir.file("cli.out"), errPath = dir.file("cli.err");
    const std::string command =
        quoted(program) + " " + args + " >" + quoted(outPath) + " 2>" + quoted(errPath);
    const int raw = std::system(command.c_str());
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readText(outPath);
    run.err = readText(errPath);
    return run;
}

inline CliRun runCli(const TempDir& dir, const std::string& args) { return runProgram(dir, SKELVAR_CLI_PATH, args); }

// Runs `skelvar-cli run -` with XDG_DATA_HOME=dataHome, feeds it `lines`
// and an "autosave" line through a pipe that stays open, and kills it with
// SIGKILL while it waits for more, once it says the recovery copy is
// written. True when it wrote the copy and died by the signal.
inline bool killRunAfterAutosave(const TempDir& dir, const std::string& dataHome, const std::string& lines)
{
    const std::string out = dir.file("killed-run.out");
    int script[2];
    if (::pipe(script) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::dup2(script[0], 0);
        ::close(script[1]);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        ::execl(SKELVAR_CLI_PATH, SKELVAR_CLI_PATH, "run", "-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(script[0]);
    const std::string text = lines + "autosave\n";
    const bool sent = ::write(script[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    bool written = false;
    for (int i = 0; sent && i < 600 && !written; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        written = readText(out).find("autosave: recovery copy written") != std::string::npos;
    }
    ::kill(child, SIGKILL);
    ::close(script[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return written && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace skelvar::test
