#pragma once
#include <memory>

#include <QImage>
#include <QSurfaceFormat>
#include <QString>

#include "preview/scene.h"
#include "render/scene_renderer.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace skelvar {

// Renders scenes without a window: an OpenGL 3.3 core context on an
// offscreen surface and a framebuffer object of a fixed size. Needs a
// QGuiApplication and a platform that can make GL contexts (under X11 or
// xvfb-run; the "offscreen" platform cannot).
class OffscreenRenderer {
public:
    // No value, with the reason in error, when no context can be made.
    static std::unique_ptr<OffscreenRenderer> create(int width, int height, QString* error);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Draws the scene (whose viewport should have this size) and reads it back.
    QImage render(const Scene& scene);
    // Draws without reading back (for measuring the drawing alone).
    void draw(const Scene& scene);
    const SceneRenderer::Stats& lastStats() const { return renderer_.lastStats(); }
    // The GL version the context got, e.g. "4.5".
    QString glVersion() const;

private:
    OffscreenRenderer() = default;

    int width_ = 0, height_ = 0;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
    SceneRenderer renderer_;
};

// The surface format every canvas and offscreen context asks for: OpenGL 3.3
// core with a depth buffer.
QSurfaceFormat coreProfileFormat();

// Whether this platform can make an OpenGL 3.3 core context at all; the
// reason in error when not. Needs the application object.
bool canMakeCoreContext(QString* error);

// Picks the Qt platform for drawing; call it before the application object is
// made. The offscreen platform cannot make GL contexts, so with an X display
// the X11 platform is taken even when offscreen was asked for. Without any
// display Qt's X11 platform would end the process; the offscreen platform
// starts, and the missing GL context then gives a message instead. Any other
// platform asked for is kept.
void chooseGlPlatform();

} // namespace skelvar
