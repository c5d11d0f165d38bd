#include "app/workspace.h"
#include "anim/mad_file.h"
#include "base/atomic_file.h"
#include "base/text.h"
#include "geometry/geometry_writer.h"
#include "shp/shp_writer.h"

namespace skelvar {

std::string Workspace::targetBase() const
{
    if (!lodFolder.empty())
        return lodFolder + baseOf(fileNameOf(currentGeometryPath));
    return baseOf(currentGeometryPath);
}

void Workspace::setSaveFormat(bool riftfall)
{
    saveRiftfall = riftfall;
    prefs_.DefaultFileFormat = riftfall ? kVersionFSR : kVersionFS;
    if (store_)
        savePreference(prefs_, *store_, "DefaultFileFormat");
}

namespace {

// Runs one save step; a refusal or a failed write shows its reason and stops
// the command.
template <typename Fn>
bool saveStep(Workspace& ws, const std::string& path, Fn&& write)
{
    try {
        write();
        return true;
    } catch (const SaveError& e) {
        ws.reportFileError("Cannot save", path, e.what());
    } catch (const FormatError& e) {
        ws.reportFileError("Cannot save", path, e.what());
    } catch (const std::exception& e) {
        ws.reportFileError("Cannot save", path, e.what());
    }
    return false;
}

} // namespace

static bool writeGeometry(Workspace& ws, const std::string& path, bool checkExisting)
{
    return saveStep(ws, path, [&] {
        NormalsOptions normals;
        normals.creaseAngle = ws.prefs().CreaseAngle;
        normals.checkExisting = checkExisting;
        writeGeometryFile(ws.model, path, ws.saveRiftfall, normals, ws.log());
    });
}

static bool writeMex(Workspace& ws, const std::string& path)
{
    return saveStep(ws, path, [&] { writeMexFile(path, ws.mex, ws.saveRiftfall, &ws.log()); });
}

static bool writeMad(Workspace& ws, const std::string& path, bool invertX)
{
    return saveStep(ws, path, [&] {
        MadWriteOptions options;
        options.invertXRotation = invertX;
        writeAnimationFile(path, ws.animations, ws.model, options, ws.log());
    });
}

static bool writeShp(Workspace& ws, const std::string& path)
{
    return saveStep(ws, path, [&] { writeShpFile(path, ws.guns); });
}

bool Workspace::saveAll()
{
    if (!controls.saveMenu)
        return false;
    calcHeirachy();
    const std::string base = targetBase();
    // The files are staged and replaced together: one that cannot be written
    // leaves every file of the ship as it was.
    SaveTransaction transaction;
    const bool ok = writeGeometry(*this, base + "peo", checkExistingNormals) && writeMex(*this, base + "mex") &&
                    writeMad(*this, base + "mad", invertXRotation) && writeShp(*this, base + "shp") &&
                    saveStep(*this, "", [&] { transaction.commit(); });
    log_.flush();
    if (ok)
        host_.showMessage("Save done!");
    return ok;
}

bool Workspace::savePeoOnly()
{
    if (!controls.saveMenu)
        return false;
    calcHeirachy();
    const bool ok = writeGeometry(*this, currentGeometryPath, checkExistingNormals);
    log_.flush();
    if (ok)
        host_.showMessage("Save done!");
    return ok;
}

bool Workspace::saveMexOnly()
{
    if (!controls.saveMenu)
        return false;
    const bool ok = writeMex(*this, mexPath());
    if (ok)
        host_.showMessage("Save done!");
    return ok;
}

bool Workspace::saveMadOnly()
{
    if (!controls.saveMenu)
        return false;
    const bool ok = writeMad(*this, targetBase() + "mad", invertXRotation);
    if (ok)
        host_.showMessage("Save done!");
    return ok;
}

bool Workspace::saveShpOnly()
{
    if (!controls.saveMenu || !controls.shpOnly)
        return false;
    const bool ok = writeShp(*this, targetBase() + "shp");
    if (ok)
        host_.showMessage("Save done!");
    return ok;
}

} // namespace skelvar
