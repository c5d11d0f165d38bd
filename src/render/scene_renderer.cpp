#include "render/scene_renderer.h"

#include "base/memory_release.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>

namespace skelvar {

namespace {

// One shader source, built in four variants: with or without a texture, and
// with a colour per corner or one for the whole mesh. A software renderer
// pays for every value passed from the vertex to the fragment stage on every
// triangle (most of a large ship's triangles cover a pixel or less), so the
// light's share is worked out at the corners and only that one number is
// passed on, beside the texture coordinates or the corner's colour.
const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec4 aColour;
uniform mat4 uModelView;
uniform mat4 uProjection;
uniform bool uLit;
uniform bool uHasLight;
uniform vec3 uLightPosition;
#if TEXTURED
out vec3 vUvDiffuse;
#endif
#if CORNER_COLOURS
out vec4 vColourDiffuse;
#elif !TEXTURED
out float vDiffuse;
#endif
void main()
{
    vec4 p = uModelView * vec4(aPosition, 1.0);
    // Every corner of a face carries the face's normal; a face without one
    // takes the whole light.
    float diffuse = 1.0;
    if (uLit && dot(aNormal, aNormal) > 1e-12) {
        diffuse = 0.0;
        if (uHasLight)
            diffuse = max(dot(normalize(mat3(uModelView) * aNormal), normalize(uLightPosition - p.xyz)), 0.0);
    }
#if TEXTURED
    vUvDiffuse = vec3(aUv, diffuse);
#endif
#if CORNER_COLOURS
    vColourDiffuse = vec4(aColour.rgb, diffuse);
#elif !TEXTURED
    vDiffuse = diffuse;
#endif
    gl_Position = uProjection * p;
}
)";

// Flat-shaded lighting from one point light without falloff. Unlit faces
// show their colour as it is. A texture is tinted by half the face colour:
// enough to tell objects (and the selection) apart without hiding the picture.
const char* kFragmentShader = R"(
#if TEXTURED
in vec3 vUvDiffuse;
uniform sampler2D uTexture;
#endif
#if CORNER_COLOURS
in vec4 vColourDiffuse;
#else
uniform vec3 uColour;
#if !TEXTURED
in float vDiffuse;
#endif
#endif
uniform bool uLit;
uniform bool uHasLight;
uniform vec3 uLightColour;
uniform vec3 uEmissive;
uniform float uAmbient;
out vec4 fragColour;
void main()
{
#if CORNER_COLOURS
    vec3 base = vColourDiffuse.rgb;
    float diffuse = vColourDiffuse.a;
#else
    vec3 base = uColour;
#if TEXTURED
    float diffuse = vUvDiffuse.z;
#else
    float diffuse = vDiffuse;
#endif
#endif
#if TEXTURED
    base = texture(uTexture, vUvDiffuse.xy).rgb * (0.5 + 0.5 * base);
#endif
    vec3 c = base;
    if (uLit) {
        vec3 light = uHasLight ? uLightColour * diffuse : vec3(0.0);
        c = clamp(uEmissive, 0.0, 1.0) + base * (vec3(uAmbient) + light);
    }
    fragColour = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

QByteArray shaderVariant(const char* body, int variant)
{
    QByteArray source = "#version 330 core\n#define TEXTURED ";
    source += (variant & SceneRenderer::kTexturedVariant) ? "1" : "0";
    source += "\n#define CORNER_COLOURS ";
    source += (variant & SceneRenderer::kCornerColourVariant) ? "1" : "0";
    source += "\n";
    source += body;
    return source;
}

// A little light everywhere, so faces turned from the view light still show
// their shape against a black background.
constexpr float kAmbientLevel = 0.25f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::initialize(QString* error)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        if (error)
            *error = QStringLiteral("no current OpenGL context");
        return false;
    }
    auto* functions = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context);
    if (!functions || !functions->initializeOpenGLFunctions()) {
        if (error)
            *error = QStringLiteral("OpenGL 3.3 core is not available (context version %1.%2)")
                         .arg(context->format().majorVersion())
                         .arg(context->format().minorVersion());
        return false;
    }
    std::array<Variant, kVariantCount> variants;
    for (int v = 0; v < kVariantCount; ++v) {
        auto program = std::make_unique<QOpenGLShaderProgram>();
        if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, shaderVariant(kVertexShader, v)) ||
            !program->addShaderFromSourceCode(QOpenGLShader::Fragment, shaderVariant(kFragmentShader, v)) ||
            !program->link()) {
            if (error)
                *error = QStringLiteral("shader build failed: ") + program->log();
            return false;
        }
        // Looked up once, not by name at every draw.
        Variant& variant = variants[static_cast<std::size_t>(v)];
        variant.modelView = program->uniformLocation("uModelView");
        variant.projection = program->uniformLocation("uProjection");
        variant.lit = program->uniformLocation("uLit");
        variant.colour = program->uniformLocation("uColour");
        variant.emissive = program->uniformLocation("uEmissive");
        variant.hasLight = program->uniformLocation("uHasLight");
        variant.lightPosition = program->uniformLocation("uLightPosition");
        variant.lightColour = program->uniformLocation("uLightColour");
        variant.ambient = program->uniformLocation("uAmbient");
        variant.texture = program->uniformLocation("uTexture");
        variant.program = std::move(program);
    }
    gl_ = functions;
    variants_ = std::move(variants);
    // The driver frees and takes its binned triangles at every frame.
    keepFreedPagesBetweenFrames();
    return true;
}

void SceneRenderer::freeMesh(GpuMesh& g)
{
    if (!gl_)
        return;
    const GLuint buffers[4] = {g.vertexBuffer, g.colourBuffer, g.triangleIndices, g.edgeIndices};
    gl_->glDeleteBuffers(4, buffers);
    if (g.vao)
        gl_->glDeleteVertexArrays(1, &g.vao);
    g = GpuMesh();
}

void SceneRenderer::releaseResources()
{
    if (!gl_)
        return;
    for (auto& [id, g] : meshes_)
        freeMesh(g);
    meshes_.clear();
    for (auto& [ptr, t] : textures_)
        gl_->glDeleteTextures(1, &t.id);
    textures_.clear();
    for (auto& v : variants_)
        v = Variant();
    gl_ = nullptr;
}

void SceneRenderer::dropExpired()
{
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.mesh.expired()) {
            freeMesh(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.texture.expired()) {
            gl_->glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

SceneRenderer::GpuMesh& SceneRenderer::gpuMesh(const MeshHandle& mesh)
{
    GpuMesh& g = meshes_[mesh->id()];
    if (g.vao == 0) {
        g.mesh = mesh;
        gl_->glGenVertexArrays(1, &g.vao);
        GLuint buffers[4];
        gl_->glGenBuffers(4, buffers);
        g.vertexBuffer = buffers[0];
        g.colourBuffer = buffers[1];
        g.triangleIndices = buffers[2];
        g.edgeIndices = buffers[3];
    }
    const auto wantsEdges = [&] { return isWireframeMode(mesh->renderMode()) && !g.edgesUploaded; };
    const auto wantsColours = [&] {
        return !mesh->uniformColour() && (!g.coloursUploaded || g.colourRevision != mesh->colourRevision());
    };
    // Faces of different colours share no vertex: once the colours of a mesh
    // packed in several have changed, its outline and colours would be laid
    // out for other vertices than the driver has, so it is packed again
    // first. A mesh drawn filled in one colour needs neither.
    const bool layoutStale = !g.packedOneColour && g.packedColourRevision != mesh->colourRevision();
    const bool sent =
        g.geometryRevision != mesh->geometryRevision() || ((wantsEdges() || wantsColours()) && layoutStale);
    if (sent) {
        uploadGeometry(g, *mesh);
        ++stats_.uploads;
    }
    // Asked again: new geometry wants its colours and outline anew.
    if (wantsColours())
        uploadColours(g, *mesh);
    if (wantsEdges())
        uploadEdges(g, *mesh);
    // The driver holds its copy now; a mesh that can build its faces again
    // lets them go until something reads them, and their pages go back.
    mesh->releaseFaces();
    if (sent && mesh->facesReleased())
        returnFreedPages();
    return g;
}

bool SceneRenderer::uploaded(const Mesh& mesh) const
{
    const auto it = meshes_.find(mesh.id());
    return it != meshes_.end() && it->second.geometryRevision == mesh.geometryRevision();
}

bool SceneRenderer::uploadChanged(const Scene& scene, std::chrono::nanoseconds budget)
{
    if (!gl_)
        return true;
    const auto start = std::chrono::steady_clock::now();
    // The buffers of meshes gone (the previous ship) go first.
    dropExpired();
    for (const DrawItem& item : collectDrawList(scene).items) {
        if (item.mesh->faceCount() == 0 || uploaded(*item.mesh))
            continue;
        if (std::chrono::steady_clock::now() - start >= budget)
            return false;
        gpuMesh(item.mesh);
    }
    return true;
}

void SceneRenderer::uploadGeometry(GpuMesh& g, const Mesh& mesh)
{
    // The outline waits until the mesh is drawn as wireframe (most never are).
    const PackedMeshBuffers data = packMeshBuffers(buildMeshFillData(mesh));
    g.groups = data.groups;
    g.shortIndices = data.shortIndices;

    const auto stride = static_cast<GLsizei>(data.vertexStride());
    gl_->glBindVertexArray(g.vao);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
    gl_->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(std::uint32_t)),
                      data.vertices.data(), GL_STATIC_DRAW);
    gl_->glEnableVertexAttribArray(0);
    gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    // Without a texture the shaders never read the coordinates.
    if (data.textured) {
        gl_->glEnableVertexAttribArray(1);
        gl_->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(data.uvOffset()));
    } else {
        gl_->glDisableVertexAttribArray(1);
    }
    gl_->glEnableVertexAttribArray(2);
    gl_->glVertexAttribPointer(2, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride,
                                reinterpret_cast<void*>(data.normalOffset()));
    gl_->glBindBuffer(GL_ARRAY_BUFFER, g.colourBuffer);
    gl_->glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, reinterpret_cast<void*>(0));
    gl_->glBindVertexArray(0);

    gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl_->glBindBuffer(GL_COPY_WRITE_BUFFER, g.triangleIndices);
    gl_->glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(data.indexCount() * data.indexSize()),
                      data.indexData(), GL_STATIC_DRAW);
    gl_->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    g.edgeIndexCount = 0;
    g.edgesUploaded = false;
    g.geometryRevision = mesh.geometryRevision();
    g.packedColourRevision = mesh.colourRevision();
    g.packedOneColour = mesh.uniformColour().has_value();
    g.coloursUploaded = false;
}

void SceneRenderer::uploadEdges(GpuMesh& g, const Mesh& mesh)
{
    const std::vector<std::uint32_t> edges = buildMeshEdges(mesh);
    gl_->glBindBuffer(GL_COPY_WRITE_BUFFER, g.edgeIndices);
    gl_->glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(edges.size() * sizeof(std::uint32_t)),
                      edges.data(), GL_STATIC_DRAW);
    gl_->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    g.edgeIndexCount = static_cast<std::uint32_t>(edges.size());
    g.edgesUploaded = true;
}

void SceneRenderer::uploadColours(GpuMesh& g, const Mesh& mesh)
{
    const std::vector<std::uint8_t> colours = cornerColours(mesh);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, g.colourBuffer);
    gl_->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(colours.size()), colours.data(), GL_STATIC_DRAW);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.colourRevision = mesh.colourRevision();
    g.coloursUploaded = true;
}

unsigned SceneRenderer::textureId(const TextureHandle& texture)
{
    auto it = textures_.find(texture.get());
    if (it != textures_.end() && it->second.texture.lock() == texture)
        return it->second.id;
    if (it != textures_.end()) {
        gl_->glDeleteTextures(1, &it->second.id);
        textures_.erase(it);
    }
    GpuTexture t;
    t.texture = texture;
    gl_->glGenTextures(1, &t.id);
    gl_->glBindTexture(GL_TEXTURE_2D, t.id);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows go up top row first, so v = 0 samples the top of the picture.
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      texture->rgba().data());
    gl_->glGenerateMipmap(GL_TEXTURE_2D);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    textures_[texture.get()] = t;
    return t.id;
}

SceneRenderer::Variant& SceneRenderer::useVariant(int variant)
{
    Variant& v = variants_[static_cast<std::size_t>(variant)];
    if (boundVariant_ != variant) {
        v.program->bind();
        boundVariant_ = variant;
    }
    // What stays the same for the whole frame goes to a variant the first
    // time the frame uses it.
    if (!(framePrimed_ & (1u << variant))) {
        framePrimed_ |= 1u << variant;
        gl_->glUniformMatrix4fv(v.projection, 1, GL_FALSE, frame_.projection.data());
        gl_->glUniform1i(v.hasLight, frame_.light.present ? 1 : 0);
        gl_->glUniform3fv(v.lightPosition, 1, frame_.light.position);
        gl_->glUniform3fv(v.lightColour, 1, frame_.light.colour);
        gl_->glUniform1f(v.ambient, kAmbientLevel);
        if (variant & kTexturedVariant)
            gl_->glUniform1i(v.texture, 0);
    }
    return v;
}

SceneRenderer::Variant& SceneRenderer::useMeshVariant(const Mesh& mesh, bool textured, const float* modelView)
{
    const auto uniform = mesh.uniformColour();
    const int variant = (textured ? kTexturedVariant : 0) | (uniform ? 0 : kCornerColourVariant);
    Variant& v = useVariant(variant);
    gl_->glUniformMatrix4fv(v.modelView, 1, GL_FALSE, modelView);
    gl_->glUniform1i(v.lit, isLitMode(mesh.renderMode()) ? 1 : 0);
    if (uniform) {
        const SceneColour c = unpackColour(*uniform);
        gl_->glUniform3f(v.colour, c.r, c.g, c.b);
    }
    return v;
}

void SceneRenderer::drawMesh(const Mesh& mesh, const float* modelView)
{
    GpuMesh& g = meshes_.at(mesh.id());
    const bool wire = isWireframeMode(mesh.renderMode());
    gl_->glBindVertexArray(g.vao);
    // Switched only when the mesh changes between one colour and many: a
    // vertex array changed at every frame is checked again by the driver.
    const bool cornerColours = !mesh.uniformColour();
    if (g.cornerColoursOn != cornerColours) {
        if (cornerColours)
            gl_->glEnableVertexAttribArray(3);
        else
            gl_->glDisableVertexAttribArray(3);
        g.cornerColoursOn = cornerColours;
    }

    if (wire) {
        // The outline of every face, degenerate ones included: a gizmo line
        // is a face without area and shows only here.
        const Variant& v = useMeshVariant(mesh, false, modelView);
        gl_->glUniform3f(v.emissive, 0.0f, 0.0f, 0.0f);
        gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.edgeIndices);
        gl_->glDrawElements(GL_LINES, static_cast<GLsizei>(g.edgeIndexCount), GL_UNSIGNED_INT, nullptr);
    } else {
        gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.triangleIndices);
        const Variant* v = nullptr;
        bool variantTextured = false;
        for (const DrawGroup& d : g.groups) {
            const TextureHandle texture = d.textureSlot ? mesh.textureSlots()[d.textureSlot - 1] : nullptr;
            const MaterialHandle material = d.materialSlot ? mesh.materialSlots()[d.materialSlot - 1] : nullptr;
            // The mesh's uniforms go to a variant once, not at every group.
            if (!v || variantTextured != (texture != nullptr)) {
                variantTextured = texture != nullptr;
                v = &useMeshVariant(mesh, variantTextured, modelView);
            }
            if (texture) {
                gl_->glActiveTexture(GL_TEXTURE0);
                gl_->glBindTexture(GL_TEXTURE_2D, textureId(texture));
            }
            const SceneColour e = material ? material->emissive() : SceneColour{};
            gl_->glUniform3f(v->emissive, clamp01(e.r), clamp01(e.g), clamp01(e.b));
            gl_->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount),
                                g.shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<std::uintptr_t>(d.firstIndex) *
                                                        (g.shortIndices ? 2 : 4)));
            stats_.trianglesDrawn += d.indexCount / 3;
        }
    }
    gl_->glBindVertexArray(0);
    ++stats_.meshesDrawn;
}

void SceneRenderer::flushEvery(std::int64_t triangles)
{
    if (stats_.trianglesDrawn - flushedAt_ < triangles)
        return;
    flushedAt_ = stats_.trianglesDrawn;
    // The driver may still be drawing earlier portions while this one goes
    // over; waiting for the one before it keeps at most two portions' binned
    // triangles held, however far behind the driver's threads fall (on a
    // busy machine they fell behind by several).
    GLsync sent = gl_->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl_->glFlush();
    if (previousPortion_) {
        GLsync previous = static_cast<GLsync>(previousPortion_);
        gl_->glClientWaitSync(previous, 0, GL_TIMEOUT_IGNORED);
        gl_->glDeleteSync(previous);
    }
    previousPortion_ = sent;
}

void SceneRenderer::forgetPortions()
{
    if (previousPortion_)
        gl_->glDeleteSync(static_cast<GLsync>(previousPortion_));
    previousPortion_ = nullptr;
}

void SceneRenderer::render(const Scene& scene, int pixelWidth, int pixelHeight)
{
    if (!gl_)
        return;
    stats_ = Stats();
    flushedAt_ = 0;
    dropExpired();

    const SceneColour bg = unpackColour(scene.root()->background());
    gl_->glViewport(0, 0, std::max(1, pixelWidth), std::max(1, pixelHeight));
    // The state the drawing relies on, whatever the context's other users
    // (the window's compositor) left behind: with depth writes off, every
    // hidden face is shaded too.
    gl_->glDepthMask(GL_TRUE);
    gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_->glDisable(GL_BLEND);
    gl_->glDisable(GL_SCISSOR_TEST);
    gl_->glDisable(GL_STENCIL_TEST);
    gl_->glClearColor(bg.r, bg.g, bg.b, 1.0f);
    gl_->glClearDepth(1.0);
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_->glEnable(GL_DEPTH_TEST);
    gl_->glDepthFunc(GL_LEQUAL);
    // Faces are front-facing when their corners run clockwise on screen.
    gl_->glFrontFace(GL_CW);
    gl_->glCullFace(GL_BACK);

    const DrawList list = collectDrawList(scene);

    const Viewport& viewport = scene.viewport();
    const RigidTransform view = viewport.camera()->worldTransform().inverse();
    frame_ = FrameUniforms();
    if (list.hasLight) {
        frame_.light.present = true;
        const Vec3d p = view.apply(list.lightPosition);
        frame_.light.position[0] = static_cast<float>(p.x);
        frame_.light.position[1] = static_cast<float>(p.y);
        frame_.light.position[2] = static_cast<float>(p.z);
        const SceneColour c = unpackColour(list.lightColour);
        frame_.light.colour[0] = c.r;
        frame_.light.colour[1] = c.g;
        frame_.light.colour[2] = c.b;
    }
    frame_.projection = viewport.projectionMatrix();
    framePrimed_ = 0;
    boundVariant_ = -1;

    for (const DrawItem& item : list.items) {
        if (item.mesh->faceCount() == 0)
            continue;
        gpuMesh(item.mesh);
        const auto modelView = columnMajorMatrix(view * item.world);
        if (isWireframeMode(item.mesh->renderMode()))
            gl_->glDisable(GL_CULL_FACE);
        else
            gl_->glEnable(GL_CULL_FACE);
        drawMesh(*item.mesh, modelView.data());
        flushEvery(kTrianglesPerFlush);
    }
    forgetPortions();
    if (boundVariant_ >= 0)
        variants_[static_cast<std::size_t>(boundVariant_)].program->release();
    boundVariant_ = -1;
    gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace skelvar
