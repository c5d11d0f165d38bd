/*
 * Measures startup and turning time when the SKELVAR_MEASURE environment variable asks for it,
 * prints the results to standard output, and then quits the program. A 10 ms precise timer samples
 * wall and thread processor clocks; between loadStarting and the first frame counted, the longest
 * gap between ticks shows how long the interface thread was kept from its loop. Each frame the
 * canvas swaps calls frameShown, which prints the first-frame line once the loaded ship is drawn.
 * With "turn:N" and a ship, it then posts a mouse press and one move per frame, and after N frames
 * prints the processor and wall time of the turn. loadStarting must be called for gaps to be
 * recorded.
 */
#include "ui/window_measure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <QCoreApplication>
#include <QMouseEvent>

#include "preview/navigation.h"
#include "ui/gl_canvas.h"
#include "ui/main_window.h"

namespace skelvar {

namespace {

// Seconds on the given clock, from seconds and nanoseconds combined.
double clockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Each set bit adds its button, so a mask with two bits gives two buttons.
Qt::MouseButtons qtButtons(int mask)
{
    Qt::MouseButtons buttons;
    if (mask & kMouseLeft)
        buttons |= Qt::LeftButton;
    if (mask & kMouseRight)
        buttons |= Qt::RightButton;
    if (mask & kMouseMiddle)
        buttons |= Qt::MiddleButton;
    return buttons;
}

// Pixels the pointer moves between two frames of the turn: a slow drag.
constexpr float kTurnStep = 3;

} // namespace

WindowMeasure* WindowMeasure::fromEnvironment(MainWindow& window, bool withShip)
{
    // Only "first-frame" and "turn:N" start a measure; "turn:" with 0 or no number still turns one
    // frame, and any other value measures nothing.
    const QByteArray what = qgetenv("SKELVAR_MEASURE");
    if (what.isEmpty())
        return nullptr;
    int turnFrames = 0;
    if (what.startsWith("turn:"))
        turnFrames = std::max(1, what.mid(5).toInt());
    else if (what != "first-frame")
        return nullptr;
    // The canvas's frameSwapped signal is what marks a frame shown.
    if (!window.RMCanvas1) {
        std::fprintf(stderr, "skelvar: SKELVAR_MEASURE needs the OpenGL canvas\n");
        return nullptr;
    }
    // Parented to the window, which owns it from here.
    return new WindowMeasure(window, withShip, turnFrames);
}

WindowMeasure::WindowMeasure(MainWindow& window, bool withShip, int turnFrames)
    : QObject(&window), window_(window), withShip_(withShip), turnFrames_(turnFrames)
{
    clock_.start();
    // A tick arrives every 10 ms when the loop is free, so a gap much longer than that is time the
    // interface thread spent elsewhere.
    ticker_.setInterval(10);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &WindowMeasure::tick);
    ticker_.start();
    connect(window_.RMCanvas1, &GlCanvas::frameSwapped, this, &WindowMeasure::frameShown);
}

void WindowMeasure::loadStarting()
{
    loading_ = true;
    lastTickWall_ = static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
    lastTickThread_ = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

void WindowMeasure::tick()
{
    const double wall = static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
    const double thread = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
    // Gaps count only during the load and before the frame counted.
    if (loading_ && !firstFrameSeen_) {
        longestWall_ = std::max(longestWall_, wall - lastTickWall_);
        longestThread_ = std::max(longestThread_, thread - lastTickThread_);
    }
    lastTickWall_ = wall;
    lastTickThread_ = thread;
}

void WindowMeasure::frameShown()
{
    GlCanvas& canvas = *window_.RMCanvas1;
    if (!firstFrameSeen_) {
        // The frame that counts shows the loaded ship (or, with no ship asked
        // for, the empty workspace).
        if (withShip_ && (!window_.workspace().shipLoaded || window_.busy() || canvas.lastStats().trianglesDrawn == 0))
            return;
        // The wait that ends with this frame is the frame's own drawing,
        // told apart from the load's.
        const double frameThread = clockSeconds(CLOCK_THREAD_CPUTIME_ID) - lastTickThread_;
        // The timer stops, so no gaps are recorded after this.
        firstFrameSeen_ = true;
        ticker_.stop();
        std::printf("skelvar-measure first-frame canvas=%dx%d wall-ms=%.1f gap-wall-ms=%.1f gap-thread-ms=%.1f "
                    "frame-thread-ms=%.1f\n",
                    static_cast<int>(canvas.width() * canvas.devicePixelRatioF()),
                    static_cast<int>(canvas.height() * canvas.devicePixelRatioF()),
                    static_cast<double>(clock_.nsecsElapsed()) * 1e-6, longestWall_ * 1000, longestThread_ * 1000,
                    frameThread * 1000);
        std::fflush(stdout);
        // The turn needs a ship: in "first-frame" mode or without a ship, the program quits right
        // after the first line.
        if (turnFrames_ == 0 || !withShip_) {
            finish();
            return;
        }
        turned_ = 0;
        turnStep();
        return;
    }
    // After the turn has ended, turned_ is -1 and later frames are ignored.
    if (turned_ < 0)
        return;
    ++turned_;
    // Worked example for "turn:3": the first frame posts the press and a move to x+3, the next two
    // frames post moves to x+6 and x+9, and the third frame after the first prints frames=3.
    if (turned_ < turnFrames_) {
        turnStep();
        return;
    }
    // Processor time of the whole process, so work on other threads counts too.
    const double process = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - turnStartProcess_;
    const double wall = static_cast<double>(clock_.nsecsElapsed()) * 1e-9 - turnStartWall_;
    std::printf("skelvar-measure turn frames=%d cpu-ms=%.1f wall-ms=%.1f\n", turned_, process * 1000, wall * 1000);
    std::fflush(stdout);
    turned_ = -1;
    finish();
}

void WindowMeasure::turnStep()
{
    // Real mouse events through the event loop, as a drag with the turning
    // button reaches the canvas.
    GlCanvas* canvas = window_.RMCanvas1;
    const Qt::MouseButtons buttons = qtButtons(mouseMasks(window_.preferences().MouseControl).turn);
    // x & -x keeps the lowest set bit: Left and Right together (3) give Left. A press names one
    // button, while the state passes all of them.
    const Qt::MouseButton button = static_cast<Qt::MouseButton>(buttons.toInt() & -buttons.toInt());
    if (turned_ == 0) {
        // Pressed at a quarter of the width, which leaves room to the right for the moves.
        pressX_ = static_cast<float>(canvas->width()) / 4;
        pressY_ = static_cast<float>(canvas->height()) / 2;
        const QPointF at(pressX_, pressY_);
        QCoreApplication::postEvent(canvas, new QMouseEvent(QEvent::MouseButtonPress, at, canvas->mapToGlobal(at),
                                                            button, buttons, Qt::NoModifier));
        // Turn timing starts when the press is posted.
        turnStartProcess_ = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        turnStartWall_ = static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
    }
    // Each move lands 3 px beyond the last: x = press + 3 × (turned_ + 1).
    const QPointF to(pressX_ + kTurnStep * static_cast<float>(turned_ + 1), pressY_);
    QCoreApplication::postEvent(canvas, new QMouseEvent(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton,
                                                        buttons, Qt::NoModifier));
}

void WindowMeasure::finish()
{
    // The program ends as after any quit, its clean-up included.
    QCoreApplication::exit(0);
}

} // namespace skelvar
