#pragma once
#include <QOpenGLWidget>
#include <QString>
#include <QTimer>

#include "preview/navigation.h"
#include "preview/preview_scene.h"
#include "render/scene_renderer.h"
#include "ui/command_runner.h"

namespace skelvar {

// The preview canvas (RMCanvas1): draws a PreviewScene with OpenGL 3.3 core
// and turns mouse gestures on it into the navigation calls. It keeps no
// state of its own beyond the GPU copies of the scene's meshes.
class GlCanvas : public QOpenGLWidget {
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

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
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
};

// The mouse buttons of an event as the navigation's mask (1 left, 2 right,
// 4 middle) and the shift mask (1 when Shift is held).
int buttonMask(Qt::MouseButtons buttons);
int shiftMask(Qt::KeyboardModifiers modifiers);

} // namespace skelvar
