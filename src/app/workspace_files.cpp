/*
 * Manages the backups of ship files, the level-of-detail file list and the files attached to the
 * open ship. A file's backup sits beside it as "Backup of <name>", and every copy to or from it is
 * written atomically. The level-of-detail list holds either full paths or names relative to
 * lodFolder; lodEntryPath turns each into the file that switching and applying the matrices read.
 * applyMatrixToAllFiles rebuilds the links from the hierarchy tree first, then patches each listed
 * geometry file in place. Failures go through reportFailure and stop the command.
 */
#include "app/workspace.h"
#include "app/failure_report.h"
#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/text.h"
#include "geometry/geometry_reader.h"
#include "geometry/matrix_math.h"
#include "shp/lod_file.h"
#include "shp/relative_name.h"
#include "app/failure_report.h"

namespace skelvar {

std::string Workspace::backupPathOf(const std::string& path)
{
    return folderOf(path) + "Backup of " + fileNameOf(path);
}

static void copyFileSafely(const std::string& from, const std::string& to)
{
    writeFileAtomically(to, readWholeFile(from));
}

// True when a backup already exists, or when the user agrees and the copy succeeds. False when the
// user declines or the copy fails; a failed copy has already been reported.
bool Workspace::checkBackup(const std::string& path)
{
    const std::string backup = backupPathOf(path);
    if (fileExists(backup))
        return true;
    const std::string question = "No backup of " + fileNameOf(path) + " exists!\nIt is HIGHLY recommend that you backup now.\n       Backup?";
    if (!host_.askYesNo(question))
        return false;
    try {
        copyFileSafely(path, backup);
    } catch (const std::exception&) {
        reportFailure(*this, "Cannot create the backup", backup, std::current_exception());
        return false;
    }
    return true;
}

// False with no report when there is no backup to copy back. In that case the file is left
// untouched.
bool Workspace::restoreBackup(const std::string& path)
{
    const std::string backup = backupPathOf(path);
    if (!fileExists(backup))
        return false;
    try {
        copyFileSafely(backup, path);
    } catch (const std::exception&) {
        reportFailure(*this, "Cannot restore the backup of", path, std::current_exception());
        return false;
    }
    return true;
}

// Only a successful copy swaps the two buttons: Revert becomes enabled and Create disabled. A
// failure leaves both buttons as they were.
void Workspace::createBackup()
{
    if (currentGeometryPath.empty())
        return;
    try {
        copyFileSafely(currentGeometryPath, backupPathOf(currentGeometryPath));
    } catch (const std::exception&) {
        reportFailure(*this, "Cannot create the backup", backupPathOf(currentGeometryPath), std::current_exception());
        return;
    }
    panels.controls.revertFromBackup = true;
    panels.controls.createBackup = false;
}

bool Workspace::revertFromBackup()
{
    if (currentGeometryPath.empty())
        return false;
    // The extension file's backup is copied back too. Each restore that finds no backup is
    // skipped, and the ship is read again either way.
    restoreBackup(currentGeometryPath);
    restoreBackup(mexPath());
    host_.requestRender();
    return runLoadPipeline();
}

void Workspace::addToFileList(const ChosenFile& chosen)
{
    if (chosen.path.empty())
        return;
    // Filter index 3 reads a level-of-detail file and lists each of its entries. Any other filter
    // lists the chosen path itself, which is a full path.
    if (chosen.filterIndex == 3) {
        try {
            const LodFile lod = readLodFile(chosen.path);
            const LodListUpdate update = lodListUpdate(lod, false, currentGeometryPath);
            // Names relative to another folder than lodFolder are listed with
            // their full path, so that switching and applying find them.
            const bool sameFolder = lod.folder == lodFolder;
            for (const std::string& entry : update.entries) {
                std::string listed = entry;
                // When the file lives in another folder, an entry is replaced by the full path of
                // the level with the same name. A name matching no level stays as it is.
                if (!sameFolder)
                    for (const LodLevel& level : lod.levels)
                        if (level.name == entry)
                            listed = level.path;
                lodList.push_back(listed);
            }
        } catch (const std::exception&) {
            reportFailure(*this, "Cannot read", chosen.path, std::current_exception());
            return;
        }
    } else {
        lodList.push_back(chosen.path);
    }
    panels.controls.multiFileMenu = true;
}

void Workspace::deleteLodItem(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= lodList.size())
        return;
    lodList.erase(lodList.begin() + index);
    // With the last entry gone, the multi-file menu is disabled.
    if (lodList.empty())
        panels.controls.multiFileMenu = false;
}

std::string Workspace::lodEntryPath(const std::string& entry) const
{
    // Entries added one by one are full paths and are used as they are.
    const bool full = !entry.empty() && (entry[0] == '/' || entry[0] == '\\' ||
                                          (entry.size() > 2 && entry[1] == ':' && (entry[2] == '\\' || entry[2] == '/')));
    if (full)
        return entry;
    // Names read from a level-of-detail file may use either separator.
    if (auto joined = joinNameToFolder(lodFolder, entry))
        return *joined;
    // When joining gives no result, the name is simply appended to lodFolder, so lodFolder is
    // expected to end with a separator.
    return lodFolder + entry;
}

bool Workspace::switchToLod(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= lodList.size())
        return false;
    const std::string previous = currentGeometryPath;
    currentGeometryPath = lodEntryPath(lodList[static_cast<std::size_t>(index)]);
    // The load pipeline leaves the documents untouched on failure; putting the path back keeps
    // them paired with the file they came from.
    if (!runLoadPipeline()) {
        currentGeometryPath = previous;
        return false;
    }
    return true;
}

// Writes the workspace's links and local matrices into the records of
// another geometry file whose names match, leaving everything else as it is.
static void applyMatrixToFile(Workspace& ws, const std::string& path)
{
    ws.log().logLine(1, "Applying matrix to: " + path);
    Bytes data = readWholeFile(path);
    ByteReader r(data, path);
    // The header's version sits at byte 8 and the object count at byte 40. The version picks the
    // record size and where the link fields begin within a record.
    r.seek(8);
    const std::int32_t version = r.i32("the version");
    r.seek(40);
    const std::int32_t count = r.i32("the number of objects");
    const std::int32_t recordSize = objectRecordSize(version == kVersionFSR);
    // All count records must fit in the file before any is patched.
    r.requireRecords(kGeometryHeaderSize, count, recordSize, "object records");
    const std::int32_t linkField = version == kVersionFSR ? 40 : 36;
    // Object numbers become file offsets of their records: 0 stays 0, and number 1 gives
    // kGeometryHeaderSize. Number 3 gives kGeometryHeaderSize plus twice the record size.
    auto linkOffset = [&](std::int32_t number) {
        return number == 0 ? 0 : kGeometryHeaderSize + (number - 1) * recordSize;
    };
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int64_t record = kGeometryHeaderSize + static_cast<std::int64_t>(k) * recordSize;
        r.seek(record);
        const std::string name = r.cStringAt(r.i32("a name offset"), "an object name");
        ws.log().logLine(2, "-> Checking object " + name);
        const int w = ws.model.findObject(name);
        // Objects of the other file with no same-named object here keep their links and matrix.
        if (w < 0)
            continue;
        const PolygonObject& o = ws.model.objects[static_cast<std::size_t>(w)];
        ByteWriter fields;
        fields.i32(linkOffset(o.mother));
        fields.i32(linkOffset(o.daughter));
        fields.i32(linkOffset(o.sister));
        ws.log().logLine(2, "  -> Applying matrix");
        // The file stores the matrix transposed relative to localMatrix. The mother, daughter and
        // sister links plus the 16 floats (76 bytes) overwrite the record from the link field on.
        const Matrix4 fileOrder = transposeMatrix(o.localMatrix);
        for (int e = 0; e < 16; ++e)
            fields.f32(fileOrder[e]);
        const auto& bytes = fields.data();
        std::copy(bytes.begin(), bytes.end(), data.begin() + record + linkField);
    }
    // The whole file is written back in one atomic step, only after every record has been patched.
    writeFileAtomically(path, data);
}

bool Workspace::applyMatrixToAllFiles()
{
    // The tree is the source of the links, so they are taken from it before any file is written.
    calcHeirachy();
    for (const std::string& entry : lodList) {
        const std::string path = lodEntryPath(entry);
        try {
            applyMatrixToFile(*this, path);
        } catch (const std::exception&) {
            reportFailure(*this, "Cannot apply the matrices to", path, std::current_exception());
            log_.flush();
            return false;
        }
    }
    log_.flush();
    host_.showMessage("Apply matrix/heirachy operation completed!");
    return true;
}

std::optional<std::string> Workspace::chooseFileToAttach(const std::string& filter, const std::string& startFolder)
{
    OpenFileRequest request;
    request.filter = filter;
    request.filterIndex = 1;
    request.startFolder = startFolder;
    const auto chosen = host_.chooseOpenFile(request);
    // Both a cancelled dialog and an empty path mean no file.
    if (!chosen || chosen->path.empty())
        return std::nullopt;
    return chosen->path;
}

bool Workspace::readAttachedFile(const std::string& path, const std::function<bool()>& read)
{
    // Reading nothing would leave the documents without their lists; a
    // missing file is reported instead and nothing changes.
    if (!fileExists(path)) {
        reportFileError("Cannot open", path, "the file does not exist");
        return false;
    }
    // The backup question comes before the read, while the file is still unchanged.
    checkBackupForLoad(path);
    try {
        if (!read()) {
            reportFileError("Cannot open", path, "the file does not exist");
            return false;
        }
    } catch (const std::exception&) {
        reportFailure(*this, "Cannot open", path, std::current_exception());
        return false;
    }
    return true;
}

} // namespace skelvar
