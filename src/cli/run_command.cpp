/*
 * Registers the "run" command, which reads a script of workspace commands from a file or standard
 * input and runs it without a window. After the options are parsed, the work happens inside
 * guarded. It builds one ScriptedUiHost and hands it to the event log's info sink, the workspace
 * and the script runner, so every message, question and info line reaches the one printing
 * callback. Before the script starts, recovery copies found under the default recovery root are
 * announced, and a RecoverySession is attached to the runner. A non-zero line number from run goes
 * to standard error with the bad-input exit code.
 */
#include <fstream>
#include <iostream>

#include "app/preferences.h"
#include "app/recovery.h"
#include "app/script_runner.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "cli/commands.h"

namespace skelvar::cli {

namespace {

int runScript(const std::vector<std::string>& args)
{
    // The help text lists the first string of each entry in ScriptRunner::commands(), one per line
    // with two spaces of indent; it must be built before the CLI::App, whose description is fixed
    // when it is constructed.
    std::string commandList;
    for (const auto& [name, entry] : ScriptRunner::commands())
        commandList += "  " + entry.first + "\n";
    CLI::App app{"Runs a script of workspace commands, one command a line, without a window. Every message, "
                 "question and information line is printed as it happens. An 'answer yes|no' line queues the "
                 "reply to the next question; other questions get the --answers reply.\n\nCommands:\n" +
                     commandList,
                 "skelvar-cli run"};
    std::string path;
    // Unanswered questions get "no" unless --answers yes is given; IsMember rejects any other
    // value.
    std::string answers = "no";
    int logLevel = 1;
    bool backupReminders = false;
    app.add_option("SCRIPT", path, "The script file ('-' reads standard input)")->required();
    app.add_option("--answers", answers, "Reply to questions no 'answer' line covers")
        ->check(CLI::IsMember({"yes", "no"}));
    // The one value set here goes to both the preferences and the event log below.
    app.add_option("--log-level", logLevel, "Ship log level 0-3")->check(CLI::Range(0, 3));
    app.add_flag("--backup-reminders", backupReminders,
                 "Ask about missing backups when files are loaded, as the window does");
    int code = 0;
    // When parseArgs returns false, the run stops and code holds the exit status to return.
    if (!parseArgs(app, args, code))
        return code;

    // The stream is declared outside the branch so it stays open while the runner reads it; "-"
    // keeps the pointer on std::cin.
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path);
        if (!file) {
            std::cerr << "Cannot read the script " << path << "\n";
            return kExitBadInput;
        }
        in = &file;
    }
    return guarded([&] {
        ScriptedUiHost host;
        host.defaultAnswer = answers == "yes";
        // Info events print bare; messages and questions get a prefix that tells them apart.
        host.onEvent = [](const ScriptedUiHost::Event& e) {
            switch (e.kind) {
            case ScriptedUiHost::Event::Message:
                std::cout << "message: " << e.text << "\n";
                break;
            case ScriptedUiHost::Event::Question:
                std::cout << "question: " << e.text << "\n";
                break;
            case ScriptedUiHost::Event::Info:
                std::cout << e.text << "\n";
                break;
            }
        };
        Preferences prefs;
        prefs.LogLevel = logLevel;
        prefs.AlwaysShowBackup = backupReminders;
        EventLog log;
        log.setLogLevel(logLevel);
        // The sink holds host by reference; host is declared before log, so it is destroyed after
        // it.
        log.setInfoSink([&host](const std::string& t) { host.info(t); });
        Workspace ws(host, prefs, log);
        ScriptRunner runner(ws, host);
        // Unsaved changes are copied to the recovery folder as in the window;
        // a copy a killed run left is offered, and restored by a "recover"
        // line (a script cannot be asked at start).
        const std::string recoveryRoot = defaultRecoveryRoot();
        removeStaleRecoveryFolders(recoveryRoot);
        for (const RecoveryCopy& copy : findOrphanedRecoveries(recoveryRoot))
            host.info("recovery: unsaved changes to " + copy.geometryPath + " (recovery copy of " + copy.savedAt +
                      ") can be restored by a 'recover' line");
        // The session lives in the same scope as the runner, so the pointer given to setRecovery
        // stays valid for the whole run.
        RecoverySession recovery(ws, recoveryRoot);
        runner.setRecovery(&recovery, recoveryRoot);
        std::string error;
        // run returns 0 on success, or the number of the failing line with error filled in.
        const int failed = runner.run(*in, error);
        // Standard output is flushed before the error goes to standard error, so printed events
        // come first when both streams share a terminal.
        std::cout.flush();
        if (failed) {
            std::cerr << "line " << failed << ": " << error << "\n";
            return kExitBadInput;
        }
        return kExitOk;
    });
}

const Registration runRegistration{"run", "Run a script of workspace commands without a window", runScript};

} // namespace

} // namespace skelvar::cli
