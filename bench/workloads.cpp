// The workloads of the performance table, each timed beside its anchor in
// the same run: what a user would otherwise run (Assimp, tinyobjloader, a
// bare OpenGL program) or the floor the hardware sets (reading, writing or
// copying the same bytes). Every time is processor time, the minimum of
// several runs, ours and the anchor taking turns, so a busy machine slows
// both alike.
//
//   bench_workloads --dir DIR [--repeats N] [--window SKELVAR] [--cli SKELVAR_CLI]
//                   [--small SHIP] [--programs BUILD --sample SAMPLE_DIR] [--json FILE] [--only GROUP]
//
// DIR holds sample.peo from `skelvar-cli make-sample DIR --objects 100
// --polygons 9999`; the PLY and OBJ copies of it are written next to it, and
// the mod of 200 sample ships the folder check is timed on, in DIR/ships-200.
// With the programs given, the window (`skelvar`) and `skelvar-cli` are run
// on it as a user runs them: their processor time and peak memory come from
// the kernel's account of each finished process. SHIP is the two-object
// sample, the floor of `render`'s memory.
// BUILD holds skelvar-cli and skelvar-thumbnailer, SAMPLE_DIR the sample
// ship of `skelvar-cli make-sample`, for the thumbnail row.
// Prints one table and writes the same rows as JSON. scripts/bench runs it.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include "app/preferences.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "app/workspace_preview.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "batch/folder_check.h"
#include "batch/ship_files.h"
#include "geometry/geometry_reader.h"
#include "geometry/geometry_writer.h"
#include "geometry/normals.h"
#include "lif/lif_compose.h"
#include "lif/lif_texture_loader.h"
#include "preview/navigation.h"
#include "preview/pick_target.h"
#include "preview/preview_scene.h"
#include "tools/obj_reader.h"
#include "tools/sample_ship.h"
#include "bench_models.h"
#include "ship_preview.h"

#ifdef SKELVAR_WITH_QT
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>

#include "preview/draw_data.h"
#include "render/offscreen_renderer.h"
#include "frame_check.h"
#endif

namespace skelvar {
namespace {

// The processor time of the process (every thread, the kernel's work on its
// behalf included): on a machine shared with other work, the time spent
// waiting for a turn would otherwise count as ours.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double secondsOf(const std::function<void()>& fn)
{
    const double start = processSeconds();
    fn();
    return processSeconds() - start;
}

// Wall-clock time, for the work spread over threads (processor time adds
// the threads up and would hide what they gain).
double wallSecondsOf(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours and the anchor in turns; the minimum of each, by processor time
// unless another clock is given.
struct Pair {
    double ours = 1e300, anchor = 1e300;
};

using Clock = double (*)(const std::function<void()>&);

Pair timePair(int repeats, const std::function<void()>& ours, const std::function<void()>& anchor,
              Clock seconds = secondsOf)
{
    Pair p;
    for (int i = 0; i < repeats; ++i) {
        p.ours = std::min(p.ours, seconds(ours));
        p.anchor = std::min(p.anchor, seconds(anchor));
    }
    return p;
}

double timeOne(int repeats, const std::function<void()>& fn)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i)
        best = std::min(best, secondsOf(fn));
    return best;
}

// One row of the table. The ratio is how the target reads: "ours / anchor"
// for a cost against a floor, "anchor / ours" for how much faster we are.
struct Row {
    std::string workload, anchor;
    std::string oursText, anchorText;
    double ratio = 0;
    std::string target; // e.g. "<= 2.5", ">= 5", "< 1 ms"
    bool holds = false;
};

std::string ms(double seconds)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(seconds < 0.01 ? 3 : 1) << seconds * 1000 << " ms";
    return s.str();
}

std::string mb(double bytes)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << bytes / 1e6 << " MB";
    return s.str();
}

std::vector<Row> rows;

void addRatio(std::string workload, std::string anchor, std::string oursText, std::string anchorText, double ratio,
              bool atMost, double limit, const char* suffix = "")
{
    std::ostringstream t;
    t << (atMost ? "<= " : ">= ") << limit << suffix;
    rows.push_back({std::move(workload), std::move(anchor), std::move(oursText), std::move(anchorText), ratio,
                    t.str(), atMost ? ratio <= limit : ratio >= limit});
}

void addTimes(const std::string& workload, const std::string& anchor, Pair p, bool oursOverAnchor, bool atMost,
              double limit)
{
    addRatio(workload, anchor, ms(p.ours), ms(p.anchor), oursOverAnchor ? p.ours / p.anchor : p.anchor / p.ours,
             atMost, limit);
}

// Keeps the compiler from dropping writes nobody reads.
void benchmarkKeep(const void* p) { asm volatile("" : : "g"(p) : "memory"); }

// Every block comes from the heap and freed memory stays with the process,
// touched once here, so no run pays page faults (which on this machine cost
// more than the work measured).
void pretouchMemory()
{
    mallopt(M_MMAP_MAX, 0); // every block from the heap, which is never given back below:
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    constexpr std::size_t kWarm = std::size_t{800} << 20;
    const std::unique_ptr<char[]> warm(new char[kWarm]); // not zeroed: one write per page is enough
    // On 2 MB pages, asked for before the first touch (this machine gives
    // them only when asked): with 4 KB ones the page-table walks of a row
    // that streams through large arrays cost it a quarter of its time here.
    // Ours and the anchors run on the same heap.
    const auto page = reinterpret_cast<std::uintptr_t>(warm.get() + 4095) & ~std::uintptr_t{4095};
    madvise(reinterpret_cast<void*>(page), kWarm - 4096, MADV_HUGEPAGE);
    for (std::size_t i = 0; i < kWarm; i += 4096)
        warm[i] = 1;
    benchmarkKeep(warm.get());
}

// The files written so far go to the disk now. The kernel writes dirty pages
// back half a minute after they were written, on a core of its own, which
// would otherwise fall in the middle of a later row (the pipeline rows'
// level-3 log alone is 185 MB) and take that core from it.
void flushWrittenFiles() { ::sync(); }

void writeUnsynced(const std::string& path, const Bytes& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Every triangle of the ship in its object's own coordinates, as one binary
// PLY mesh (the form Assimp reads fastest).
void writePly(const ShipModel& model, const std::string& path)
{
    std::size_t vertices = 0, faces = 0;
    for (const PolygonObject& o : model.objects) {
        vertices += o.vertices.size();
        faces += o.polygons.size();
    }
    std::string out = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(vertices) +
                      "\nproperty float x\nproperty float y\nproperty float z\nelement face " + std::to_string(faces) +
                      "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const PolygonObject& o : model.objects)
        for (const Vertex& v : o.vertices)
            out.append(reinterpret_cast<const char*>(&v.x), 12);
    std::int32_t base = 0;
    for (const PolygonObject& o : model.objects) {
        for (const Polygon& p : o.polygons) {
            out.push_back(3);
            const std::int32_t idx[3] = {base + p.vertex0, base + p.vertex1, base + p.vertex2};
            out.append(reinterpret_cast<const char*>(idx), 12);
        }
        base += static_cast<std::int32_t>(o.vertices.size());
    }
    std::ofstream(path, std::ios::binary) << out;
}

// The same ship as an OBJ file: a group per object, a texture coordinate
// per vertex (the one its first corner has).
void writeObj(const ShipModel& model, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    std::int64_t base = 0;
    for (const PolygonObject& o : model.objects) {
        std::vector<std::pair<float, float>> uv(o.vertices.size(), {0.0f, 0.0f});
        for (auto it = o.polygons.rbegin(); it != o.polygons.rend(); ++it) {
            uv[static_cast<std::size_t>(it->vertex0)] = {it->s0, it->t0};
            uv[static_cast<std::size_t>(it->vertex1)] = {it->s1, it->t1};
            uv[static_cast<std::size_t>(it->vertex2)] = {it->s2, it->t2};
        }
        std::fprintf(f, "g %s\n", o.name.c_str());
        for (const Vertex& v : o.vertices)
            std::fprintf(f, "v %.6g %.6g %.6g\n", v.x, v.y, v.z);
        for (const auto& [s, t] : uv)
            std::fprintf(f, "vt %.5g %.5g\n", s, t);
        for (const Polygon& p : o.polygons) {
            const long long a = base + p.vertex0 + 1, b = base + p.vertex1 + 1, c = base + p.vertex2 + 1;
            std::fprintf(f, "f %lld/%lld %lld/%lld %lld/%lld\n", a, a, b, b, c, c);
        }
        base += static_cast<std::int64_t>(o.vertices.size());
    }
    std::fclose(f);
}

std::string plyOfGrid(const ShipModel& grid)
{
    const PolygonObject& o = grid.objects[0];
    std::string out = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(o.vertices.size()) +
                      "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                      std::to_string(o.polygons.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const Vertex& v : o.vertices)
        out.append(reinterpret_cast<const char*>(&v.x), 12);
    for (const Polygon& p : o.polygons) {
        out.push_back(3);
        const std::int32_t idx[3] = {p.vertex0, p.vertex1, p.vertex2};
        out.append(reinterpret_cast<const char*>(idx), 12);
    }
    return out;
}

std::size_t triangleCount(const ShipModel& model)
{
    std::size_t n = 0;
    for (const PolygonObject& o : model.objects)
        n += o.polygons.size();
    return n;
}

// The preview of a loaded ship, built as the workspace builds it.
struct ShipPreview {
    PreviewScene preview;
    MouseDragState drag;
    EventLog log;

    ShipPreview(int width, int height)
    {
        log.setLogLevel(0);
        initScene(preview, 1);
        preview.scene.viewport().setSize(width, height);
    }

    void build(const ShipModel& model, const std::vector<TextureHandle>& textures = {})
    {
        bench::buildShipPreview(preview, drag, model, log, textures);
    }
};

// The drag that turns the view in the turning rows, the window's as the bare
// program's: a press at a quarter of the width, then a move of 3 pixels to
// the right for each frame.
constexpr int kTurnFrames = 30;
constexpr float kTurnStep = 3;

struct Options {
    std::string dir;
    int repeats = 5;
    std::string windowProgram, cliProgram; // `skelvar` and `skelvar-cli`, for the rows that run them
    std::string smallShip;                 // the two-object sample
    std::string programs, sample;          // for the thumbnail row
    std::string json;
    // One group of rows (read, normals, obj, compose, scene, frame, programs,
    // thumbnail, pipeline, batch, gltf), for profiling; or turn, the turning
    // row of the window alone.
    std::string only;
    // The rows whose run takes less than about a tenth of a second (the
    // geometry read and write, the normals, the texture, the scene build,
    // one frame, the folder check) take four times the repeats: a moment when another
    // process holds a core then spoils fewer of them, and their least is as
    // sure as that of the longer rows, for a second or two more in all.
    int shortRepeats() const { return repeats * 4; }
};

void geometryRows(const Options& opt, const std::string& peo, ShipModel& model)
{
    EventLog quiet;
    quiet.setLogLevel(0);
    const GeometryReadOptions readOptions;
    const Pair read = timePair(
        opt.shortRepeats(), [&] { model = readGeometryFile(peo, kVersionFS, readOptions, quiet); },
        [&] { Bytes b = readWholeFile(peo); });
    addTimes("read the geometry file into the model", "reading the same bytes (the floor)", read, true, true, 2.5);

    const std::string ply = opt.dir + "/sample.ply";
    writePly(model, ply);
    const Pair assimp = timePair(
        opt.repeats, [&] { ShipModel m = readGeometryFile(peo, kVersionFS, readOptions, quiet); },
        [&] {
            Assimp::Importer importer;
            const aiScene* scene = importer.ReadFile(ply, 0);
            if (!scene || scene->mNumMeshes == 0)
                throw std::runtime_error("Assimp could not read " + ply);
        });
    addRatio("the same read (times faster)", "Assimp importing the same triangles from binary PLY", ms(assimp.ours),
             ms(assimp.anchor), assimp.anchor / assimp.ours, false, 5);

    const std::string out = opt.dir + "/written.peo";
    Bytes encoded = encodeGeometryFile(model, false, quiet).bytes;
    flushWrittenFiles();
    const Pair write = timePair(
        opt.shortRepeats(),
        [&] {
            EncodedGeometry e = encodeGeometryFile(model, false, quiet);
            writeUnsynced(out, e.bytes);
        },
        [&] { writeUnsynced(out, encoded); });
    addTimes("write the model (convert), CPU side", "writing the same bytes, unsynced", write, true, true, 2);
    std::remove(out.c_str());
}

void normalsRow(const Options& opt)
{
    ShipModel grid = bench::gridModel(199712); // 100 489 vertices
    EventLog quiet;
    quiet.setLogLevel(0);
    const std::string ply = plyOfGrid(grid);
    double assimpBest = 1e300, oursBest = 1e300;
    for (int i = 0; i < opt.shortRepeats(); ++i) {
        oursBest = std::min(oursBest, secondsOf([&] { computeVertexNormals(grid, true, NormalsOptions{90, false}, quiet); }));
        Assimp::Importer importer;
        if (!importer.ReadFileFromMemory(ply.data(), ply.size(), 0, "ply"))
            throw std::runtime_error("Assimp could not read the grid");
        assimpBest = std::min(assimpBest, secondsOf([&] { importer.ApplyPostProcessing(aiProcess_GenSmoothNormals); }));
    }
    addRatio("vertex normals, 100 489 vertices (times faster)", "Assimp's smooth-normals step on the same mesh",
             ms(oursBest), ms(assimpBest), assimpBest / oursBest, false, 20);
}

void objRow(const Options& opt, const ShipModel& model)
{
    const std::string obj = opt.dir + "/sample.obj";
    writeObj(model, obj);
    std::size_t ours = 0, theirs = 0;
    const Pair p = timePair(
        opt.repeats,
        [&] {
            const ObjImport imported = readObjFile(obj, 0);
            ours = 0;
            for (const PolygonObject& o : imported.objects)
                ours += o.polygons.size();
        },
        [&] {
            tinyobj::ObjReader reader;
            tinyobj::ObjReaderConfig config;
            config.triangulate = true;
            if (!reader.ParseFromFile(obj, config))
                throw std::runtime_error("tinyobjloader could not read " + obj);
            theirs = 0;
            for (const auto& shape : reader.GetShapes())
                theirs += shape.mesh.num_face_vertices.size();
        });
    if (ours != theirs || ours != triangleCount(model))
        throw std::runtime_error("the OBJ readers disagree on the triangles: " + std::to_string(ours) + " and " +
                                 std::to_string(theirs));
    std::ifstream size(obj, std::ios::binary | std::ios::ate);
    addRatio("OBJ import of the same triangles, " + mb(static_cast<double>(size.tellg())) + " (times faster)",
             "tinyobjloader, triangulating", ms(p.ours), ms(p.anchor), p.anchor / p.ours, false, 2);
    if (opt.only.empty())
        std::remove(obj.c_str());
}

void composeRow(const Options& opt)
{
    const LifImage image = bench::composeTexture(false);
    LifComposeOptions options;
    RgbaImage out;
    const std::vector<std::uint8_t> source(4u << 20, 7);
    std::vector<std::uint8_t> copy(4u << 20);
    Pair worst{0, 0};
    for (int mode : {1, 7}) {
        const Pair p = timePair(
            opt.shortRepeats(), [&] { composeLifLayers(image, mode, options, out); },
            [&] { std::memcpy(copy.data(), source.data(), source.size()); });
        if (p.ours / p.anchor > worst.ours / std::max(worst.anchor, 1e-12))
            worst = p;
    }
    addTimes("compose a 1024 x 1024 texture (worst of modes 1 and 7)", "memcpy of 4 MB", worst, true, true, 2);
}

void sceneRows(const Options& opt, const ShipModel& model)
{
    ShipPreview ship(800, 600);
    std::vector<FaceCorner> gathered;
    const Pair build = timePair(
        opt.shortRepeats(), [&] { ship.build(model); },
        [&] {
            std::vector<FaceCorner> corners;
            corners.reserve(3 * triangleCount(model));
            for (const PolygonObject& o : model.objects)
                for (const Polygon& p : o.polygons) {
                    const Vertex& a = o.vertices[static_cast<std::size_t>(p.vertex0)];
                    const Vertex& b = o.vertices[static_cast<std::size_t>(p.vertex1)];
                    const Vertex& c = o.vertices[static_cast<std::size_t>(p.vertex2)];
                    corners.push_back({a.x, a.y, a.z, p.s0, p.t0});
                    corners.push_back({b.x, b.y, b.z, p.s1, p.t1});
                    corners.push_back({c.x, c.y, c.z, p.s2, p.t2});
                }
            gathered = std::move(corners);
        });
    addTimes("build the preview scene of the ship", "one gather of its corners into a new array", build, true, true, 2);

    double first = 1e300;
    for (int i = 0; i < opt.repeats; ++i) {
        ship.build(model);
        first = std::min(first, secondsOf([&] {
                             if (!objectUnderPoint(ship.preview, 400, 300))
                                 throw std::runtime_error("the first pick found nothing at the centre of the view");
                         }));
    }
    rows.push_back({"the first pick after a load", "-", ms(first), "-", first * 1000, "< 1 ms", first < 0.001});
    const double later = timeOne(opt.repeats * 20, [&] { objectUnderPoint(ship.preview, 400, 300); });
    rows.push_back({"later picks", "-", ms(later), "-", later * 1000, "< 1 ms", later < 0.001});
}

void pipelineRows(const Options& opt, const std::string& peo)
{
    auto load = [&](int level) {
        ScriptedUiHost host;
        host.defaultAnswer = false;
        Preferences prefs;
        prefs.AlwaysShowBackup = false;
        EventLog log;
        log.setLogLevel(level);
        Workspace ws(host, prefs, log);
        PreviewScene preview;
        initScene(preview, 1);
        preview.scene.viewport().setSize(800, 600);
        MouseDragState drag;
        ws.setScene(std::make_unique<PreviewWorkspaceScene>(preview, drag));
        ws.currentGeometryPath = peo;
        return secondsOf([&] {
            if (!ws.runLoadPipeline())
                throw std::runtime_error("the load pipeline refused " + peo);
        });
    };
    double floor = 1e300, level1 = 1e300, level3 = 1e300;
    for (int i = 0; i < opt.repeats; ++i) {
        floor = std::min(floor, secondsOf([&] { Bytes b = readWholeFile(peo); }));
        level1 = std::min(level1, load(1));
    }
    for (int i = 0; i < std::max(2, opt.repeats / 2); ++i)
        level3 = std::min(level3, load(3));
    addRatio("the whole load pipeline (log level 1, scene included)", "the read floor", ms(level1), ms(floor),
             level1 / floor, true, 5);
    // A diagnostic: what it costs is the text it writes (bench/NOTES.md).
    rows.push_back({"the same at log level 3 (a diagnostic: measured, no target)", "the pipeline at level 1", ms(level3),
                    ms(level1), level3 / level1, "-", true});
}

#ifdef SKELVAR_WITH_QT

// The bare program's shaders, with and without a texture as the renderer's
// (src/render/scene_renderer.cpp): the textured one passes the texture
// coordinates on and tints the sampled picture by half the colour, the
// other passes nothing it does not use.
const char* kBareVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec3 aNormal;
uniform mat4 uModelView;
uniform mat4 uProjection;
out vec3 vViewPosition;
flat out vec3 vNormal;
#if TEXTURED
out vec2 vUv;
#endif
void main()
{
    vec4 p = uModelView * vec4(aPosition, 1.0);
    vViewPosition = p.xyz;
    vNormal = mat3(uModelView) * aNormal;
#if TEXTURED
    vUv = aUv;
#endif
    gl_Position = uProjection * p;
}
)";

const char* kBareFragmentShader = R"(
in vec3 vViewPosition;
flat in vec3 vNormal;
#if TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
uniform vec3 uLightPosition;
out vec4 fragColour;
void main()
{
    vec3 base = vec3(0.8);
#if TEXTURED
    base = texture(uTexture, vUv).rgb * (0.5 + 0.5 * base);
#endif
    vec3 n = normalize(vNormal);
    vec3 l = normalize(uLightPosition - vViewPosition);
    float d = max(dot(n, l), 0.0);
    fragColour = vec4(clamp(base * (0.25 + d), 0.0, 1.0), 1.0);
}
)";

// The same vertex and index buffers, and the same texture pictures, drawn by
// a program that does nothing else: per mesh, one draw call for each run of
// triangles that share a texture (one call for a mesh without any), no state
// kept between frames. A scene without textures draws as one plain call per
// mesh.
class BareDrawer {
public:
    explicit BareDrawer(const Scene& scene)
    {
        gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(QOpenGLContext::currentContext());
        gl_->initializeOpenGLFunctions();
        for (int textured = 0; textured < 2; ++textured) {
            const QByteArray head = QByteArray("#version 330 core\n#define TEXTURED ") + (textured ? "1\n" : "0\n");
            QOpenGLShaderProgram& program = programs_[textured];
            program.addShaderFromSourceCode(QOpenGLShader::Vertex, head + kBareVertexShader);
            program.addShaderFromSourceCode(QOpenGLShader::Fragment, head + kBareFragmentShader);
            if (!program.link())
                throw std::runtime_error("the bare program's shaders did not build");
        }
        list_ = collectDrawList(scene);
        for (const DrawItem& item : list_.items) {
            // Packed as the renderer sends them.
            const PackedMeshBuffers data = packMeshBuffers(buildMeshFillData(*item.mesh));
            const auto stride = static_cast<GLsizei>(data.vertexStride());
            Buffers b;
            gl_->glGenVertexArrays(1, &b.vao);
            gl_->glGenBuffers(2, b.buffers);
            gl_->glBindVertexArray(b.vao);
            gl_->glBindBuffer(GL_ARRAY_BUFFER, b.buffers[0]);
            gl_->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(std::uint32_t)),
                              data.vertices.data(), GL_STATIC_DRAW);
            gl_->glEnableVertexAttribArray(0);
            gl_->glEnableVertexAttribArray(2);
            gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
            if (data.textured) {
                gl_->glEnableVertexAttribArray(1);
                gl_->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                                           reinterpret_cast<void*>(data.uvOffset()));
            }
            gl_->glVertexAttribPointer(2, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride,
                                        reinterpret_cast<void*>(data.normalOffset()));
            gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.buffers[1]);
            gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indexCount() * data.indexSize()),
                              data.indexData(), GL_STATIC_DRAW);
            gl_->glBindVertexArray(0);
            b.type = data.shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
            b.indexSize = data.indexSize();
            // The groups (by texture and material) in their order, neighbours
            // with the same texture drawn as one.
            for (const DrawGroup& d : data.groups) {
                const TextureHandle texture = d.textureSlot ? item.mesh->textureSlots()[d.textureSlot - 1] : nullptr;
                const GLuint id = texture ? textureId(*texture) : 0;
                if (!b.runs.empty() && b.runs.back().texture == id &&
                    b.runs.back().first + b.runs.back().count == d.firstIndex)
                    b.runs.back().count += d.indexCount;
                else
                    b.runs.push_back({id, d.firstIndex, d.indexCount});
            }
            buffers_.push_back(std::move(b));
        }
        viewport_ = &scene.viewport();
    }

    void draw(int width, int height)
    {
        gl_->glViewport(0, 0, width, height);
        gl_->glClearColor(0, 0, 0, 1);
        gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl_->glEnable(GL_DEPTH_TEST);
        gl_->glEnable(GL_CULL_FACE);
        gl_->glFrontFace(GL_CW);
        const RigidTransform view = viewport_->camera()->worldTransform().inverse();
        const auto projection = viewport_->projectionMatrix();
        const Vec3d light = view.apply(list_.lightPosition);
        for (int textured = 0; textured < 2; ++textured) {
            QOpenGLShaderProgram& program = programs_[textured];
            program.bind();
            gl_->glUniformMatrix4fv(program.uniformLocation("uProjection"), 1, GL_FALSE, projection.data());
            program.setUniformValue("uLightPosition", static_cast<float>(light.x), static_cast<float>(light.y),
                                    static_cast<float>(light.z));
            if (textured)
                program.setUniformValue("uTexture", 0);
        }
        int bound = -1;
        for (std::size_t i = 0; i < buffers_.size(); ++i) {
            const auto modelView = columnMajorMatrix(view * list_.items[i].world);
            gl_->glBindVertexArray(buffers_[i].vao);
            for (const Run& run : buffers_[i].runs) {
                const int textured = run.texture ? 1 : 0;
                QOpenGLShaderProgram& program = programs_[textured];
                if (bound != textured) {
                    program.bind();
                    bound = textured;
                }
                gl_->glUniformMatrix4fv(program.uniformLocation("uModelView"), 1, GL_FALSE, modelView.data());
                if (run.texture) {
                    gl_->glActiveTexture(GL_TEXTURE0);
                    gl_->glBindTexture(GL_TEXTURE_2D, run.texture);
                }
                gl_->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), buffers_[i].type,
                                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(run.first) *
                                                            buffers_[i].indexSize));
            }
        }
        gl_->glBindVertexArray(0);
        gl_->glUseProgram(0);
        gl_->glFinish();
    }

private:
    // Each picture goes up once, as the renderer sends it: RGBA8, its
    // mipmaps made by the driver, trilinear filtering, repeated.
    GLuint textureId(const Texture& texture)
    {
        GLuint& id = textures_[&texture];
        if (id != 0)
            return id;
        gl_->glGenTextures(1, &id);
        gl_->glBindTexture(GL_TEXTURE_2D, id);
        gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA,
                          GL_UNSIGNED_BYTE, texture.rgba().data());
        gl_->glGenerateMipmap(GL_TEXTURE_2D);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl_->glBindTexture(GL_TEXTURE_2D, 0);
        return id;
    }

    struct Run {
        GLuint texture = 0; // 0: drawn without one
        std::uint32_t first = 0, count = 0;
    };
    struct Buffers {
        GLuint vao = 0;
        GLuint buffers[2] = {0, 0};
        GLenum type = GL_UNSIGNED_INT;
        std::size_t indexSize = 4;
        std::vector<Run> runs;
    };
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    QOpenGLShaderProgram programs_[2]; // without, with a texture
    DrawList list_;
    std::vector<Buffers> buffers_;
    std::map<const Texture*, GLuint> textures_;
    const Viewport* viewport_ = nullptr;
};

void makeGuiApplication()
{
    chooseGlPlatform();
    static int argc = 1;
    static char name[] = "bench_workloads";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

void frameRow(const Options& opt, const ShipModel& model)
{
    makeGuiApplication();
    QString why;
    auto renderer = OffscreenRenderer::create(1024, 768, &why);
    if (!renderer) {
        rows.push_back({"one frame of the ship, software OpenGL, 1024 x 768", "a bare OpenGL program", "-", "-", 0,
                        ">= 0.95", false});
        std::cerr << "no OpenGL context (" << why.toStdString() << "); run under xvfb-run -a\n";
        return;
    }
    ShipPreview ship(1024, 768);
    ship.build(model);
    const double share = bench::coveredShare(renderer->render(ship.preview.scene));
    if (share < bench::kMinCoveredShare)
        throw std::runtime_error("the frame of the ship is empty; the view misses it");
    BareDrawer bare(ship.preview.scene);
    const Pair p = timePair(
        opt.shortRepeats(), [&] { renderer->draw(ship.preview.scene); }, [&] { bare.draw(1024, 768); });
    addRatio("one frame of the ship, software OpenGL, 1024 x 768 (frame rate)",
             "a bare OpenGL program drawing the same buffers", ms(p.ours), ms(p.anchor), p.anchor / p.ours, false,
             0.95);
}

// The ship as the window loads it: its model with the texture entries
// filled in, and the pictures the load composes from their .lif files (the
// default preferences' team colours), texture entry k at k.
struct TexturedShip {
    ShipModel model;
    std::vector<TextureHandle> textures;
};

TexturedShip readTexturedShip(const std::string& peo)
{
    const Preferences prefs;
    LifComposeOptions colours;
    colours.baseTeamColour = prefs.PlayerBaseColor;
    colours.stripeTeamColour = prefs.PlayerStripeColor;
    EventLog quiet;
    quiet.setLogLevel(0);
    LifTextureLoader loader(prefs.DrawTeamColours, colours, &quiet);
    GeometryReadOptions options;
    options.objectSharing = prefs.ObjectSharing;
    options.textureLoader = &loader;
    TexturedShip ship;
    ship.model = readGeometryFile(peo, kVersionFS, options, quiet);
    std::size_t pictures = 0;
    for (const TextureEntry& t : ship.model.textures) {
        const RgbaImage* image = loader.image(t.name);
        ship.textures.push_back(image ? Texture::fromRgba(image->width, image->height, image->rgba) : nullptr);
        pictures += image ? 1 : 0;
    }
    if (pictures == 0)
        throw std::runtime_error("no texture of " + peo + " could be read; the turning row compares textured frames");
    return ship;
}

// The processor time of kTurnFrames frames of the bare program at the
// canvas's size, each after one step of the window's drag (see
// src/ui/window_measure.cpp), so both draw the same views with the same
// textures.
double bareTurnSeconds(const TexturedShip& textured, int width, int height)
{
    makeGuiApplication();
    QString why;
    auto target = OffscreenRenderer::create(width, height, &why);
    if (!target)
        throw std::runtime_error("no OpenGL context for the bare program: " + why.toStdString());
    ShipPreview ship(width, height);
    ship.build(textured.model, textured.textures);
    // The renderer's framebuffer is bound and its context current.
    target->draw(ship.preview.scene);
    BareDrawer bare(ship.preview.scene);
    const float x = static_cast<float>(width) / 4, y = static_cast<float>(height) / 2;
    mousePress(ship.preview, ship.drag, x, y);
    return secondsOf([&] {
        for (int i = 1; i <= kTurnFrames; ++i) {
            mouseMove(ship.preview, ship.drag, 0, mouseMasks(0).turn, 0, x + kTurnStep * static_cast<float>(i), y);
            bare.draw(width, height);
        }
    });
}

#endif

// The cores this process may run on.
std::vector<int> allowedCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                cores.push_back(cpu);
    return cores;
}

// The wall clock time of fn, run by the calling thread bound to one core
// for the while (threads it starts are bound with it). Not by a thread
// started for it: a whole check run on a thread of its own left the next
// checks on two threads slower, 19 to 25 ms against 14 to 16 at the median
// in turns with the calling thread's runs (a test program, on this
// machine), as if their memory came back from that thread's heap in a
// worse state.
double wallSecondsOnCore(int cpu, const std::function<void()>& fn)
{
    cpu_set_t before;
    if (pthread_getaffinity_np(pthread_self(), sizeof before, &before) != 0)
        throw std::runtime_error("cannot read which cores the benchmark may run on");
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    double seconds = 0;
    try {
        seconds = wallSecondsOf(fn);
    } catch (...) {
        pthread_setaffinity_np(pthread_self(), sizeof before, &before);
        throw;
    }
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    return seconds;
}

// `check` of a mod of 200 sample ships (the family `make-sample` writes,
// each in a folder of its own), on two threads against one, and against
// reading every byte of the folder once.
void batchRows(const Options& opt)
{
    constexpr int kShips = 200;
    const std::string folder = opt.dir + "/ships-200";
    if (!std::filesystem::exists(folder + "/ship199/sample.shp")) {
        EventLog quiet;
        quiet.setLogLevel(-1);
        for (int i = 0; i < kShips; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "/ship%03d", i);
            writeSampleFamily(folder + name, SampleOptions{}, quiet);
        }
    }
    const FileSearch found = findFiles({folder});
    // Every file of the folder read once: the floor.
    const auto readEveryByte = [&] {
        for (const FoundFile& f : found.files)
            benchmarkKeep(readWholeFile(f.path).data());
    };
    double bytes = 0; // the files in the cache, as for every run after
    for (const FoundFile& f : found.files)
        bytes += static_cast<double>(readWholeFile(f.path).size());
    const auto check = [&](int jobs) {
        BatchRunOptions options;
        options.jobs = jobs;
        // Each sample ship holds one damaged texture, and nothing else is wrong.
        if (checkFolders({folder}, options).problems.size() != kShips)
            throw std::runtime_error("check of " + folder + " did not find one problem per ship");
    };
    check(2);
    // The cores of this virtual machine are not always alike: for minutes
    // at a time one ran a fixed loop in 16 ms that took the other 9 ms (its
    // host gave it to other work too), and back. One thread then takes the
    // time of whichever core the scheduler gives it, and two threads have
    // the sum of both: the same program measured 1.54 to 2.29 x one thread.
    // So two threads are set against one at the cores' mean speed, found in
    // the same turn by one thread bound to each core in turn (the number of
    // cores over the sum of 1 / each time). On alike cores that is simply
    // one thread's time, and whatever the cores two threads can beat it by
    // at most 2 x. One thread left to the scheduler is timed too, and shown.
    const std::vector<int> cores = allowedCores();
    double two = 1e300, one = 1e300, unbound = 1e300;
    std::vector<double> bound(cores.size(), 1e300);
    for (int i = 0; i < opt.shortRepeats(); ++i) {
        two = std::min(two, wallSecondsOf([&] { check(2); }));
        unbound = std::min(unbound, wallSecondsOf([&] { check(1); }));
        double speed = 0;
        for (std::size_t c = 0; c < cores.size(); ++c) {
            const double s = wallSecondsOnCore(cores[c], [&] { check(1); });
            bound[c] = std::min(bound[c], s);
            speed += 1 / s;
        }
        one = std::min(one, static_cast<double>(cores.size()) / speed);
    }
    const Pair floor = timePair(opt.shortRepeats(), [&] { check(2); }, readEveryByte, wallSecondsOf);
    std::ostringstream times;
    times << std::fixed << std::setprecision(1) << "; bound to each core in turn it took ";
    for (std::size_t c = 0; c < bound.size(); ++c)
        times << (c == 0 ? "" : c + 1 == bound.size() ? " and " : ", ") << bound[c] * 1e3;
    times << " ms at best, left to the scheduler " << unbound * 1e3 << " ms, " << std::setprecision(2)
          << unbound / two << " x";
    std::ostringstream what;
    what << "`check` of " << kShips << " sample ships (" << found.files.size() << " files, " << mb(bytes)
         << "), --jobs 2, wall clock";
    addRatio(what.str() + " (times faster than one thread at the cores' mean speed" + times.str() + ")",
             "--jobs 1 at the cores' mean speed", ms(two), ms(one), one / two, false, 1.8);
    addRatio(what.str(), "reading every byte of the folder once, one thread (the floor)", ms(floor.ours),
             ms(floor.anchor), floor.ours / floor.anchor, true, 3);
}

// ---- The programs as a user runs them ----

// One finished run of a program: what it printed (both streams), the
// processor time of all its threads and its peak resident size, as the
// kernel accounts them. The program runs under /usr/bin/time: a process
// started straight from this one would count this one's resident size in
// its peak (it shares this process's memory until it starts the program).
struct ProgramRun {
    std::string output;
    double seconds = 0;
    double peakBytes = 0;
};

// The number after " key=" in the program's line that starts with prefix.
double measured(const ProgramRun& run, const std::string& prefix, const std::string& key)
{
    const std::size_t line = run.output.find(prefix);
    const std::size_t end = run.output.find('\n', line);
    const std::size_t at = line == std::string::npos ? line : run.output.find(" " + key + "=", line);
    if (at == std::string::npos || at > end)
        throw std::runtime_error("no " + key + " in the program's output:\n" + run.output);
    return std::stod(run.output.substr(at + key.size() + 2));
}

ProgramRun runProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    for (const std::string& add : extraEnvironment) {
        const std::string name = add.substr(0, add.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        environment.push_back(add);
    }
    const auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> p;
        for (std::string& v : strings)
            p.push_back(v.data());
        p.push_back(nullptr);
        return p;
    };
    std::vector<std::string> argStrings{"/usr/bin/time", "-f", "skelvar-rusage user=%U system=%S peak-kb=%M"};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv = pointers(argStrings), envp = pointers(environment);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe for " + args.front());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + args.front());
    }
    ProgramRun run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args.front() + " failed:\n" + run.output);
    run.seconds = measured(run, "skelvar-rusage", "user") + measured(run, "skelvar-rusage", "system");
    run.peakBytes = measured(run, "skelvar-rusage", "peak-kb") * 1024;
    return run;
}

// The canvas's size in device pixels; without a window, the size the bench
// always drew at.
struct CanvasSize {
    int width = 1024, height = 768;
    std::string text() const { return std::to_string(width) + " x " + std::to_string(height); }
};

struct ProgramRows {
    const Options& opt;
    std::string ship;
    std::string home; // settings, data and caches of the runs: never the user's
    double fileBytes = 0;

    // The window in its measuring mode (see src/ui/window_measure.h).
    ProgramRun window(const std::string& measure, bool withShip) const
    {
        std::vector<std::string> args{opt.windowProgram};
        if (withShip)
            args.push_back(ship);
        return runProgram(args, {"SKELVAR_MEASURE=" + measure, "XDG_CONFIG_HOME=" + home + "/config",
                                 "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache"});
    }
    ProgramRun cli(const std::vector<std::string>& args) const
    {
        std::vector<std::string> all{opt.cliProgram};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram(all, {"XDG_CACHE_HOME=" + home + "/cache"});
    }
    ProgramRun render(const std::string& file, int width, int height) const
    {
        return cli({"render", file, opt.dir + "/frame.png", "--width", std::to_string(width), "--height",
                    std::to_string(height)});
    }
    // A first run of the window, not counted, gives the canvas's size and
    // fills the shader cache, as the user's earlier runs have.
    CanvasSize canvasSize() const
    {
        const ProgramRun first = window("first-frame", true);
        CanvasSize size;
        size.width = static_cast<int>(measured(first, "skelvar-measure first-frame", "canvas"));
        const std::size_t x = first.output.find('x', first.output.find("canvas="));
        size.height = std::stoi(first.output.substr(x + 1));
        return size;
    }
};

// The turning row: the window turning the ship against the bare program
// turning it the same way, in turns. Returns the window's peak resident
// size in those runs (for the memory row), or 0 without Qt.
double turnRow(const ProgramRows& p, const CanvasSize& canvas)
{
    double windowPeak = 0;
#ifdef SKELVAR_WITH_QT
    const TexturedShip textured = readTexturedShip(p.ship);
    double turnWindow = 1e300, bare = 1e300;
    windowPeak = 1e300;
    // A run of the turn moves by a quarter from one to the next, the bare
    // program's as much (where the driver's threads land on the two cores):
    // the least of as many runs as the other rows take, not of two.
    for (int i = 0; i < std::max(2, p.opt.repeats); ++i) {
        const ProgramRun w = p.window("turn:" + std::to_string(kTurnFrames), true);
        turnWindow = std::min(turnWindow, measured(w, "skelvar-measure turn", "cpu-ms") / 1000 / kTurnFrames);
        windowPeak = std::min(windowPeak, w.peakBytes);
        bare = std::min(bare, bareTurnSeconds(textured, canvas.width, canvas.height) / kTurnFrames);
    }
    addRatio("turning the view with the mouse in the window (frame rate, " + canvas.text() + ")",
             "the bare OpenGL program drawing the same buffers and textures, turned the same way", ms(turnWindow),
             ms(bare), bare / turnWindow, false, 0.9);
#else
    (void)p;
    (void)canvas;
#endif
    return windowPeak;
}

void programRows(const Options& opt, const std::string& peo, double fileBytes)
{
    if (opt.cliProgram.empty())
        return;
    ProgramRows p{opt, peo, opt.dir + "/home", fileBytes};
    // The window's settings: no backup question at the load (the anchor asks none).
    std::filesystem::create_directories(p.home + "/config/Farstead Tools");
    std::ofstream(p.home + "/config/Farstead Tools/Skelvar.conf") << "[Preferences]\nAlwaysShowBackup=0\n";

    if (opt.only == "turn") {
        if (!opt.windowProgram.empty())
            turnRow(p, p.canvasSize());
        return;
    }

    double info = 1e300;
    for (int i = 0; i < 3; ++i)
        info = std::min(info, p.cli({"info", peo}).peakBytes);
    addRatio("peak memory of `info` on the ship", "the file's size", mb(info), mb(fileBytes), info / fileBytes, true, 2);

    // Without a window program, `render` at the size the bench always drew.
    const CanvasSize canvas = opt.windowProgram.empty() ? CanvasSize{} : p.canvasSize();
    const int width = canvas.width, height = canvas.height;
    const std::string size = canvas.text();

    double renderShip = 1e300, renderPeak = 1e300, renderSmall = 1e300;
    double window = 1e300, gapThread = 1e300, gapWall = 1e300, frameThread = 1e300, empty = 1e300;
    for (int i = 0; i < opt.repeats; ++i) {
        if (!opt.windowProgram.empty()) {
            const ProgramRun w = p.window("first-frame", true);
            window = std::min(window, w.seconds);
            gapThread = std::min(gapThread, measured(w, "skelvar-measure first-frame", "gap-thread-ms"));
            gapWall = std::min(gapWall, measured(w, "skelvar-measure first-frame", "gap-wall-ms"));
            frameThread = std::min(frameThread, measured(w, "skelvar-measure first-frame", "frame-thread-ms"));
        }
        const ProgramRun r = p.render(peo, width, height);
        renderShip = std::min(renderShip, r.seconds);
        renderPeak = std::min(renderPeak, r.peakBytes);
    }
    for (int i = 0; i < 3; ++i)
        renderSmall = std::min(renderSmall, p.render(opt.smallShip.empty() ? peo : opt.smallShip, width, height).peakBytes);
    if (!opt.smallShip.empty())
        addRatio("peak memory of `render` on the ship, minus its peak on the two-object sample", "the file's size",
                 mb(renderPeak - renderSmall), mb(fileBytes), (renderPeak - renderSmall) / fileBytes, true, 3.5);
    if (opt.windowProgram.empty())
        return;

    addRatio("open to first frame: `skelvar SHIP` until its canvas has drawn the ship (" + size + ")",
             "`skelvar-cli render` of the ship to a PNG of that size", ms(window), ms(renderShip), window / renderShip,
             true, 1.5);
    std::ostringstream waits;
    waits << "(on the clock: " << std::fixed << std::setprecision(1) << gapWall
          << " ms; the wait for the first frame's drawing after it: " << frameThread << " ms)";
    rows.push_back({"longest wait of the window's event loop while it loads (read, build, buffers sent to the GPU), "
                    "interface thread's processor time " +
                        waits.str(),
                    "-", ms(gapThread / 1000), "-", gapThread, "<= 100 ms", gapThread <= 100});

    for (int i = 0; i < 3; ++i)
        empty = std::min(empty, p.window("first-frame", false).peakBytes);
    const double windowPeak = turnRow(p, canvas);
    addRatio("peak memory of the window on the ship, minus its peak on an empty workspace", "the file's size",
             mb(windowPeak - empty), mb(fileBytes), (windowPeak - empty) / fileBytes, true, 3);
}

// `skelvar-cli export-gltf` of the ship, as a user runs it, beside Assimp
// converting the same triangles from binary PLY to binary glTF (this program
// run again with --assimp-glb), as Assimp's own converter does it: both are
// whole programs that read a file and write a .glb through Assimp's writer.
// The anchor writes less (one mesh of positions and triangles; ours writes
// a mesh per object and material with normals and texture positions, the
// hierarchy, materials and textures).
void gltfRow(const Options& opt, const std::string& peo, const ShipModel& model)
{
    if (opt.cliProgram.empty())
        return;
    const std::string ply = opt.dir + "/sample.ply";
    if (!std::filesystem::exists(ply))
        writePly(model, ply);
    const ProgramRows p{opt, peo, opt.dir + "/home", 0};
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    Pair t;
    for (int i = 0; i < opt.repeats; ++i) {
        t.ours = std::min(t.ours, p.cli({"export-gltf", peo, opt.dir + "/export.glb"}).seconds);
        t.anchor = std::min(t.anchor, runProgram({self, "--assimp-glb", ply, opt.dir + "/anchor.glb"}, {}).seconds);
    }
    // Measured without a target: see bench/NOTES.md ("glTF export").
    rows.push_back({"export the ship as binary glTF (`skelvar-cli export-gltf`), whole program",
                    "Assimp converting the same triangles from binary PLY to binary glTF", ms(t.ours), ms(t.anchor),
                    t.ours / t.anchor, "-", false});
}

// The anchor of the glTF row: Assimp reads PLY and writes binary glTF.
int assimpGlb(const std::string& ply, const std::string& out)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(ply, 0);
    if (!scene || scene->mNumMeshes == 0) {
        std::cerr << "Assimp could not read " << ply << "\n";
        return 1;
    }
    Assimp::Exporter exporter;
    if (exporter.Export(scene, "glb2", out) != AI_SUCCESS) {
        std::cerr << "Assimp could not write " << out << ": " << exporter.GetErrorString() << "\n";
        return 1;
    }
    return 0;
}

// The processor time of a whole program run (every thread of it, the
// kernel's work included), or a negative value when it failed.
double programSeconds(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (failed)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The file manager's thumbnail of the sample ship against drawing the same
// picture with `skelvar-cli render`: each a whole program, start-up included.
void thumbnailRow(const Options& opt)
{
    if (opt.programs.empty() || opt.sample.empty())
        return;
    const std::string peo = opt.sample + "/sample.peo";
    const std::vector<std::string> thumbnail = {opt.programs + "/skelvar-thumbnailer", "-s", "256", peo,
                                                opt.sample + "/thumbnail.png"};
    const std::vector<std::string> render = {opt.programs + "/skelvar-cli", "render", peo, opt.sample + "/render.png",
                                             "--width", "256", "--height", "256", "--no-gizmos"};
    // In turns, the least of each; a failed run counts as -1 and shows.
    Pair p;
    for (int i = 0; i < opt.repeats; ++i) {
        p.ours = std::min(p.ours, programSeconds(thumbnail));
        p.anchor = std::min(p.anchor, programSeconds(render));
    }
    if (p.ours <= 0 || p.anchor <= 0) {
        std::cerr << "the thumbnail row needs both programs to run (render needs a display: run under xvfb-run)\n";
        return;
    }
    addRatio("thumbnail of the sample ship, 256 x 256, the whole program (times faster)",
             "`skelvar-cli render` of it at that size", ms(p.ours), ms(p.anchor), p.anchor / p.ours, false, 5);
}

std::string jsonText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

void printTable(std::ostream& out)
{
    out << "| workload | ours | anchor | ratio | target | holds |\n|---|---|---|---|---|---|\n";
    for (const Row& r : rows) {
        std::ostringstream ratio;
        ratio << std::fixed << std::setprecision(2) << r.ratio;
        out << "| " << r.workload << " | " << r.oursText << " | " << r.anchor
            << (r.anchorText == "-" ? "" : ": " + r.anchorText) << " | " << ratio.str() << " | " << r.target << " | "
            << (r.target == "-" ? "-" : r.holds ? "yes" : "**no**") << " |\n";
    }
}

void writeJson(const std::string& path)
{
    std::ofstream out(path);
    out << "[\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        out << "  {\"workload\": " << jsonText(r.workload) << ", \"ours\": " << jsonText(r.oursText)
            << ", \"anchor\": " << jsonText(r.anchor) << ", \"anchor_value\": " << jsonText(r.anchorText)
            << ", \"ratio\": " << r.ratio << ", \"target\": " << jsonText(r.target)
            << ", \"holds\": " << (r.target == "-" ? "null" : r.holds ? "true" : "false") << "}" << (i + 1 < rows.size() ? "," : "") << "\n";
    }
    out << "]\n";
}

int run(const Options& opt)
{
    pretouchMemory();
    if (opt.only == "batch") {
        flushWrittenFiles();
        batchRows(opt);
        printTable(std::cout);
        return 0;
    }
    const std::string peo = opt.dir + "/sample.peo";
    const double fileBytes = static_cast<double>(readWholeFile(peo).size());
    // Whether a group of rows runs; the files written before it are flushed
    // first when it does.
    const auto runs = [&](const char* group) {
        const bool now = opt.only.empty() || opt.only == group;
        if (now)
            flushWrittenFiles();
        return now;
    };
    ShipModel model;
    EventLog quiet;
    quiet.setLogLevel(0);
    if (runs("read"))
        geometryRows(opt, peo, model);
    else
        model = readGeometryFile(peo, kVersionFS, GeometryReadOptions{}, quiet);
    if (runs("normals"))
        normalsRow(opt);
    if (runs("obj"))
        objRow(opt, model);
    if (runs("compose"))
        composeRow(opt);
    if (runs("scene"))
        sceneRows(opt, model);
#ifdef SKELVAR_WITH_QT
    if (runs("frame"))
        frameRow(opt, model);
#endif
    if (runs("programs") || opt.only == "turn")
        programRows(opt, peo, fileBytes);
    if (runs("thumbnail"))
        thumbnailRow(opt);
    if (runs("pipeline"))
        pipelineRows(opt, peo);
    if (runs("batch"))
        batchRows(opt);
    if (runs("gltf"))
        gltfRow(opt, peo, model);
    std::cout << "Ship: " << peo << ", " << model.objects.size() << " objects, " << triangleCount(model)
              << " triangles, " << mb(fileBytes) << "\n\n";
    printTable(std::cout);
    if (!opt.json.empty())
        writeJson(opt.json);
    return 0;
}

} // namespace
} // namespace skelvar

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--assimp-glb")
        return skelvar::assimpGlb(argv[2], argv[3]);
    skelvar::Options opt;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--dir")
            opt.dir = value;
        else if (key == "--repeats")
            opt.repeats = std::max(1, std::stoi(value));
        else if (key == "--window")
            opt.windowProgram = value;
        else if (key == "--cli")
            opt.cliProgram = value;
        else if (key == "--small")
            opt.smallShip = value;
        else if (key == "--programs")
            opt.programs = value;
        else if (key == "--sample")
            opt.sample = value;
        else if (key == "--json")
            opt.json = value;
        else if (key == "--only")
            opt.only = value;
    }
    if (opt.dir.empty()) {
        std::cerr << "usage: bench_workloads --dir DIR [--repeats N] [--window SKELVAR] [--cli SKELVAR_CLI] [--small SHIP]"
                     " [--programs BUILD --sample SAMPLE_DIR] [--json FILE] [--only GROUP]\n";
        return 2;
    }
    try {
        return skelvar::run(opt);
    } catch (const std::exception& e) {
        std::cerr << "bench_workloads: " << e.what() << "\n";
        return 1;
    }
}
