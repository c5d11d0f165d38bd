#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QOpenGLContext>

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

} // namespace
} // namespace skelvar
