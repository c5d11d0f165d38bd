#pragma once
#include <memory>

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "preview/navigation.h"
#include "preview/preview_scene.h"
#include "render/scene_renderer.h"
#include "ui/command_runner.h"

class QOpenGLContext;
class QWindow;

namespace skelvar {

class CanvasSurface;

// The preview canvas (RMCanvas1): draws a PreviewScene with OpenGL 3.3 core
// and turns mouse gestures on it into the navigation calls. It keeps no
// state of its own beyond the GPU copies of the scene's meshes.
//
// The drawing goes to a native window of its own inside this widget, which
// swaps its own buffers: a frame redraws the canvas alone, where a GL widget
// would have the whole main window composed again at every frame. The
// window's mouse, wheel and key events come to this widget's handlers, in
// this widget's coordinates, so a gesture on the window and one sent to the
// widget are the same gesture.
class GlCanvas : public QWidget {
    Q_OBJECT
public:
    explicit GlCanvas(QWidget* parent = nullptr);
    ~GlCanvas() override;

    // Whether this platform can give the canvas an OpenGL 3.3 core context;
    // the reason when not. Ask before showing a canvas: a GL widget shown
    // where no context can be made brings the window system code down.
    static bool checkSupport(QString* error);

    // The scene to draw and the drag state to drive; the canvas becomes the
    // scene's render hook. Both must outlive the canvas or be detached first.
    void setPreview(PreviewScene* preview, MouseDragState* drag);
    // The window's command runner: presses and drags move the view through
    // it, so none reaches the scene while a load rebuilds it. Without one
    // they move the view at once.
    void setRunner(CommandRunner run) { run_ = std::move(run); }
    // The MouseControl preference (0 "3dex", 1 "FS").
    void setMouseControl(int value) { mouseControl_ = value; }
    // Schedules a redraw (renderNow). Meshes the scene changed go up to the
    // GPU first, a few at each turn of the event loop, so the window answers
    // while a big ship is sent; the frame follows when all are there.
    void renderNow() { scheduleFrame(); }

    // The canvas's context once it has been shown; null before.
    QOpenGLContext* context() const;
    // The scene as the canvas shows it now, at its size in device pixels,
    // drawn afresh (what the screen holds after a swap is not the program's
    // to read). Null when the canvas has no context yet.
    QImage grabFramebuffer();

    // The native window the canvas draws on. Input that reaches it goes to
    // this widget's handlers.
    QWindow* surface() const;

    // Empty until the GL start failed; then the reason.
    const QString& startError() const { return startError_; }
    const SceneRenderer::Stats& lastStats() const { return renderer_.lastStats(); }

signals:
    // The GL start failed; the text is the canvas's error text.
    void startFailed(const QString& error);
    // A plain left click: pick the object under this point (canvas pixels).
    void pickRequested(float x, float y);
    // A plain right click: show the context menu at this global point.
    void contextMenuRequested(const QPoint& globalPosition);
    // The turn read-out under the canvas (Dx_Label2).
    void readoutChanged(const QString& text);
    // A frame has been drawn and handed to the screen.
    void frameSwapped();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class CanvasSurface;

    // The surface's calls: it is shown (first frame), it needs a frame.
    void paintSurface();
    // The scene (or, without one, the black of an empty canvas) into the
    // bound framebuffer, at this size in device pixels.
    void drawScene(int pixelWidth, int pixelHeight);
    // Makes the context current on the surface, creating both and starting
    // the renderer the first time; false when the start failed.
    bool makeCurrent();
    void startGl();
    void releaseGl();
    void scheduleFrame();
    void uploadStep();
    // False when the window refused (another command runs).
    bool moveView(const std::function<void()>& move);

    PreviewScene* preview_ = nullptr;
    MouseDragState* drag_ = nullptr;
    int mouseControl_ = 0;
    CommandRunner run_;
    SceneRenderer renderer_;
    QString startError_;
    QTimer uploadTimer_;
    CanvasSurface* surface_ = nullptr; // owned by its container, a child of this widget
    QWidget* container_ = nullptr;
    std::unique_ptr<QOpenGLContext> context_;
    bool started_ = false;
};

// The mouse buttons of an event as the navigation's mask (1 left, 2 right,
// 4 middle) and the shift mask (1 when Shift is held).
int buttonMask(Qt::MouseButtons buttons);
int shiftMask(Qt::KeyboardModifiers modifiers);

} // namespace skelvar
