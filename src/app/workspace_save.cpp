#include "app/workspace.h"
#include "anim/mad_file.h"
#include "base/atomic_file.h"
#include "base/text.h"
#include "geometry/geometry_writer.h"
#include "shp/shp_writer.h"
#include "app/failure_report.h"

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
    return runReportingFailure(ws, "Cannot save", path, write);
}

} // namespace

// Writes the geometry; the written layout goes into the model once the file
// is on disk: at once, or, inside a save of several files, by the caller
// after they were all replaced (staged is then where it is kept).
static bool writeGeometry(Workspace& ws, const std::string& path, bool checkExisting,
                          GeometryLayout* staged = nullptr)
{
    return saveStep(ws, path, [&] {
        NormalsOptions normals;
        normals.creaseAngle = ws.prefs().CreaseAngle;
        normals.checkExisting = checkExisting;
        prepareGeometryForSave(ws.model, ws.saveRiftfall, normals, ws.log());
        GeometryLayout layout = writeGeometryFile(path, ws.model, ws.saveRiftfall, ws.log());
        if (staged)
            *staged = std::move(layout);
        else
            applyWrittenLayout(ws.model, layout);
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
        prepareAnimationsForSave(ws.animations);
        writeAnimationFile(path, ws.animations, ws.model, options, ws.log());
    });
}

static bool writeShp(Workspace& ws, const std::string& path)
{
    return saveStep(ws, path, [&] { writeShpFile(path, ws.guns); });
}

void Workspace::showSavePage() { panels.mainTab = kTabGeneral; }

bool Workspace::saveAll()
{
    if (!panels.controls.saveMenu)
        return false;
    showSavePage();
    calcHeirachy();
    const std::string base = targetBase();
    // The files are staged and replaced together: one that cannot be written
    // leaves every file of the ship as it was.
    SaveTransaction transaction;
    GeometryLayout layout;
    const bool ok = writeGeometry(*this, base + "peo", checkExistingNormals, &layout) &&
                    writeMex(*this, base + "mex") && writeMad(*this, base + "mad", invertXRotation) &&
                    writeShp(*this, base + "shp") && saveStep(*this, "", [&] { transaction.commit(); });
    log_.flush();
    if (ok) {
        applyWrittenLayout(model, layout);
        // Only a save of every document makes the workspace equal to its
        // files; a single file's save leaves the others unsaved.
        history_.markSaved();
        notifyHistory();
        host_.showMessage("Save done!");
    }
    return ok;
}

bool Workspace::savePeoOnly()
{
    if (!panels.controls.saveMenu)
        return false;
    showSavePage();
    calcHeirachy();
    const bool ok = writeGeometry(*this, currentGeometryPath, checkExistingNormals);
    log_.flush();
    if (ok)
        host_.showMessage("Save done!");
    return ok;
}

bool Workspace::saveMexOnly()
{
    if (!panels.controls.saveMenu)
        return false;
    showSavePage();
    const bool ok = writeMex(*this, mexPath());
    if (ok)
        host_.showMessage("Save done!");
    return ok;
}

bool Workspace::saveMadOnly()
{
    if (!panels.controls.saveMenu)
        return false;
    showSavePage();
    const bool ok = writeMad(*this, targetBase() + "mad", invertXRotation);
    if (ok)
        host_.showMessage("Save done!");
    return ok;
}

bool Workspace::saveShpOnly()
{
    if (!panels.controls.saveMenu || !panels.controls.shpOnly)
        return false;
    showSavePage();
    const bool ok = writeShp(*this, targetBase() + "shp");
    if (ok)
        host_.showMessage("Save done!");
    return ok;
}

} // namespace skelvar
