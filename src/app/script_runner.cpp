/*
 * Runs a text script against a Workspace one line at a time, and defines the core commands along
 * with the parsing helpers the other command families use. run feeds each line to runLine, which
 * drops blank and '#' lines, splits the rest with tokenize and looks up the first word in the
 * table that commands() builds once. It then calls the command function inside one EditGroup, so
 * the whole line is a single undo step. A command returns an empty text on success, or the reason
 * it failed. Questions, messages and information lines go through the ScriptedUiHost that host()
 * returns, and the recovery session is optional.
 */
#include "app/script_runner.h"
#include "app/recovery.h"

#include <cstdlib>
#include <istream>

#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/text.h"

namespace skelvar {

namespace {

using Args = ScriptRunner::Args;

// The word count includes the command name, so "open PATH" is 2 words.
std::string needArgs(const Args& a, std::size_t min, std::size_t max, const char* usage)
{
    return scriptUsage(a, min, max, usage);
}

std::string cmdOpen(ScriptRunner& r, const Args& a)
{
    if (auto e = needArgs(a, 2, 3, "open PATH [geometry|shp]"); !e.empty())
        return e;
    // "open a.SHP" picks filter 2 and "open a.obj" picks 1. A third word overrides the extension:
    // "shp" gives 2 and any other word, "geometry" included, gives 1.
    int filter = endsWithNoCase(a[1], ".shp") ? 2 : 1;
    if (a.size() == 3)
        filter = a[2] == "shp" ? 2 : 1;
    // The line counts as loaded when openChosen succeeds or when the workspace's shipLoaded flag
    // is set afterwards; only when both are false does it fail.
    if (!r.workspace().openChosen({a[1], filter}) && !r.workspace().shipLoaded)
        return "nothing was loaded";
    return {};
}

std::string cmdReload(ScriptRunner& r, const Args& a)
{
    if (auto e = needArgs(a, 1, 1, "reload"); !e.empty())
        return e;
    return r.workspace().reload() ? std::string() : "reload failed";
}

std::string cmdSave(ScriptRunner& r, const Args& a)
{
    if (auto e = needArgs(a, 2, 3, "save all|peo|mex|mad|shp [FS|FSR]"); !e.empty())
        return e;
    Workspace& ws = r.workspace();
    if (a.size() == 3) {
        if (a[2] != "FS" && a[2] != "FSR")
            return "the variant is FS or FSR";
        // The variant is set before the kind word is checked: FSR passes true and FS passes false.
        ws.setSaveFormat(a[2] == "FSR");
    }
    bool ok;
    if (a[1] == "all")
        ok = ws.saveAll();
    else if (a[1] == "peo")
        ok = ws.savePeoOnly();
    else if (a[1] == "mex")
        ok = ws.saveMexOnly();
    else if (a[1] == "mad")
        ok = ws.saveMadOnly();
    else if (a[1] == "shp")
        ok = ws.saveShpOnly();
    else
        return "usage: save all|peo|mex|mad|shp [FS|FSR]";
    return ok ? std::string() : "the save did not complete";
}

std::string cmdAnswer(ScriptRunner& r, const Args& a)
{
    if (a.size() != 2 || (a[1] != "yes" && a[1] != "no"))
        return "usage: answer yes|no";
    // The answer waits in the host's queue and is used by the next question asked, whichever later
    // line asks it.
    r.host().queueAnswer(a[1] == "yes");
    return {};
}

std::string cmdBackup(ScriptRunner& r, const Args& a)
{
    if (a.size() != 2 || (a[1] != "create" && a[1] != "revert"))
        return "usage: backup create|revert";
    if (a[1] == "create")
        r.workspace().createBackup();
    else if (!r.workspace().revertFromBackup())
        return "revert failed";
    return {};
}

std::string cmdLod(ScriptRunner& r, const Args& a)
{
    Workspace& ws = r.workspace();
    if (a.size() >= 2 && a[1] == "add" && a.size() == 3) {
        // A path ending in ".lod" (in any case) is added with kind 3; any other path gets 1.
        ws.addToFileList({a[2], endsWithNoCase(a[2], ".lod") ? 3 : 1});
        return {};
    }
    if (a.size() == 3 && (a[1] == "switch" || a[1] == "delete")) {
        double n = 0;
        // N counts from 1 and is converted to int by truncation, so a value that parses as 2.7
        // becomes index 1 (entry 2).
        if (!parseNumberText(a[2], n) || n < 1)
            return "the entry number counts from 1";
        const int index = static_cast<int>(n) - 1;
        // index is at least 0 here, so the unsigned compare only has to check the upper bound
        // against lodList.
        if (static_cast<std::size_t>(index) >= ws.lodList.size())
            return "there is no entry " + a[2];
        if (a[1] == "delete") {
            ws.deleteLodItem(index);
            return {};
        }
        return ws.switchToLod(index) ? std::string() : "switch failed";
    }
    if (a.size() == 2 && a[1] == "apply")
        return ws.applyMatrixToAllFiles() ? std::string() : "apply failed";
    if (a.size() == 2 && a[1] == "list") {
        for (std::size_t i = 0; i < ws.lodList.size(); ++i)
            r.host().info(std::to_string(i + 1) + ": " + ws.lodList[i]);
        return {};
    }
    return "usage: lod add PATH | lod switch N | lod delete N | lod apply | lod list";
}

// "undo [N]" / "redo [N]": steps back or forward through the history.
std::string historyCommand(ScriptRunner& r, const ScriptRunner::Args& a, bool back)
{
    if (const std::string usage = scriptUsage(a, 1, 2, back ? "undo [COUNT]" : "redo [COUNT]"); !usage.empty())
        return usage;
    long count = 1;
    if (a.size() == 2) {
        char* end = nullptr;
        // Base 10, and the whole word must be digits: "3x" and "" are refused because end doesn't
        // reach the terminator, and "0" or "-2" fail the count check.
        count = std::strtol(a[1].c_str(), &end, 10);
        if (end == a[1].c_str() || *end != '\0' || count < 1)
            return "the count must be a whole number of at least 1";
    }
    // The loop stops at the first undo or redo that reports nothing left, so "undo 5" with three
    // steps in the history does three steps and then fails.
    Workspace& ws = r.workspace();
    // Each step writes its "Undo NAME" / "Redo NAME" line itself.
    for (long i = 0; i < count; ++i)
        if (!(back ? ws.undo() : ws.redo()))
            return back ? "nothing to undo" : "nothing to redo";
    return {};
}

std::string cmdUndo(ScriptRunner& r, const ScriptRunner::Args& a) { return historyCommand(r, a, true); }

std::string cmdAutosave(ScriptRunner& r, const ScriptRunner::Args& a)
{
    if (std::string usage = scriptUsage(a, 1, 1, "autosave"); !usage.empty())
        return usage;
    if (!r.recovery())
        return "autosave is not available here";
    // When nothing is modified the command succeeds and only writes an information line; the
    // recovery copy is left untouched.
    if (!r.workspace().modified()) {
        r.host().info("autosave: no unsaved changes");
        return {};
    }
    if (!r.recovery()->writeNow())
        return "autosave failed: " + r.recovery()->lastError();
    r.host().info("autosave: recovery copy written");
    return {};
}

// recover [discard]: restores (or removes) the newest copy a session that
// did not end cleanly left.
std::string cmdRecover(ScriptRunner& r, const ScriptRunner::Args& a)
{
    if (std::string usage = scriptUsage(a, 1, 2, "recover [discard]"); !usage.empty())
        return usage;
    if (a.size() == 2 && a[1] != "discard")
        return "usage: recover [discard]";
    if (!r.recovery())
        return "recovery is not available here";
    // Only the first copy in the list that findOrphanedRecoveries returns is used, whether it is
    // restored or discarded.
    const std::vector<RecoveryCopy> copies = findOrphanedRecoveries(r.recoveryRoot());
    if (copies.empty())
        return "no recovery copy to restore";
    if (a.size() == 2) {
        discardRecovery(copies.front());
        r.host().info("recover: discarded the copy of " + copies.front().geometryPath);
        return {};
    }
    if (!restoreRecovery(r.workspace(), copies.front()))
        return "the recovery copy could not be restored";
    // After a successful restore the session takes over that copy, so later autosaves continue it
    // rather than leaving it orphaned.
    r.recovery()->adopt(copies.front());
    return {};
}
std::string cmdRedo(ScriptRunner& r, const ScriptRunner::Args& a) { return historyCommand(r, a, false); }

} // namespace

std::string scriptUsage(const ScriptRunner::Args& a, std::size_t min, std::size_t max, const char* usage)
{
    // Example: "undo 1 2" has 3 words, and with min 1 and max 2 it returns "usage: undo [COUNT]".
    if (a.size() < min || a.size() > max)
        return std::string("usage: ") + usage;
    return {};
}

bool splitScriptField(const std::string& word, std::string& field, std::string& value, std::string& error)
{
    // The split is at the first '=', so "name=a=b" gives field "name" and value "a=b", and "=5"
    // gives an empty field without error.
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) {
        error = "expected FIELD=VALUE, got '" + word + "'";
        return false;
    }
    field = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

bool splitScriptList(const std::string& text, std::size_t n, std::vector<std::string>& out)
{
    out.clear();
    // Empty pieces are kept: "1,,3" gives {"1","","3"} and "" gives {""}, so an empty text matches
    // n = 1.
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out.size() == n;
}

void registerCoreScriptCommands(ScriptRunner::CommandTable& table)
{
    table["open"] = {"open PATH [geometry|shp]: open a geometry file or a ship definition file", cmdOpen};
    table["reload"] = {"reload: load the current geometry file again", cmdReload};
    table["save"] = {"save all|peo|mex|mad|shp [FS|FSR]: one of the save commands, optionally choosing the variant",
                     cmdSave};
    table["answer"] = {"answer yes|no: the reply to the next question", cmdAnswer};
    table["backup"] = {"backup create|revert", cmdBackup};
    table["lod"] = {"lod add PATH | lod switch N | lod delete N | lod apply | lod list", cmdLod};
    table["undo"] = {"undo [COUNT]: take back the last edit (or COUNT edits)", cmdUndo};
    table["redo"] = {"redo [COUNT]: make an undone edit again", cmdRedo};
    table["autosave"] = {"autosave: write the recovery copy of unsaved changes now", cmdAutosave};
    table["recover"] = {"recover [discard]: restore (or remove) the unsaved changes a session that did not end "
                        "cleanly left",
                        cmdRecover};
}

const ScriptRunner::CommandTable& ScriptRunner::commands()
{
    // The table is built on the first call only, as a function-local static. Since operator[]
    // overwrites, a family registered later replaces an earlier command of the same name.
    static const CommandTable table = [] {
        CommandTable t;
        registerCoreScriptCommands(t);
        registerChunkScriptCommands(t);
        registerAnimationScriptCommands(t);
        // Further families register here.
        registerObjectScriptCommands(t);
        registerImportScriptCommands(t);
        return t;
    }();
    return table;
}

ScriptRunner::ScriptRunner(Workspace& ws, ScriptedUiHost& host) : ws_(ws), host_(host) {}

ScriptRunner::Args ScriptRunner::tokenize(const std::string& line, std::string& error)
{
    Args words;
    std::string current;
    // inWord marks that a word has begun, even an empty one, so `""` yields an empty word. quoted
    // switches on and off at each double quote.
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) {
                words.push_back(current);
                current.clear();
                inWord = false;
            }
        } else {
            current += c;
            inWord = true;
        }
    }
    // The words found so far are still returned, but runLine refuses the line because error is
    // set.
    if (quoted)
        error = "a quote is not closed";
    if (inWord)
        words.push_back(current);
    return words;
}

std::string ScriptRunner::runLine(const std::string& line)
{
    const std::string trimmed = trimLeadingBlanks(line);
    // Leading blanks are removed first, so an indented "#" line is a comment too.
    if (trimmed.empty() || trimmed[0] == '#')
        return {};
    std::string error;
    const Args words = tokenize(trimmed, error);
    if (!error.empty())
        return error;
    if (words.empty())
        return {};
    const auto& table = commands();
    auto it = table.find(words[0]);
    if (it == table.end())
        return "unknown command '" + words[0] + "'";
    // Messages shown before the command ran are not counted; this is used below to find a message
    // the command itself caused.
    const std::size_t messagesBefore = host_.messages.size();
    std::string failure;
    {
        // One line is one undo step, however many edits its command makes.
        const EditGroup oneStep(ws_);
        // The EditGroup lives only for this block, so its destructor ends the undo step before the
        // failure text is built.
        failure = it->second.second(*this, words);
    }
    // The reason a line failed is the message it showed (a file that could
    // not be written, a refused name), when the command's own words lack it.
    if (!failure.empty() && host_.messages.size() > messagesBefore &&
        failure.find(host_.messages.back()) == std::string::npos)
        failure += ": " + host_.messages.back();
    return failure;
}

int ScriptRunner::run(std::istream& script, std::string& error)
{
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        // error keeps the last line's result, so after a full run it is empty and run returns 0.
        error = runLine(line);
        // Lines after the failed one are never read. The recovery tick happens only after lines
        // that succeeded, with the autosave interval from the preferences.
        if (!error.empty())
            return number;
        if (recovery_)
            recovery_->tick(ws_.prefs().AutosaveMinutes);
    }
    return 0;
}

int ScriptRunner::objectByName(const std::string& name) const { return ws_.model.findObject(name); }

int ScriptRunner::nodeByName(const std::string& name) const
{
    // Nodes are searched in collectionOrder and the first match wins; kNone means no node has that
    // text.
    for (KeyedTree::Position p : ws_.hierarchy.collectionOrder())
        if (ws_.hierarchy.text(p) == name)
            return p;
    return KeyedTree::kNone;
}

} // namespace skelvar
