/*
 * Makes and drives an OpenGL 3.3 core context without a window. create builds, in order, the
 * context, an offscreen surface in the format the context got, a framebuffer object of the
 * requested size, and then the SceneRenderer's shaders, all needing the context current; a failing
 * step returns nothing with a reason. draw makes the context current and binds the framebuffer for
 * each frame, render reads it back, and the destructor makes the context current again to free GL
 * objects.
 */
#include "render/offscreen_renderer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

namespace skelvar {

QSurfaceFormat coreProfileFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    return format;
}

namespace {

// A context may come back older than asked; 3.3, 4.0 and later pass.
bool isCore33(const QSurfaceFormat& got) { return got.majorVersion() > 3 || (got.majorVersion() == 3 && got.minorVersion() >= 3); }

QString noContextMessage()
{
    return QStringLiteral("cannot create an OpenGL context on platform '%1'").arg(QGuiApplication::platformName());
}

QString tooOldMessage(const QSurfaceFormat& got)
{
    return QStringLiteral("OpenGL %1.%2 is too old; 3.3 is needed").arg(got.majorVersion()).arg(got.minorVersion());
}

} // namespace

bool canMakeCoreContext(QString* error)
{
    QString why;
    if (!QGuiApplication::instance()) {
        why = QStringLiteral("no application object");
    } else {
        // A throwaway context, destroyed on return, used only to see which version the platform
        // gives.
        QOpenGLContext probe;
        probe.setFormat(coreProfileFormat());
        if (!probe.create())
            why = noContextMessage();
        else if (!isCore33(probe.format()))
            why = tooOldMessage(probe.format());
    }
    // On success, error is set to an empty string.
    if (error)
        *error = why;
    return why.isEmpty();
}

void chooseGlPlatform()
{
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (!asked.isEmpty() && asked != "offscreen")
        return;
    // With only WAYLAND_DISPLAY set and nothing asked, the variable stays unset and Qt chooses.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (asked.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::create(int width, int height, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<OffscreenRenderer>();
    };
    if (!QGuiApplication::instance())
        return fail(QStringLiteral("no application object"));
    if (width <= 0 || height <= 0)
        return fail(QStringLiteral("the picture size must be positive"));
    std::unique_ptr<OffscreenRenderer> r(new OffscreenRenderer());
    r->width_ = width;
    r->height_ = height;
    r->context_ = std::make_unique<QOpenGLContext>();
    r->context_->setFormat(coreProfileFormat());
    // When this or a later step fails, r is destroyed on return and its destructor runs with
    // whatever was made so far.
    if (!r->context_->create())
        return fail(noContextMessage());
    const QSurfaceFormat got = r->context_->format();
    if (!isCore33(got))
        return fail(tooOldMessage(got));
    r->surface_ = std::make_unique<QOffscreenSurface>();
    // The surface takes the format the context actually got.
    r->surface_->setFormat(got);
    r->surface_->create();
    if (!r->surface_->isValid() || !r->context_->makeCurrent(r->surface_.get()))
        return fail(QStringLiteral("cannot make the OpenGL context current on an offscreen surface"));
    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    // Made while the context is current; its depth-stencil attachment serves the depth test.
    r->framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(width, height, fboFormat);
    if (!r->framebuffer_->isValid())
        return fail(QStringLiteral("cannot create a %1 x %2 framebuffer").arg(width).arg(height));
    QString why;
    // initialize reads the current context, so it comes after makeCurrent.
    if (!r->renderer_.initialize(&why))
        return fail(why);
    return r;
}

OffscreenRenderer::~OffscreenRenderer()
{
    // GL objects are deleted only while their context is current; if it cannot be made current,
    // this step is skipped.
    if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
        renderer_.releaseResources();
        framebuffer_.reset();
        context_->doneCurrent();
    }
}

void OffscreenRenderer::draw(const Scene& scene)
{
    context_->makeCurrent(surface_.get());
    framebuffer_->bind();
    renderer_.render(scene, width_, height_);
    // Waits for the GPU, so timing a draw includes the drawing itself.
    context_->functions()->glFinish();
}

QImage OffscreenRenderer::render(const Scene& scene)
{
    draw(scene);
    // Reads back the framebuffer that draw left bound.
    return framebuffer_->toImage().convertToFormat(QImage::Format_RGB32);
}

QString OffscreenRenderer::glVersion() const
{
    const QSurfaceFormat f = context_->format();
    return QStringLiteral("%1.%2").arg(f.majorVersion()).arg(f.minorVersion());
}

} // namespace skelvar
