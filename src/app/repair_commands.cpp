/*
 * Backs the PEO repair window. A file is read whole and inspected, and the inspection is turned
 * into the window's text fields. Picking a row fills the record's details and normal rows from the
 * bytes kept at inspection. Repairing rewrites the material count on disk and inspects again, and
 * loading hands the shown path to the workspace. inspectRepairFile is the only function here that
 * refills the window, keeping data, inspection and statusText describing one and the same read.
 */
#include "app/repair_commands.h"

#include "app/workspace.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"

namespace skelvar {

bool chooseRepairFile(Workspace& ws, RepairWindow& window)
{
    OpenFileRequest request;
    request.filter = kRepairFileFilter;
    request.filterIndex = 2;
    const auto chosen = ws.host().chooseOpenFile(request);
    // A cancelled dialog or an empty path gives false and leaves the window as it was.
    if (!chosen || chosen->path.empty())
        return false;
    return inspectRepairFile(ws, window, chosen->path);
}

bool inspectRepairFile(Workspace& ws, RepairWindow& window, const std::string& path)
{
    // Everything is built in a fresh window and moved into window only at the end, so a failed
    // read or inspection leaves the shown window unchanged.
    RepairWindow shown;
    try {
        shown.data = readWholeFile(path);
        shown.inspection = inspectGeometryBytes(shown.data, path);
    } catch (const std::exception& e) {
        ws.reportFileError("Cannot inspect", path, e.what());
        return false;
    }
    const GeometryInspection& in = shown.inspection;
    shown.statusText = path;
    shown.txtVersion = std::to_string(in.version);
    shown.txtNumberOfObjects = std::to_string(in.objectCount);
    shown.txtMats = std::to_string(in.materialCount);
    shown.lblMatOffset = computedMaterialsLabel(in);
    // Left empty when the inspection computed no material count.
    shown.lblMatSize = in.computedMaterialCount ? std::to_string(*in.computedMaterialCount) : std::string();
    // A count that can't be written (negative, or more records than the file
    // holds) is shown but not offered.
    shown.repairEnabled = in.materialsNeedRepair && in.materialsRepairable;
    shown.label4 = std::to_string(in.firstRecordPosition);
    for (const InspectedObjectRecord& r : in.records)
        shown.lstObjects.push_back(std::to_string(r.number) + " @ " + std::to_string(r.position));
    shown.loadEnabled = true;
    window = std::move(shown);
    // What the window now shows: `in` went with the move.
    const GeometryInspection& shownInspection = window.inspection;
    // The truncation notice and the non-finite notice are each shown only after the window has
    // been filled.
    if (shownInspection.recordsTruncated)
        ws.host().showMessage(path + ": the header claims " + std::to_string(shownInspection.objectCount) +
                              " objects; the file holds only " + std::to_string(shownInspection.records.size()) + ".");
    if (const std::vector<std::string> lines = nonFiniteNumberLines(shownInspection); !lines.empty()) {
        std::string text = path + " holds numbers that are not finite (infinity or NaN). The ship loads, but "
                                  "its size and views leave them out:";
        for (const std::string& line : lines)
            text += "\n" + line;
        ws.host().showMessage(text);
    }
    return true;
}

void showRepairRecord(Workspace& ws, RepairWindow& window, int row)
{
    // Out-of-range rows, such as -1 when nothing is chosen, do nothing.
    if (row < 0 || static_cast<std::size_t>(row) >= window.inspection.records.size())
        return;
    const InspectedObjectRecord& r = window.inspection.records[static_cast<std::size_t>(row)];
    window.selectedRow = row;
    window.txtObjInfo = {std::to_string(r.vertexOffset),       std::to_string(r.polygonOffset),
                         std::to_string(r.vertexNormalOffset), std::to_string(r.normalOffset),
                         std::to_string(r.nFaceNormals),       std::to_string(r.nVertNormals)};
    window.txtObjNameOffset = std::to_string(r.nameOffset);
    window.label5 = r.nameReadable ? r.name : std::string();
    window.listView1.clear();
    try {
        // Normal rows come from window.data, the bytes read at inspection, not from the file as it
        // now is on disk. If this throws, the rows added before the failure stay in listView1.
        for (const NormalRow& n : objectNormalRows(window.data, window.statusText, row)) {
            std::array<std::string, 7> line{std::to_string(n.index), formatSingle(n.first.x), formatSingle(n.first.y),
                                            formatSingle(n.first.z)};
            // A row without a second vector leaves columns 4 to 6 empty.
            if (n.hasSecond) {
                line[4] = formatSingle(n.second.x);
                line[5] = formatSingle(n.second.y);
                line[6] = formatSingle(n.second.z);
            }
            window.listView1.push_back(line);
        }
    } catch (const std::exception& e) {
        ws.host().showMessage(e.what());
    }
}

bool repairMaterialsOfWindow(Workspace& ws, RepairWindow& window)
{
    // Only offered when inspection found the count both in need of repair and repairable.
    if (!window.repairEnabled)
        return false;
    const std::string path = window.statusText;
    try {
        repairMaterialCounts(path);
    } catch (const std::exception& e) {
        ws.reportFileError("Cannot repair", path, e.what());
        return false;
    }
    // Inspecting again brings the fields in line with the rewritten file. If that fails, the
    // window still shows the old inspection.
    return inspectRepairFile(ws, window, path);
}

bool loadRepairFileIntoWorkspace(Workspace& ws, const RepairWindow& window)
{
    if (!window.loadEnabled || window.statusText.empty())
        return false;
    // Clearing the level-of-detail folder and the key label makes the file open alone.
    ws.lodFolder.clear();
    ws.panels.lblKey.clear();
    // The file shown may be the one loaded: it is read again as it now is.
    if (window.statusText == ws.currentGeometryPath)
        return ws.reload();
    return ws.openChosen(ChosenFile{window.statusText, 1});
}

} // namespace skelvar
