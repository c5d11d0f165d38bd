#include "ui/gl_canvas.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>

#include "render/offscreen_renderer.h"

namespace skelvar {

int buttonMask(Qt::MouseButtons buttons)
{
    int mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= kMouseLeft;
    if (buttons & Qt::RightButton)
        mask |= kMouseRight;
    if (buttons & Qt::MiddleButton)
        mask |= kMouseMiddle;
    return mask;
}

int shiftMask(Qt::KeyboardModifiers modifiers) { return (modifiers & Qt::ShiftModifier) ? kShiftMask : 0; }

bool GlCanvas::checkSupport(QString* error)
{
    QOpenGLContext probe;
    probe.setFormat(coreProfileFormat());
    if (!probe.create()) {
        if (error)
            *error = QStringLiteral("cannot create an OpenGL context on platform '%1'").arg(QGuiApplication::platformName());
        return false;
    }
    const QSurfaceFormat got = probe.format();
    if (got.majorVersion() < 3 || (got.majorVersion() == 3 && got.minorVersion() < 3)) {
        if (error)
            *error = QStringLiteral("OpenGL %1.%2 is too old; 3.3 is needed").arg(got.majorVersion()).arg(got.minorVersion());
        return false;
    }
    return true;
}

GlCanvas::GlCanvas(QWidget* parent) : QOpenGLWidget(parent)
{
    setFormat(coreProfileFormat());
    setMouseTracking(false);
    setObjectName(QStringLiteral("RMCanvas1"));
    uploadTimer_.setSingleShot(true);
    uploadTimer_.setInterval(0);
    connect(&uploadTimer_, &QTimer::timeout, this, &GlCanvas::uploadStep);
}

GlCanvas::~GlCanvas()
{
    if (preview_)
        preview_->renderHook = nullptr;
    releaseGl();
    // The base class destroys the context after this object is gone; its
    // signal must not call back into a canvas that no longer exists.
    if (context())
        disconnect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlCanvas::releaseGl);
}

void GlCanvas::releaseGl()
{
    if (!renderer_.isInitialized() || !context())
        return;
    makeCurrent();
    renderer_.releaseResources();
    doneCurrent();
}

void GlCanvas::setPreview(PreviewScene* preview, MouseDragState* drag)
{
    if (preview_ && preview_ != preview)
        preview_->renderHook = nullptr;
    preview_ = preview;
    drag_ = drag;
    if (preview_) {
        preview_->renderHook = [this] { scheduleFrame(); };
        preview_->scene.viewport().setSize(width(), height());
    }
    update();
}

void GlCanvas::scheduleFrame()
{
    if (!renderer_.isInitialized() || !preview_) {
        update();
        return;
    }
    if (!uploadTimer_.isActive())
        uploadTimer_.start();
}

void GlCanvas::uploadStep()
{
    // About two frames' worth of a display's time: the event loop turns
    // between the steps.
    constexpr std::chrono::milliseconds kUploadStep{30};
    if (preview_ && renderer_.isInitialized() && context()) {
        makeCurrent();
        const bool done = renderer_.uploadChanged(preview_->scene, kUploadStep);
        doneCurrent();
        if (!done) {
            uploadTimer_.start();
            return;
        }
    }
    update();
}

void GlCanvas::initializeGL()
{
    // The context goes away with the widget's window; the GPU copies go with it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlCanvas::releaseGl, Qt::UniqueConnection);
    QString error;
    if (!context() || !context()->isValid())
        error = QStringLiteral("no OpenGL context");
    else
        renderer_.initialize(&error);
    if (!renderer_.isInitialized()) {
        startError_ = error;
        emit startFailed(error);
    }
}

void GlCanvas::resizeGL(int w, int h)
{
    // Canvas points are logical pixels; only the aspect reaches the projection.
    (void)w;
    (void)h;
    if (preview_)
        preview_->scene.viewport().setSize(width(), height());
}

void GlCanvas::paintGL()
{
    if (!preview_ || !renderer_.isInitialized())
        return;
    preview_->scene.viewport().setSize(width(), height());
    const qreal ratio = devicePixelRatioF();
    renderer_.render(preview_->scene, static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
}

bool GlCanvas::moveView(const std::function<void()>& move)
{
    if (run_)
        return run_(move, CommandKind::View);
    move();
    return true;
}

void GlCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!preview_ || !drag_)
        return;
    const QPointF p = event->position();
    moveView([&] { mousePress(*preview_, *drag_, static_cast<float>(p.x()), static_cast<float>(p.y())); });
}

void GlCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!preview_ || !drag_)
        return;
    const QPointF p = event->position();
    std::string readout;
    const bool moved = moveView([&] {
        readout = mouseMove(*preview_, *drag_, mouseControl_, buttonMask(event->buttons()),
                            shiftMask(event->modifiers()), static_cast<float>(p.x()), static_cast<float>(p.y()))
                      .readout;
    });
    if (!moved)
        return;
    emit readoutChanged(QString::fromStdString(readout));
    update();
}

void GlCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!preview_ || !drag_)
        return;
    const QPointF p = event->position();
    const float x = static_cast<float>(p.x()), y = static_cast<float>(p.y());
    ReleaseAction action = ReleaseAction::None;
    moveView([&] { action = mouseRelease(*preview_, *drag_, buttonMask(event->button()), x, y); });
    switch (action) {
    case ReleaseAction::Pick:
        emit pickRequested(x, y);
        break;
    case ReleaseAction::ContextMenu:
        emit contextMenuRequested(event->globalPosition().toPoint());
        break;
    case ReleaseAction::None:
        break;
    }
}

} // namespace skelvar
