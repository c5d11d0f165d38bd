#include "ui/gl_canvas.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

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

// The canvas's native window: it draws when shown or asked to, and hands
// every input event to the canvas widget, which handles it as its own.
class CanvasSurface : public QWindow {
public:
    explicit CanvasSurface(GlCanvas& canvas) : canvas_(canvas)
    {
        setSurfaceType(QSurface::OpenGLSurface);
        setFormat(coreProfileFormat());
        // The keyboard focus stays in the widgets: a click gives it to the
        // canvas widget, so keys and the window's shortcuts go where they
        // went before, and the main window never loses its activation.
        setFlag(Qt::WindowDoesNotAcceptFocus);
    }

protected:
    void exposeEvent(QExposeEvent*) override
    {
        if (isExposed())
            canvas_.paintSurface();
    }

    // A smaller window gets no expose from the window system: the frame
    // at the new size is asked for here.
    void resizeEvent(QResizeEvent*) override { requestUpdate(); }

    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::UpdateRequest:
            canvas_.paintSurface();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            forwardMouse(static_cast<QMouseEvent&>(*event));
            return true;
        case QEvent::Wheel:
            forwardWheel(static_cast<QWheelEvent&>(*event));
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            const std::unique_ptr<QEvent> copy(event->clone());
            QCoreApplication::sendEvent(&canvas_, copy.get());
            event->setAccepted(copy->isAccepted());
            return true;
        }
        default:
            return QWindow::event(event);
        }
    }

private:
    // A point of this window in the canvas widget's coordinates.
    QPointF toCanvas(const QPointF& p) const
    {
        QWidget* container = canvas_.container_;
        return container ? QPointF(container->mapTo(&canvas_, QPoint(0, 0))) + p : p;
    }

    void forwardMouse(QMouseEvent& e)
    {
        // The window sees every move of the pointer over it; the widget
        // asks only for drags, and a hover must not cost a frame.
        if (e.type() == QEvent::MouseMove && e.buttons() == Qt::NoButton && !canvas_.hasMouseTracking())
            return;
        if (e.type() == QEvent::MouseButtonPress) {
            // What a press on any other widget does: its window comes to the
            // front of the keyboard, the widget takes the focus.
            if (!canvas_.isActiveWindow())
                canvas_.activateWindow();
            if (canvas_.focusPolicy() & Qt::ClickFocus)
                canvas_.setFocus(Qt::MouseFocusReason);
        }
        QMouseEvent copy(e.type(), toCanvas(e.position()), toCanvas(e.position()), e.globalPosition(), e.button(),
                         e.buttons(), e.modifiers(), e.pointingDevice());
        copy.setTimestamp(e.timestamp());
        QCoreApplication::sendEvent(&canvas_, &copy);
        e.setAccepted(copy.isAccepted());
    }

    void forwardWheel(QWheelEvent& e)
    {
        QWheelEvent copy(toCanvas(e.position()), e.globalPosition(), e.pixelDelta(), e.angleDelta(), e.buttons(),
                         e.modifiers(), e.phase(), e.inverted(), e.source(), e.pointingDevice());
        copy.setTimestamp(e.timestamp());
        QCoreApplication::sendEvent(&canvas_, &copy);
        e.setAccepted(copy.isAccepted());
    }

    GlCanvas& canvas_;
};

namespace {

// What a screen reader meets in the preview: one canvas with the canvas's
// name. The native window's container inside it is a detail of how the
// frames reach the screen, and read out it would be an unnamed filler.
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(QWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* canvasAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(GlCanvas::staticMetaObject.className()) && object && object->isWidgetType())
        return new CanvasAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

bool GlCanvas::checkSupport(QString* error) { return canMakeCoreContext(error); }

GlCanvas::GlCanvas(QWidget* parent) : QWidget(parent)
{
    static const bool readable = [] {
        QAccessible::installFactory(canvasAccessible);
        return true;
    }();
    (void)readable;
    setObjectName(QStringLiteral("RMCanvas1"));
    setMouseTracking(false);
    surface_ = new CanvasSurface(*this);
    container_ = QWidget::createWindowContainer(surface_, this);
    container_->setObjectName(QStringLiteral("canvasSurface"));
    container_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container_);
    uploadTimer_.setSingleShot(true);
    uploadTimer_.setInterval(0);
    connect(&uploadTimer_, &QTimer::timeout, this, &GlCanvas::uploadStep);
}

GlCanvas::~GlCanvas()
{
    if (preview_)
        preview_->renderHook = nullptr;
    releaseGl();
}

void GlCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The container has made the native window by now: the context starts
    // with the showing, as a GL widget's does, not at the first frame.
    if (!started_ && surface_->handle())
        startGl();
}

QOpenGLContext* GlCanvas::context() const { return context_.get(); }

QWindow* GlCanvas::surface() const { return surface_; }

void GlCanvas::startGl()
{
    started_ = true;
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(surface_->requestedFormat());
    QString error;
    if (!context_->create())
        error = QStringLiteral("no OpenGL context");
    else if (!context_->makeCurrent(surface_))
        error = QStringLiteral("the OpenGL context cannot draw on the canvas");
    else
        renderer_.initialize(&error);
    if (!renderer_.isInitialized()) {
        startError_ = error;
        emit startFailed(error);
    }
}

bool GlCanvas::makeCurrent()
{
    if (!started_) {
        if (!surface_->handle())
            return false;
        startGl();
    }
    return renderer_.isInitialized() && context_->makeCurrent(surface_);
}

void GlCanvas::releaseGl()
{
    if (!renderer_.isInitialized() || !context_)
        return;
    // The native window may be gone already (its top-level closed); the GPU
    // copies are freed on a surface of their own then.
    QOffscreenSurface spare;
    if (!context_->makeCurrent(surface_)) {
        spare.setFormat(context_->format());
        spare.create();
        if (!context_->makeCurrent(&spare))
            return;
    }
    renderer_.releaseResources();
    context_->doneCurrent();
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
    surface_->requestUpdate();
}

void GlCanvas::scheduleFrame()
{
    if (!renderer_.isInitialized() || !preview_) {
        surface_->requestUpdate();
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
    if (preview_ && makeCurrent()) {
        const bool done = renderer_.uploadChanged(preview_->scene, kUploadStep);
        if (!done) {
            uploadTimer_.start();
            return;
        }
    }
    surface_->requestUpdate();
}

void GlCanvas::paintSurface()
{
    if (!surface_->isExposed() || !makeCurrent())
        return;
    const qreal ratio = surface_->devicePixelRatio();
    const int pixelWidth = static_cast<int>(surface_->width() * ratio);
    const int pixelHeight = static_cast<int>(surface_->height() * ratio);
    drawScene(pixelWidth, pixelHeight);
    context_->swapBuffers(surface_);
    emit frameSwapped();
}

void GlCanvas::drawScene(int pixelWidth, int pixelHeight)
{
    if (preview_) {
        // Canvas points are logical pixels; only the aspect reaches the projection.
        preview_->scene.viewport().setSize(width(), height());
        renderer_.render(preview_->scene, pixelWidth, pixelHeight);
        return;
    }
    QOpenGLFunctions* gl = context_->functions();
    gl->glViewport(0, 0, pixelWidth, pixelHeight);
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

QImage GlCanvas::grabFramebuffer()
{
    if (!makeCurrent())
        return {};
    const qreal ratio = surface_->devicePixelRatio();
    const QSize pixels(std::max(1, static_cast<int>(width() * ratio)), std::max(1, static_cast<int>(height() * ratio)));
    QOpenGLFramebufferObject target(pixels, QOpenGLFramebufferObject::Depth);
    if (!target.bind())
        return {};
    drawScene(pixels.width(), pixels.height());
    QImage image = target.toImage(false);
    target.release();
    image.setDevicePixelRatio(ratio);
    return image;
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
    surface_->requestUpdate();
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
