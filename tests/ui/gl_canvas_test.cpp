#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "preview/pick_target.h"
#include "preview/preview_scene.h"
#include "ui/gl_canvas.h"
#include "ui/gl_test_support.h"

namespace skelvar {
namespace {

// A canvas showing one white square (half the view wide) after a reset view.
struct CanvasStage {
    PreviewScene preview;
    MouseDragState drag;
    GlCanvas canvas;

    CanvasStage()
    {
        initScene(preview, 1);
        preview.rig.viewScale = 1;
        auto frame = Frame::create(preview.rig.modelRoot);
        auto mesh = Mesh::create();
        // Clockwise as the reset camera (looking down -Z, +X up, +Y right) sees it.
        Face f;
        f.addCorner(-0.5f, -0.5f, 0);
        f.addCorner(0.5f, -0.5f, 0);
        f.addCorner(0.5f, 0.5f, 0);
        f.addCorner(-0.5f, 0.5f, 0);
        mesh->addFace(f);
        mesh->setRenderMode(kRenderSolidUnlit);
        frame->setName("peo_Hull");
        frame->addVisual(mesh);
        // Object 0 of the preview's records, as a load would make it.
        SceneItem hull;
        hull.mesh = mesh;
        hull.frame = frame;
        hull.name = "Hull";
        hull.shown = true;
        preview.objectItems.push_back(hull);
        canvas.resize(80, 80);
        canvas.setPreview(&preview, &drag);
        resetView(preview, drag, -1, -1, {});
    }

    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent e(type, at, canvas.mapToGlobal(at), button, held, modifiers);
        QCoreApplication::sendEvent(&canvas, &e);
    }
};

TEST(GlCanvas, MasksOfQtButtons)
{
    EXPECT_EQ(buttonMask(Qt::LeftButton), kMouseLeft);
    EXPECT_EQ(buttonMask(Qt::LeftButton | Qt::RightButton), 3);
    EXPECT_EQ(buttonMask(Qt::LeftButton | Qt::MiddleButton), 5);
    EXPECT_EQ(shiftMask(Qt::ShiftModifier), kShiftMask);
    EXPECT_EQ(shiftMask(Qt::ControlModifier), 0);
}

// A screen reader meets one canvas under the preview's name, not the native
// window's container inside it as an unnamed filler.
TEST(GlCanvas, IsReadAsOneNamedCanvas)
{
    test::guiApplication();
    GlCanvas canvas;
    canvas.setAccessibleName("3D preview");
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&canvas);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::Canvas);
    EXPECT_EQ(reader->text(QAccessible::Name), "3D preview");
    EXPECT_EQ(reader->childCount(), 0);
    EXPECT_EQ(reader->child(0), nullptr);
}

TEST(GlCanvas, DrawsTheSceneAndTurnsClicksIntoPicksAndDragsIntoTurns)
{
    test::guiApplication();
    SKELVAR_NEED_GL();
    CanvasStage s;
    s.canvas.show();
    QCoreApplication::processEvents();
    // A context can be made here: a canvas that does not start is a fault.
    ASSERT_TRUE(s.canvas.context() && s.canvas.context()->isValid());
    ASSERT_EQ(s.canvas.startError().toStdString(), "");

    const QImage image = s.canvas.grabFramebuffer();
    const int w = image.width(), h = image.height();
    ASSERT_GT(w, 0);
    EXPECT_GT(qRed(image.pixel(w / 2, h / 2)), 240);
    EXPECT_LT(qRed(image.pixel(2, 2)), 16);

    std::vector<QPointF> picks;
    QObject::connect(&s.canvas, &GlCanvas::pickRequested, [&](float x, float y) { picks.emplace_back(x, y); });
    QString readout;
    QObject::connect(&s.canvas, &GlCanvas::readoutChanged, [&](const QString& t) { readout = t; });

    s.send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {40, 40});
    s.send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {40, 40});
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], QPointF(40, 40));
    EXPECT_EQ(objectUnderPoint(s.preview, 40, 40), std::optional<int>(0));

    // A left drag of 50 pixels turns the orbit by the navigation's quaternion
    // and suppresses the pick.
    s.send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 40});
    s.send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {60, 40});
    s.send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {60, 40});
    EXPECT_EQ(picks.size(), 1u);
    const Quaternion q = s.preview.rig.orbit->rotation(s.preview.rig.pivot.get());
    EXPECT_NEAR(q.s, std::cos(0.5), 1e-6);
    EXPECT_NEAR(q.x, -std::sin(0.5), 1e-6);
    EXPECT_TRUE(readout.startsWith(" rX:-0.47"));
}

// Records the input events that reach a widget, with where they are.
struct InputLog : QObject {
    std::vector<std::pair<QEvent::Type, QPointF>> events;
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            events.emplace_back(e->type(), static_cast<QMouseEvent*>(e)->position());
            break;
        case QEvent::Wheel:
            events.emplace_back(e->type(), static_cast<QWheelEvent*>(e)->position());
            break;
        case QEvent::KeyPress:
            events.emplace_back(e->type(), QPointF());
            break;
        default:
            break;
        }
        return false;
    }
};

TEST(GlCanvas, InputOnItsNativeWindowReachesTheCanvasHandlersAtTheSamePoint)
{
    test::guiApplication();
    SKELVAR_NEED_GL();
    // The canvas beside another control that holds the keyboard focus.
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* edit = new QLineEdit(&top);
    layout->addWidget(edit);
    CanvasStage s;
    s.canvas.setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(&s.canvas);
    s.canvas.setFixedSize(80, 80);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    edit->setFocus();
    QWindow* surface = s.canvas.surface();
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(surface));
    EXPECT_EQ(surface->size(), s.canvas.size());

    InputLog log;
    s.canvas.installEventFilter(&log);
    const QPointF at(30, 50), global = s.canvas.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QWheelEvent wheel(at, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    for (QEvent* e : std::initializer_list<QEvent*>{&press, &move, &release, &twice, &wheel, &key}) {
        SCOPED_TRACE(e->type());
        log.events.clear();
        QCoreApplication::sendEvent(surface, e);
        ASSERT_EQ(log.events.size(), 1u);
        EXPECT_EQ(log.events[0].first, e->type());
        if (e != &key) {
            EXPECT_EQ(log.events[0].second, at);
        }
    }
    // A move with no button held is no gesture (the canvas tracks no
    // hover): it reaches no handler and asks for no frame.
    log.events.clear();
    QMouseEvent hover(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &hover);
    EXPECT_TRUE(log.events.empty());
    // A press on the window gives the canvas the focus, as a click on any
    // widget does; the native window itself never takes it.
    EXPECT_EQ(top.focusWidget(), &s.canvas);

    // A click through the window system: the pick is at the clicked point.
    std::vector<QPointF> picks;
    QObject::connect(&s.canvas, &GlCanvas::pickRequested, [&](float x, float y) { picks.emplace_back(x, y); });
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], QPointF(40, 40));
}

TEST(GlCanvas, ItsFramesReachTheScreenInItsPlaceAfterAResizeAndWhenShownAgain)
{
    test::guiApplication();
    SKELVAR_NEED_GL();
    CanvasStage s;
    // Away from the corner where other windows of the tests open.
    s.canvas.move(s.canvas.screen()->geometry().bottomRight() - QPoint(120, 120));
    QSignalSpy frames(&s.canvas, &GlCanvas::frameSwapped);
    s.canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.canvas));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frames.isEmpty(); }, 5000));
    ASSERT_EQ(s.canvas.startError().toStdString(), "");

    // What the screen shows where the canvas is: the white square in the
    // middle, the black background at the edge.
    const auto screenShows = [&] {
        QCoreApplication::processEvents();
        const QImage shown = s.canvas.screen()->grabWindow(s.canvas.surface()->winId()).toImage();
        return std::pair(shown.isNull() ? 0 : qRed(shown.pixel(shown.width() / 2, shown.height() / 2)),
                         shown.isNull() ? 255 : qRed(shown.pixel(2, 2)));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenShows().first > 240; }, 5000));
    EXPECT_LT(screenShows().second, 16);

    // Made smaller (the window system shows nothing new then), it draws at
    // its new size.
    frames.clear();
    s.canvas.resize(60, 60);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frames.isEmpty(); }, 5000));
    EXPECT_EQ(s.canvas.surface()->size(), QSize(60, 60));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenShows().first > 240; }, 5000));

    // Hidden and shown again (as with its tab), it draws again.
    s.canvas.hide();
    QCoreApplication::processEvents();
    frames.clear();
    s.canvas.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frames.isEmpty(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenShows().first > 240; }, 5000));
}

} // namespace
} // namespace skelvar
