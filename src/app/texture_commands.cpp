#include "app/texture_commands.h"

#include <filesystem>

#include "app/edit_history.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/text.h"
#include "lif/lif_reader.h"
#include "lif/texture_files.h"

namespace skelvar {

std::string textureFileOf(const Workspace& ws, const std::string& textureName)
{
    return textureFilePath(folderOf(ws.currentGeometryPath), textureName).value_or(std::string());
}

static bool doRenameTexture(Workspace& ws, int row, const std::string& newName)
{
    if (row < 0 || static_cast<std::size_t>(row) >= ws.panels.textureList.size() ||
        static_cast<std::size_t>(row) >= ws.model.textures.size())
        return false;
    const std::string oldName = ws.panels.textureList[static_cast<std::size_t>(row)].name;
    if (newName == oldName)
        return true;
    UiHost& host = ws.host();
    if (newName.empty()) {
        host.showMessage("A texture needs a name; the name \"" + oldName + "\" was kept.");
        return false;
    }
    // The name becomes a file name beside the ship: it must stay a name.
    if (!isSafeFileComponent(newName)) {
        host.showMessage("The texture name \"" + newName +
                         "\" can't be used: a texture's file is its name + \".lif\" in the ship's folder, so the "
                         "name can't hold a path separator, \"..\", a drive letter or a control character. The "
                         "name \"" + oldName + "\" was kept.");
        return false;
    }

    // The file moves with one rename, so it is never found half copied; an
    // existing file of the new name is left as it is and the entry takes it.
    // Without a loaded file there is no ship folder: only the entry changes.
    const bool haveFolder = !ws.currentGeometryPath.empty();
    const std::string newPath = haveFolder ? textureFileOf(ws, newName) : std::string();
    const std::string oldPath = haveFolder ? textureFileOf(ws, oldName) : std::string();
    if (haveFolder && !fileExists(newPath) && !oldPath.empty() && fileExists(oldPath)) {
        std::error_code ec;
        std::filesystem::rename(oldPath, newPath, ec);
        if (ec) {
            host.showMessage("Cannot rename the texture file " + oldPath + " to " + newPath + ": " + ec.message() +
                             ". The name \"" + oldName + "\" was kept.");
            return false;
        }
    }

    for (std::string& text : ws.panels.materialList)
        if (text == oldName)
            text = newName;
    ws.panels.textureList[static_cast<std::size_t>(row)].name = newName;
    ws.model.textures[static_cast<std::size_t>(row)].name = newName;

    // The preview's picture follows the name. The old name keeps it too: an
    // undo gives the entry its old name back.
    if (auto it = ws.textureImages.find(oldName); it != ws.textureImages.end())
        ws.textureImages[newName] = it->second;

    if (haveFolder && fileExists(newPath)) {
        try {
            const LifReadResult read = readLifFile(newPath, false, ws.lastLif, &ws.log());
            if (read.damaged)
                ws.panels.controls.fixLifs = true;
        } catch (const std::exception&) {
            ws.log().logLine(0, "Cannot read texture: " + describeFailure(std::current_exception()));
        }
    }
    return true;
}

bool renameTexture(Workspace& ws, int row, const std::string& newName)
{
    const std::string oldName = row >= 0 && static_cast<std::size_t>(row) < ws.panels.textureList.size()
                                    ? ws.panels.textureList[static_cast<std::size_t>(row)].name
                                    : std::string();
    EditRecorder edit(ws, "Rename Texture " + oldName);
    edit.setNote("the texture file keeps its new name");
    const bool renamed = doRenameTexture(ws, row, newName);
    if (renamed && newName != oldName) {
        ws.notify(Change::TexturesChanged, row);
        edit.commit();
    }
    return renamed;
}

} // namespace skelvar
