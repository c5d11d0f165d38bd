#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace skelvar {

class Workspace;
class ScriptedUiHost;
class RecoverySession;

// Runs a text script of workspace commands, one command a line, through a
// scripted host: questions are answered from "answer yes|no" lines (or the
// default answer), messages and information lines are recorded by the host.
class ScriptRunner {
public:
    using Args = std::vector<std::string>;
    // Returns an empty text on success, else why the line could not run.
    using CommandFn = std::function<std::string(ScriptRunner&, const Args&)>;

    ScriptRunner(Workspace& ws, ScriptedUiHost& host);

    // Runs every line; stops at the first line that fails. Returns the
    // 1-based number of the failed line, 0 when all ran.
    int run(std::istream& script, std::string& error);
    // Runs one line (comments and blank lines do nothing).
    std::string runLine(const std::string& line);

    Workspace& workspace() { return ws_; }
    ScriptedUiHost& host() { return host_; }
    // The session's recovery copy: written after a line when autosave is
    // due, and by the "autosave" line; "recover" restores a copy a killed
    // session left. Without one those lines refuse.
    void setRecovery(RecoverySession* recovery, std::string root)
    {
        recovery_ = recovery;
        recoveryRoot_ = std::move(root);
    }
    RecoverySession* recovery() { return recovery_; }
    const std::string& recoveryRoot() const { return recoveryRoot_; }

    // Splits a line into words; double quotes group words with blanks.
    static Args tokenize(const std::string& line, std::string& error);
    // The command table: name -> (help line, function). Command families
    // add theirs in registerScriptCommands (script_runner.cpp).
    using CommandTable = std::map<std::string, std::pair<std::string, CommandFn>>;
    static const CommandTable& commands();

    // Helpers for command functions.
    int objectByName(const std::string& name) const;
    int nodeByName(const std::string& name) const;

private:
    Workspace& ws_;
    ScriptedUiHost& host_;
    RecoverySession* recovery_ = nullptr;
    std::string recoveryRoot_;
};

// Adds the commands of one family to the table (each family's file defines one).
void registerCoreScriptCommands(ScriptRunner::CommandTable& table);
void registerChunkScriptCommands(ScriptRunner::CommandTable& table);
void registerAnimationScriptCommands(ScriptRunner::CommandTable& table);
// select, rename, drop, clone, delete, show, hide, matrix, scale, rotate,
// bake, copy-rotation, material (object_script_commands.cpp).
void registerObjectScriptCommands(ScriptRunner::CommandTable& table);
// import, texture (import_script_commands.cpp).
void registerImportScriptCommands(ScriptRunner::CommandTable& table);

// Splits "FIELD=VALUE" into field and value; false (with the error text
// in error) for a word without "=".
bool splitScriptField(const std::string& word, std::string& field, std::string& value, std::string& error);

// Splits "a,b,c" into its texts; true when there are exactly n of them.
bool splitScriptList(const std::string& text, std::size_t n, std::vector<std::string>& out);

// "usage: ..." when the word count is outside min..max, else empty.
std::string scriptUsage(const ScriptRunner::Args& args, std::size_t min, std::size_t max, const char* usage);

} // namespace skelvar
