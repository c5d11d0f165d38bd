/*
 * Carries out the "Tools" tab and "Advanced Properties" commands: cloning an object, size presets,
 * scaling, mirroring object 0, copying rotation values and baking translation into vertices. Most
 * editing commands have two layers. A static do-form checks its input, changes ws.model (scaling
 * also changes animation tracks and extension chunks), logs, and mostly sends a Change notice. A
 * public form opens an EditRecorder beforehand and commits it only when the command went through.
 * Scaling and mirroring end in recomputeExtents, so size and extents match the moved vertices.
 */
#include "app/tools_commands.h"

#include <algorithm>
#include <cmath>

#include "anim/animation_model.h"
#include "app/matrix_commands.h"
#include "app/object_commands.h"
#include "app/edit_history.h"
#include "app/workspace.h"
#include "base/number_format.h"
#include "base/text.h"
#include "mex/mex_file.h"
#include "preview/preview_scene.h"

namespace skelvar {

namespace {

// Extents from the vertices as the reader grows them: a coordinate above 0
// raises the maximum, one at or below 0 lowers the minimum; then the size.
void recomputeExtents(PolygonObject& o)
{
    // Both extents start at 0, so an axis whose coordinates are all positive keeps minimum 0: x
    // values 2 and 4 give maxExtent.x 4, minExtent.x 0 and size.x 4, while z values 5, -2 and 3
    // give 5, -2 and size 7.
    o.maxExtent = Vector3{};
    o.minExtent = Vector3{};
    auto grow = [](float c, float& hi, float& lo) {
        if (c > 0) {
            if (c > hi)
                hi = c;
        } else if (c <= lo) {
            lo = c;
        }
    };
    for (const Vertex& v : o.vertices) {
        grow(v.x, o.maxExtent.x, o.minExtent.x);
        grow(v.y, o.maxExtent.y, o.minExtent.y);
        grow(v.z, o.maxExtent.z, o.minExtent.z);
    }
    o.size = Vector3{o.maxExtent.x - o.minExtent.x, o.maxExtent.y - o.minExtent.y, o.maxExtent.z - o.minExtent.z};
}

void raiseViewScale(Workspace& ws, const Vector3& size)
{
    ws.viewScale = static_cast<float>(grownViewScale(ws.viewScale, size));
}

// Rounds a percentage derived from a typed length with roundHalfEven(value, 3) and narrows it to
// float.
float percentFactor(double value) { return static_cast<float>(roundHalfEven(value, 3)); }

} // namespace

int cloneObject(Workspace& ws, int source, int newIndex, const std::string& name)
{
    if (!ws.objectExists(source))
        return -1;
    const int index = static_cast<int>(ws.model.objects.size());
    (void)newIndex; // always the object count: the new object is appended
    const PolygonObject& s = ws.model.objects[static_cast<std::size_t>(source)];
    PolygonObject copy;
    copy.name = name;
    // The copy names its source in sharedWith and takes its polygons, face normals, flags and
    // matrix. Each vertex's fourth field is set to 0, and the copy starts with animationIndex -1.
    copy.sharedWith = static_cast<std::int16_t>(source);
    copy.polygons = s.polygons;
    copy.vertices.reserve(s.vertices.size());
    for (const Vertex& v : s.vertices)
        copy.vertices.push_back(Vertex{v.x, v.y, v.z, 0});
    copy.faceNormals = s.faceNormals;
    copy.faceNormalCount = s.faceNormalCount;
    // The vertex normals are not copied; the count says so, so that nothing
    // reads normals the copy doesn't hold. They are rebuilt on every save.
    copy.vertexNormalCount = 0;
    copy.flags = s.flags;
    copy.localMatrix = s.localMatrix;
    copy.animationIndex = -1;
    ws.model.objects.push_back(std::move(copy));
    // The int16 objectCount is kept equal to the vector size, and the ObjectAdded notice is sent
    // only after the append.
    ws.model.objectCount = static_cast<std::int16_t>(ws.model.objects.size());
    ws.log().infoLine("Increasing total objects: " + std::to_string(ws.model.objectCount));
    ws.log().infoLine("Creating: " + std::to_string(index) + " " + name);
    ws.notify(Change::ObjectAdded, index);
    if (ws.prefs().CreateGunChunkOnClone && ws.hooks.createGunChunkOnClone)
        ws.hooks.createGunChunkOnClone(ws);
    return index;
}

double sizePresetTarget(int entry)
{
    static const double targets[] = {60, 120, 400, 780, 1400, 7000};
    // Entries 0 to 5 give lengths in scene units; "Custom" (6) and any other entry give 0.
    return entry >= 0 && entry < 6 ? targets[entry] : 0;
}

void chooseSizePreset(Workspace& ws, int entry)
{
    ToolsPage& tp = ws.panels.tools;
    tp.sizePreset = entry;
    tp.scaleAmountEnabled = false;
    if (entry == 6) {
        tp.scaleAmountEnabled = true;
        return;
    }
    const double target = sizePresetTarget(entry);
    // A ship of points has no size to measure a percentage against.
    if (target <= 0 || !(ws.viewScale > 0))
        return;
    // The amount is the percentage that takes the current scene size to the target: viewScale 400
    // with entry 1 (120) gives 120 / 400 × 100 = 30.
    tp.txtScaleAmount = roundedDecimalText(target / static_cast<double>(ws.viewScale) * 100.0);
}

static bool doScaleObjects(Workspace& ws)
{
    ToolsPage& tp = ws.panels.tools;
    double typed = 0;
    // The check runs after narrowing to float, so a value that parses but lies beyond float range,
    // such as 1e40, is refused like unreadable text.
    if (!parseNumberText(tp.txtScaleAmount, typed) || !std::isfinite(static_cast<float>(typed))) {
        ws.host().showMessage(kScaleAmountMessage);
        return false;
    }
    // objectScope 0 scales every object; any other scope scales only the selected one. Scaling all
    // meshes sets viewScale to 0, so the loop rebuilds it through grownViewScale from the scaled
    // sizes alone.
    const bool all = tp.objectScope == 0;
    const bool units = tp.scaleUnit == 1;
    int first = 0, last = static_cast<int>(ws.model.objects.size()) - 1;
    if (!all) {
        if (!ws.objectExists(ws.selectedObject)) {
            ws.host().showMessage(kSelectObjectFirstMessage);
            return false;
        }
        first = last = ws.selectedObject;
    } else if (tp.scalePeo) {
        ws.viewScale = 0;
    }
    ws.log().clearInfo();
    ws.panels.mainTab = kTabGeneral;
    UiHost& host = ws.host();
    host.setProgressRange(ProgressBar::Overall, last - first + 1);
    const std::string typedText = trimLeadingBlanks(tp.txtScaleAmount);
    const std::string unitText = units ? "units" : "%";

    for (int i = first; i <= last; ++i) {
        PolygonObject& o = ws.model.objects[static_cast<std::size_t>(i)];
        // Deleted objects are not part of the ship any more: their data is
        // never written and their meshes must stay out of the preview.
        if (o.isDeleted())
            continue;
        // f is a percentage. In units mode the typed value is a length along z: 50 typed for an
        // object 200 long gives 50 × 100 / 200 = 25, a factor of 0.25.
        float f = static_cast<float>(typed);
        if (units) {
            if (o.size.z == 0) {
                ws.log().infoLine("Object " + std::to_string(i) + ": " + o.name +
                                  " has no size along z and was not scaled");
                continue;
            }
            f = percentFactor(typed * 100.0 / static_cast<double>(o.size.z));
        }
        const double factor = static_cast<double>(f) / 100.0;
        if (tp.scalePeo) {
            ws.log().infoLine("Rescaling object " + std::to_string(i) + ": " + o.name + " to " + typedText + " " +
                              unitText);
            for (Vertex& v : o.vertices) {
                v.x = static_cast<float>(v.x * factor);
                v.y = static_cast<float>(v.y * factor);
                v.z = static_cast<float>(v.z * factor);
            }
            recomputeExtents(o);
            // Translations (elements 3, 7 and 11) are scaled only when every object is, so the
            // parts keep their places relative to each other.
            if (all)
                for (int k : {3, 7, 11})
                    o.localMatrix[k] = static_cast<float>(o.localMatrix[k] * factor);
            raiseViewScale(ws, o.size);
            ws.notify(Change::ObjectMesh, i);
            refreshObjectFrame(ws, i);
        }
        // Track positions take the percentage f, not the fraction, and are scaled even when
        // scalePeo is off.
        if (tp.scaleMad)
            scaleTrackPositions(ws.animations, ws.model, i, f);
        host.setProgress(ProgressBar::Overall, i - first + 1);
        host.processEvents();
    }

    // The extension chunks are scaled once for the whole ship. In units mode, object 0's z size
    // gives their percentage, and a zero size or no objects leaves them unscaled.
    if (tp.scaleMex) {
        bool scale = true;
        double g = typed;
        if (units) {
            const float z = ws.model.objects.empty() ? 0.0f : ws.model.objects.front().size.z;
            if (z == 0) {
                ws.log().infoLine("The base object has no size along z: the extensions were not scaled");
                scale = false;
            } else {
                g = percentFactor(typed * 100.0 / static_cast<double>(z));
            }
        }
        if (scale) {
            scaleMexChunks(ws.mex.chunks, g);
            ws.notify(Change::ChunksRescaled);
        }
    }
    ws.log().infoLine(kScalingCompleteMessage);
    host.setProgressRange(ProgressBar::Overall, 0);
    // The closing box appears only when some part was chosen for scaling; the log line is written
    // either way.
    if (tp.scalePeo || tp.scaleMex || tp.scaleMad)
        host.showMessage(kScalingCompleteMessage);
    return true;
}

static bool doRotateBaseObject(Workspace& ws)
{
    if (ws.model.objects.empty())
        return false;
    const ToolsPage& tp = ws.panels.tools;
    PolygonObject& o = ws.model.objects.front();
    ws.log().infoLine("Rotating object 0: " + o.name);
    // rotateAmount 1 negates one coordinate; any other amount swaps the two coordinates off the
    // axis. About X, (1, 2, 3) becomes (1, 2, -3) or (1, 3, 2). Axis values above 1 act as Z.
    const bool half = tp.rotateAmount == 1;
    for (Vertex& v : o.vertices) {
        const float x = v.x, y = v.y, z = v.z;
        switch (tp.rotateAxis) {
        case 0: // X
            if (half) v.z = -z; else { v.y = z; v.z = y; }
            break;
        case 1: // Y
            if (half) v.x = -x; else { v.x = z; v.z = x; }
            break;
        default: // Z
            if (half) v.y = -y; else { v.x = y; v.y = x; }
            break;
        }
    }
    // Every mapping is a mirror: swapping two corners keeps the winding, and
    // each corner keeps its texture coordinates.
    for (Polygon& p : o.polygons) {
        std::swap(p.vertex1, p.vertex2);
        std::swap(p.s1, p.s2);
        std::swap(p.t1, p.t2);
    }
    recomputeExtents(o);
    raiseViewScale(ws, o.size);
    ws.notify(Change::ObjectMesh, 0);
    return true;
}

bool showAdvancedProperties(Workspace& ws)
{
    if (!ws.objectExists(ws.selectedObject)) {
        ws.host().showMessage(kSelectObjectFirstMessage);
        return false;
    }
    ws.panels.lblObjectName = ws.model.objects[static_cast<std::size_t>(ws.selectedObject)].name;
    return true;
}

static void doCopyRotationValues(Workspace& ws)
{
    if (!ws.objectExists(ws.selectedObject))
        return;
    // When findObject gives no index for the chosen entry, object 0 is the source.
    int source = ws.model.findObject(ws.panels.advanced.chosenMatrixObject);
    if (source < 0)
        source = 0;
    const Matrix4 from = ws.model.objects[static_cast<std::size_t>(source)].localMatrix;
    Matrix4& to = ws.model.objects[static_cast<std::size_t>(ws.selectedObject)].localMatrix;
    // Elements 0-2, 4-6 and 8-10 are copied. Elements 3, 7 and 11, the translation as baking uses
    // it, stay the selected object's own.
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        to[k] = from[k];
    getMatrix(ws, ws.selectedObject);
    showRotationBoxes(ws, to);
    refreshObjectFrame(ws, ws.selectedObject);
}

static bool doBakeVertices(Workspace& ws)
{
    const int index = ws.selectedObject;
    if (!ws.objectExists(index)) {
        ws.host().showMessage(kSelectObjectFirstMessage);
        return false;
    }
    AdvancedPropertiesWindow& adv = ws.panels.advanced;
    adv.lblBakeStatus = "Baking at 200 degrees...";
    // Processing events here lets the status label show before the loop logs two lines per vertex.
    ws.host().processEvents();
    EventLog& log = ws.log();
    PolygonObject& o = ws.model.objects[static_cast<std::size_t>(index)];
    Matrix4& m = o.localMatrix;
    log.programLogLine("Baking....");
    log.programLogLine("Matrix Values: ");
    log.programLogLine("X: " + formatSingle(m[3]));
    log.programLogLine("Y: " + formatSingle(m[7]));
    log.programLogLine("Z: " + formatSingle(m[11]));
    auto line = [](std::size_t i, const Vertex& v) {
        return std::to_string(i) + ": " + formatSingle(v.x) + " " + formatSingle(v.y) + " " + formatSingle(v.z);
    };
    // Each vertex is logged before and after the translation is added (m[3] of 10 moves x 1 to
    // 11). The translation is zeroed afterwards so it is not applied twice.
    for (std::size_t i = 0; i < o.vertices.size(); ++i) {
        Vertex& v = o.vertices[i];
        log.programLogLine(line(i, v));
        v.x += m[3];
        v.y += m[7];
        v.z += m[11];
        log.programLogLine(line(i, v));
    }
    m[3] = m[7] = m[11] = 0;
    adv.lblBakeStatus = "Bake complete!";
    ws.notify(Change::ObjectMesh, index);
    refreshObjectFrame(ws, index);
    selectObject(ws, index);
    return true;
}

// ---- The undoable forms ----

bool scaleObjects(Workspace& ws)
{
    // The recorder opens before anything changes and covers every object's mesh; commit runs only
    // when scaling succeeded.
    EditRecorder edit(ws, "Scale", MeshScope::all());
    const bool scaled = doScaleObjects(ws);
    if (scaled)
        edit.commit();
    return scaled;
}

bool rotateBaseObject(Workspace& ws)
{
    EditRecorder edit(ws, "Rotate Base Object", MeshScope::of({0}));
    const bool rotated = doRotateBaseObject(ws);
    if (rotated)
        edit.commit();
    return rotated;
}

void copyRotationValues(Workspace& ws)
{
    EditRecorder edit(ws, "Copy Rotation");
    doCopyRotationValues(ws);
    if (ws.objectExists(ws.selectedObject))
        edit.commit();
}

bool bakeVertices(Workspace& ws)
{
    // The scope names the selected index even when no such object exists; doBakeVertices then
    // refuses, and no commit follows.
    EditRecorder edit(ws, "Bake Vertices", MeshScope::of({ws.selectedObject}));
    const bool baked = doBakeVertices(ws);
    if (baked)
        edit.commit();
    return baked;
}

} // namespace skelvar
