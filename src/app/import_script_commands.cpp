// Script commands of the import family: objects of another geometry file, an
// OBJ file, a sequence file, and the texture list.

#include "app/import_commands.h"
#include "app/model_exchange_commands.h"
#include "app/script_runner.h"
#include "app/scripted_ui_host.h"
#include "app/texture_commands.h"
#include "app/workspace.h"
#include "base/atomic_file.h"

namespace skelvar {

namespace {

using Args = ScriptRunner::Args;

// Returns the newest host message as a ": ..." suffix, but only when a message was added after the
// count `before` was taken. With no new message the suffix is empty, so a failure line never
// repeats an older, unrelated message.
std::string lastMessage(ScriptRunner& r, std::size_t before)
{
    const auto& messages = r.host().messages;
    return messages.size() > before ? ": " + messages.back() : std::string();
}

constexpr const char* kImportUsage = "import peo FILE NAME... | import obj FILE | import smd FILE | import model FILE";

// Drives the import window as a user would, without showing it: activate it, list FILE, tick
// records by name, then import. The arguments are a[0] the command, a[1] "peo", a[2] FILE and a[3]
// onward the names, so at least one name is required. Returns an empty string on success, else the
// reason.
std::string importPeo(ScriptRunner& r, const Args& a)
{
    if (a.size() < 4)
        return "usage: import peo FILE NAME...";
    Workspace& ws = r.workspace();
    // The message count is taken before any step, so each failure appends only a message that this
    // command caused.
    const std::size_t before = r.host().messages.size();
    ImportWindow window;
    activateImportWindow(window);
    if (!listImportFile(ws, window, a[2]))
        return "cannot list " + a[2] + lastMessage(r, before);
    // Every record of a given name is ticked; the tree's order decides the
    // order of the new objects.
    for (std::size_t k = 3; k < a.size(); ++k) {
        // A name that matches no record stops the command before anything is imported, so a
        // mistyped name leaves the ship unchanged. A name given twice just ticks the same records
        // again.
        bool found = false;
        for (std::size_t i = 0; i < window.source.records.size(); ++i) {
            if (window.source.records[i].name == a[k]) {
                tickImportRecord(window, static_cast<int>(i));
                found = true;
            }
        }
        if (!found)
            return "no object named '" + a[k] + "' in " + a[2];
    }
    if (!importSelectedObjects(ws, window))
        return "the import failed" + lastMessage(r, before);
    return {};
}

// Dispatches on the kind in a[1]. "peo" takes any number of names, while the other kinds take
// exactly FILE, so extra words get the usage line. An empty result means success.
std::string cmdImport(ScriptRunner& r, const Args& a)
{
    if (a.size() < 3)
        return std::string("usage: ") + kImportUsage;
    const std::string& kind = a[1];
    if (kind == "peo")
        return importPeo(r, a);
    if (a.size() != 3)
        return std::string("usage: ") + kImportUsage;
    Workspace& ws = r.workspace();
    const std::size_t before = r.host().messages.size();
    // importObjIntoWorkspace returns -1 on failure, so a file with no groups (result 0) still
    // counts as success.
    if (kind == "obj")
        return importObjIntoWorkspace(ws, a[2]) >= 0 ? std::string() : "the import failed" + lastMessage(r, before);
    // Unlike obj, a count of 0 here is reported as a failure.
    if (kind == "model")
        return importModelIntoWorkspace(ws, a[2]) > 0 ? std::string() : "the import failed" + lastMessage(r, before);
    if (kind == "smd") {
        // The existence check comes first, so a missing file gets a precise message rather than
        // being reported through the Cancelled result.
        if (!fileExists(a[2]))
            return "there is no file " + a[2];
        switch (importSmdFile(ws, a[2])) {
        case SmdImportResult::Imported:
        case SmdImportResult::Declined: // the user's choice: nothing changed, nothing failed
            return {};
        case SmdImportResult::Cancelled:
            return "there is no file " + a[2];
        case SmdImportResult::Failed:
            return "the import failed" + lastMessage(r, before);
        }
    }
    // An unknown kind falls through to the usage line.
    return std::string("usage: ") + kImportUsage;
}

constexpr const char* kTextureUsage = "texture rename OLD NEW | texture list";

// "list" writes one info line per row of the texture list: name, width, height and flags. "rename"
// finds the row whose name equals OLD exactly and passes that row index to renameTexture.
std::string cmdTexture(ScriptRunner& r, const Args& a)
{
    Workspace& ws = r.workspace();
    if (a.size() == 2 && a[1] == "list") {
        for (const TextureRow& row : ws.panels.textureList)
            r.host().info("texture: " + row.name + " " + row.width + " " + row.height + " " + row.flags);
        return {};
    }
    if (a.size() != 4 || a[1] != "rename")
        return std::string("usage: ") + kTextureUsage;
    int row = -1;
    // The loop stops at the first match, so when several rows share a name only the first one is
    // renamed.
    for (std::size_t i = 0; i < ws.panels.textureList.size() && row < 0; ++i)
        if (ws.panels.textureList[i].name == a[2])
            row = static_cast<int>(i);
    if (row < 0)
        return "no texture named '" + a[2] + "' in the list";
    const std::size_t before = r.host().messages.size();
    return renameTexture(ws, row, a[3]) ? std::string() : "the rename was refused" + lastMessage(r, before);
}

} // namespace

// Adds the two commands to the table, each with its help text and its handler.
void registerImportScriptCommands(ScriptRunner::CommandTable& table)
{
    table["import"] = {"import peo FILE NAME...: import the named objects of another geometry file | "
                       "import obj FILE: the groups of an OBJ file | import smd FILE: a sequence file as the "
                       "animations | import model FILE: the nodes of a 3D file (glTF, FBX, Collada, 3DS, STL, PLY) "
                       "with their materials and textures",
                       cmdImport};
    table["texture"] = {"texture rename OLD NEW: rename a texture and its file | texture list", cmdTexture};
}

} // namespace skelvar
