#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QString>

#include "preview/draw_data.h"
#include "preview/scene.h"

class QOpenGLFunctions_3_3_Core;
class QOpenGLShaderProgram;

namespace skelvar {

// Draws a scene with OpenGL 3.3 core into whatever framebuffer is bound.
// Used by the canvas widget and by offscreen rendering alike; every call
// needs the renderer's context to be current.
//
// Mesh data goes to the GPU once per change of the mesh's faces (one vertex
// buffer per mesh, faces grouped by texture and material, as worked out by
// preview/draw_data.h); moving frames
// only changes the matrices of the next draw, and a whole-mesh colour is a
// uniform, so selection and playback upload nothing. Once a mesh's buffers
// are sent, a mesh that can build its faces again frees them
// (Mesh::releaseFaces): the driver's copy is the one kept.
class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Gets the 3.3 core functions of the current context and builds the
    // shaders. On failure returns false with the reason in error.
    bool initialize(QString* error);
    bool isInitialized() const { return gl_ != nullptr; }

    // Draws the scene into the bound framebuffer, of this size in device pixels.
    void render(const Scene& scene, int pixelWidth, int pixelHeight);

    // Uploads the buffers of the scene's meshes that changed since they were
    // last sent, until budget has passed on the clock (a mesh is never split);
    // true when none is left. The context must be current. A window calls it
    // between frames, so a big ship goes up in steps with its event loop
    // turning in between; render() sends whatever is still left.
    bool uploadChanged(const Scene& scene, std::chrono::nanoseconds budget);

    // Frees every GPU object; the context must be current.
    void releaseResources();

    // A software driver keeps every triangle sent since its last flush,
    // binned by screen tile, until it draws them: tens of megabytes for a
    // large ship. Triangles go over in portions of this many, and a portion
    // waits until the driver has drawn the one before the last, which bounds
    // that to two portions. Smaller portions save memory but cost the
    // driver's threads time at every hand-over (bench/NOTES.md, "draw in
    // portions", has the figures for each size tried).
    static constexpr std::int64_t kTrianglesPerFlush = 131072;

    // What the last render drew, for measurements and tests.
    struct Stats {
        int meshesDrawn = 0;
        int uploads = 0;
        std::int64_t trianglesDrawn = 0;
    };
    const Stats& lastStats() const { return stats_; }

    // The shader variants, as bits of an index into the programs.
    static constexpr int kTexturedVariant = 1;
    static constexpr int kCornerColourVariant = 2;
    static constexpr int kVariantCount = 4;

private:
    bool uploaded(const Mesh& mesh) const;
    struct GpuMesh {
        std::weak_ptr<Mesh> mesh;
        std::uint64_t geometryRevision = 0;
        std::uint64_t colourRevision = 0;
        // The colours the vertices were laid out for (see gpuMesh).
        std::uint64_t packedColourRevision = 0;
        bool packedOneColour = true;
        unsigned vao = 0, vertexBuffer = 0, colourBuffer = 0, triangleIndices = 0, edgeIndices = 0;
        std::vector<DrawGroup> groups;
        bool shortIndices = false; // 16-bit triangle indices
        std::uint32_t edgeIndexCount = 0;
        bool edgesUploaded = false; // the outline goes up the first time it is drawn
        bool coloursUploaded = false;
        bool cornerColoursOn = false; // the colour array's switch in the vertex array
    };
    struct GpuTexture {
        std::weak_ptr<Texture> texture;
        unsigned id = 0;
    };
    struct DrawLight {
        bool present = false;
        float position[3] = {0, 0, 0}; // camera coordinates
        float colour[3] = {0, 0, 0};
    };
    // What every variant used in a frame gets once.
    struct FrameUniforms {
        DrawLight light;
        std::array<float, 16> projection{};
    };

    GpuMesh& gpuMesh(const MeshHandle& mesh);
    void uploadGeometry(GpuMesh& g, const Mesh& mesh);
    void uploadColours(GpuMesh& g, const Mesh& mesh);
    void uploadEdges(GpuMesh& g, const Mesh& mesh);
    unsigned textureId(const TextureHandle& texture);
    void drawMesh(const Mesh& mesh, const float* modelView);
    // A shader variant and where its uniforms are (-1: the variant has none
    // of that name, and a value set there is ignored).
    struct Variant {
        std::unique_ptr<QOpenGLShaderProgram> program;
        int modelView = -1, projection = -1, lit = -1, colour = -1, emissive = -1;
        int hasLight = -1, lightPosition = -1, lightColour = -1, ambient = -1, texture = -1;
    };
    Variant& useVariant(int variant);
    Variant& useMeshVariant(const Mesh& mesh, bool textured, const float* modelView);
    void dropExpired();
    void freeMesh(GpuMesh& g);
    // Flushes when this many triangles were drawn since the last flush.
    void flushEvery(std::int64_t triangles);
    // Deletes the fence of the last portion (the frame is over).
    void forgetPortions();

    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    std::array<Variant, kVariantCount> variants_;
    FrameUniforms frame_;
    unsigned framePrimed_ = 0; // a bit per variant that has this frame's uniforms
    int boundVariant_ = -1;
    std::map<std::uint64_t, GpuMesh> meshes_;
    std::map<const Texture*, GpuTexture> textures_;
    Stats stats_;
    std::int64_t flushedAt_ = 0;
    void* previousPortion_ = nullptr; // the fence (GLsync) after the portion sent last
};

} // namespace skelvar
