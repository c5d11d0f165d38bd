/*
 * Implements the texture list's actions on a Workspace: renaming an entry together with its
 * texture file, selecting a row, repairing damaged texture files, and writing header fields.
 * rowFile maps a row to its file path in the loaded geometry's folder, and rowOfFile maps a path
 * back to its row. Every header read goes through readTextureHeader, which stores the image in
 * ws.lastLif and shows its checksums and flags through showTextureFields. Failures are shown
 * through the host's messages or logged, and each change ends with a TexturesChanged notify.
 */
#include "app/texture_commands.h"

#include <filesystem>

#include "app/edit_history.h"
#include "app/failure_report.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/text.h"
#include "lif/lif_header_edit.h"
#include "lif/lif_reader.h"
#include "lif/lif_repair.h"
#include "lif/texture_files.h"

namespace skelvar {

std::string textureFileOf(const Workspace& ws, const std::string& textureName)
{
    // When textureFilePath has no path for the name, the result is the empty string rather than an
    // error.
    return textureFilePath(folderOf(ws.currentGeometryPath), textureName).value_or(std::string());
}

static bool doRenameTexture(Workspace& ws, int row, const std::string& newName)
{
    // The row must exist both in the panel list and in the model, because both entries are renamed
    // below.
    if (row < 0 || static_cast<std::size_t>(row) >= ws.panels.textureList.size() ||
        static_cast<std::size_t>(row) >= ws.model.textures.size())
        return false;
    const std::string oldName = ws.panels.textureList[static_cast<std::size_t>(row)].name;
    // Keeping the same name succeeds without a message, without touching a file and without a
    // notify.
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
    // Both paths are built only when a geometry file is loaded; otherwise they stay empty and no
    // file is touched.
    const std::string newPath = haveFolder ? textureFileOf(ws, newName) : std::string();
    const std::string oldPath = haveFolder ? textureFileOf(ws, oldName) : std::string();
    // The file moves only when no file of the new name exists and the old one does. If a file of
    // the new name already exists, the entry simply takes it over and nothing is moved.
    if (haveFolder && !fileExists(newPath) && !oldPath.empty() && fileExists(oldPath)) {
        std::error_code ec;
        std::filesystem::rename(oldPath, newPath, ec);
        if (ec) {
            host.showMessage("Cannot rename the texture file " + oldPath + " to " + newPath + ": " + ec.message() +
                             ". The name \"" + oldName + "\" was kept.");
            return false;
        }
    }

    // Every material row that names the old texture follows the rename, and it happens only after
    // the file move succeeded.
    for (std::string& text : ws.panels.materialList)
        if (text == oldName)
            text = newName;
    ws.panels.textureList[static_cast<std::size_t>(row)].name = newName;
    ws.model.textures[static_cast<std::size_t>(row)].name = newName;

    // The preview's picture follows the name. The old name keeps it too: an
    // undo gives the entry its old name back.
    if (auto it = ws.textureImages.find(oldName); it != ws.textureImages.end())
        ws.textureImages[newName] = it->second;

    // The header is read only when the new file really exists, so a rename without a file leaves
    // the fields as they were.
    if (haveFolder && fileExists(newPath))
        readTextureHeader(ws, newPath);
    return true;
}

bool renameTexture(Workspace& ws, int row, const std::string& newName)
{
    // The old name is read before the rename for the undo title; an out-of-range row gives an
    // empty name and doRenameTexture refuses it.
    const std::string oldName = row >= 0 && static_cast<std::size_t>(row) < ws.panels.textureList.size()
                                    ? ws.panels.textureList[static_cast<std::size_t>(row)].name
                                    : std::string();
    EditRecorder edit(ws, "Rename Texture " + oldName);
    edit.setNote("the texture file keeps its new name");
    const bool renamed = doRenameTexture(ws, row, newName);
    // Only a real change is notified and committed; a refused rename or an unchanged name leaves
    // the recorder uncommitted.
    if (renamed && newName != oldName) {
        ws.notify(Change::TexturesChanged, row);
        edit.commit();
    }
    return renamed;
}

LifReadResult readTextureHeader(Workspace& ws, const std::string& path)
{
    LifReadResult read;
    try {
        // The header goes into ws.lastLif, the image that showTextureFields then displays.
        read = readLifFile(path, false, ws.lastLif, &ws.log());
    } catch (const std::exception&) {
        // A read that throws is logged and returns the default result, and the fields are not
        // changed.
        ws.log().logLine(0, "Cannot read texture: " + describeFailure(std::current_exception()));
        return read;
    }
    showTextureFields(ws, ws.lastLif, read);
    return read;
}

void showTextureFields(Workspace& ws, const LifImage& image, const LifReadResult& read)
{
    // A missing file leaves the fields and the Fix button alone.
    if (!read.exists)
        return;
    LifOptionsPanel& fields = ws.panels.lifOptions;
    fields.txtImgCRC = std::to_string(image.imageCrc);
    fields.txtPalCRC = std::to_string(image.paletteCrc);
    fields.txtLifFlags = std::to_string(image.flags);
    // A damaged file enables the Fix control; nothing here disables it.
    if (read.damaged)
        ws.panels.controls.fixLifs = true;
}

namespace {

// The texture file of row `row`; empty when there is none.
std::string rowFile(const Workspace& ws, int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= ws.panels.textureList.size() || ws.currentGeometryPath.empty())
        return {};
    return textureFileOf(ws, ws.panels.textureList[static_cast<std::size_t>(row)].name);
}

// The row whose texture file is path; -1 for none.
int rowOfFile(const Workspace& ws, const std::string& path)
{
    // An empty path never matches, including the empty rowFile of a row whose name has no file, so
    // that case gives -1.
    for (std::size_t i = 0; i < ws.panels.textureList.size(); ++i)
        if (!path.empty() && rowFile(ws, static_cast<int>(i)) == path)
            return static_cast<int>(i);
    return -1;
}

// A row or a field refused: the message and no change.
bool refuse(Workspace& ws, const std::string& text)
{
    ws.host().showMessage(text);
    return false;
}

} // namespace

void selectTexture(Workspace& ws, int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= ws.panels.textureList.size())
        return;
    // The selection changes even when the row has no file; only the header read depends on the
    // file.
    ws.panels.selectedTexture = row;
    const std::string path = rowFile(ws, row);
    if (!path.empty() && fileExists(path))
        readTextureHeader(ws, path);
    ws.notify(Change::TexturesChanged, row);
}

bool repairTexture(Workspace& ws, const std::string& path)
{
    LifRepair repair;
    // runReportingFailure reports the failure and returns false when repairLifFile throws, so
    // nothing below runs.
    if (!runReportingFailure(ws, "Cannot repair", path, [&] { repair = repairLifFile(path, &ws.log()); }))
        return false;
    ws.host().showMessage(kFixLifDoneMessage);
    // Only the row whose file is this path gets the new flags; a path that belongs to no row
    // updates no flags.
    if (const int row = rowOfFile(ws, path); row >= 0)
        ws.panels.textureList[static_cast<std::size_t>(row)].flags = std::to_string(repair.flags);
    ws.panels.lifViewer.warning.clear();
    readTextureHeader(ws, path);
    ws.panels.controls.fixLifs = false;
    // The row is looked up again for the notify, so it gets -1 when the path belongs to no row.
    ws.notify(Change::TexturesChanged, rowOfFile(ws, path));
    return true;
}

bool fixSelectedLif(Workspace& ws)
{
    const std::string path = rowFile(ws, ws.panels.selectedTexture);
    if (path.empty())
        return refuse(ws, "Please select a texture in the list first.");
    if (!fileExists(path))
        return refuse(ws, "The texture file " + path + " does not exist.");
    if (!repairTexture(ws, path))
        return false;
    readTextureHeader(ws, path);
    return true;
}

int fixAllLifs(Workspace& ws)
{
    int repaired = 0;
    std::string failures;
    // Rows without a file or whose file is missing are skipped silently, and each file is first
    // checked by reading its header only.
    for (std::size_t i = 0; i < ws.panels.textureList.size(); ++i) {
        const std::string path = rowFile(ws, static_cast<int>(i));
        if (path.empty() || !fileExists(path))
            continue;
        LifImage header;
        bool damaged = false;
        try {
            // The header goes into a local image, so checking the files leaves ws.lastLif and the
            // shown fields unchanged.
            damaged = readLifFile(path, false, header, &ws.log()).damaged;
        } catch (const std::exception&) {
            failures += "\n" + describeFailure(std::current_exception());
            continue;
        }
        if (!damaged)
            continue;
        try {
            const LifRepair repair = repairLifFile(path, &ws.log());
            // Each repaired file shows its own done message, so three repairs show three messages.
            ws.host().showMessage(kFixLifDoneMessage);
            ws.panels.textureList[i].flags = std::to_string(repair.flags);
            ++repaired;
        } catch (const std::exception&) {
            failures += "\n" + describeFailure(std::current_exception());
        }
    }
    // The warning and the Fix control are reset only when at least one file was repaired.
    if (repaired > 0) {
        ws.panels.lifViewer.warning.clear();
        ws.panels.controls.fixLifs = false;
    }
    if (!failures.empty())
        ws.host().showMessage("These texture files could not be repaired:" + failures);
    // The notify has no row because any number of rows may have changed.
    ws.notify(Change::TexturesChanged);
    return repaired;
}

bool saveLifHeaderChanges(Workspace& ws)
{
    const std::string path = rowFile(ws, ws.panels.selectedTexture);
    if (path.empty())
        return refuse(ws, "Please select a texture in the list first.");
    if (!fileExists(path))
        return refuse(ws, "The texture file " + path + " does not exist.");
    const LifOptionsPanel& fields = ws.panels.lifOptions;
    // The fields are parsed inside the reported block, so a field that lifHeaderFieldValue rejects
    // is reported like a write failure and the file is not written.
    return runReportingFailure(ws, "Cannot write the header of", path, [&] {
        LifHeaderValues values;
        values.flags = lifHeaderFieldValue(fields.txtLifFlags, "Flags:");
        values.paletteCrc = lifHeaderFieldValue(fields.txtPalCRC, "Palette CRC:");
        values.imageCrc = lifHeaderFieldValue(fields.txtImgCRC, "ImageCRC:");
        writeLifHeaderValues(path, values);
    });
}

int applyPaletteCrcToAllLifs(Workspace& ws)
{
    LifBatchResult result;
    const std::string folder = folderOf(ws.currentGeometryPath);
    // The palette field is parsed inside the reported block; when parsing throws, nothing is
    // applied and 0 is returned.
    if (!runReportingFailure(ws, "Cannot apply the palette checksum in", folder, [&] {
            const std::int32_t crc = lifHeaderFieldValue(ws.panels.lifOptions.txtPalCRC, "Palette CRC:");
            result = applyPaletteCrcToAll(folder, ws.model.textures, crc);
        }))
        return 0;
    if (!result.failures.empty()) {
        std::string text = "These texture files could not be changed:";
        for (const LifFileFailure& f : result.failures)
            text += "\n" + f.path + ": " + f.reason;
        ws.host().showMessage(text);
    }
    // The count is only the files written; per-file failures were listed in one message above.
    return static_cast<int>(result.written.size());
}

} // namespace skelvar
