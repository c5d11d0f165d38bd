#pragma once
#include <array>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "tools/geometry_inspection.h"

namespace skelvar {

class Workspace;

inline constexpr const char* kRepairWindowCaption = "Repair PEO tool";
inline constexpr const char* kRepairFileFilter = "All Files (*.*)|*.*|Farstead PEO file (*.peo)|*.peo";

// The "Repair PEO tool" window: what it shows of the file inspected on disk.
struct RepairWindow {
    std::string statusText; // the inspected file's full path
    std::string txtNumberOfObjects, txtMats, txtVersion;
    std::string lblMatOffset = "Mat Offset:";
    std::string lblMatSize;   // the computed material count
    bool repairEnabled = false; // "Repair Materials"
    std::string label4;       // position of the first object record
    std::vector<std::string> lstObjects; // number + " @ " + 1-based position
    int selectedRow = -1;
    // "Vertex Offset:", "Polygon Offset:", "Vert Normal offset:", "Face
    // Normal offset:", "Face Normals:", "Vertex Normals:" of the chosen record.
    std::array<std::string, 6> txtObjInfo;
    std::string txtObjNameOffset; // "String Offset:"
    std::string label5;           // the chosen object's name
    // ListView1: index, then x, y, z twice.
    std::vector<std::array<std::string, 7>> listView1;
    bool loadEnabled = false; // "&Load into Skelvar"

    GeometryInspection inspection;
    Bytes data;
};

// "&Open": asks for the file through the host, then inspectRepairFile.
bool chooseRepairFile(Workspace& ws, RepairWindow& window);
// Inspects the file on disk and fills the window. A file too short for its
// header, or one that can't be read, shows one message and leaves the
// window as it was.
bool inspectRepairFile(Workspace& ws, RepairWindow& window, const std::string& path);
// A row of lstObjects: its offsets, counts, name and normal rows. A record
// whose normal lists lie outside the file shows what it can and says why.
void showRepairRecord(Workspace& ws, RepairWindow& window, int row);
// "Repair Materials": writes the computed count into the file's header,
// then inspects the file again.
bool repairMaterialsOfWindow(Workspace& ws, RepairWindow& window);
// "&Load into Skelvar": loads the inspected file as a geometry file opened
// alone (no level-of-detail list). False when nothing was shown or the load
// failed.
bool loadRepairFileIntoWorkspace(Workspace& ws, const RepairWindow& window);

} // namespace skelvar
