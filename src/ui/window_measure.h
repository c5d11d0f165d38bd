#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace skelvar {

class MainWindow;

// Measures the window for the performance table (scripts/bench); nobody
// else sets SKELVAR_MEASURE. Values:
//   first-frame  the window quits as soon as its canvas has shown the ship
//                given on the command line (or, with none, its first frame
//                of the empty workspace) and prints one line: the canvas's
//                size, the longest wait of the event loop during the load
//                (reading, building, sending the ship to the GPU) and the
//                wait that ends with the first frame (its drawing);
//   turn:N       the same, then the view is turned by N mouse moves on the
//                canvas, each waiting for its frame, and a second line tells
//                the processor time those frames took.
// The event loop's waits are measured by a timer that fires every 10 ms: a
// wait is the time between two of its ticks, on the clock and in the
// processor time of the interface thread (the second leaves out the time a
// busy machine kept the thread from running at all).
class WindowMeasure : public QObject {
    Q_OBJECT
public:
    // No value unless SKELVAR_MEASURE asks for a measurement.
    static WindowMeasure* fromEnvironment(MainWindow& window, bool withShip);

    // The load begins (the waits are counted from here).
    void loadStarting();

private:
    WindowMeasure(MainWindow& window, bool withShip, int turnFrames);
    void tick();
    void frameShown();
    void turnStep();
    void finish();

    MainWindow& window_;
    bool withShip_;
    int turnFrames_;
    QTimer ticker_;
    QElapsedTimer clock_;
    bool loading_ = false;
    bool firstFrameSeen_ = false;
    double lastTickWall_ = 0, lastTickThread_ = 0;
    double longestWall_ = 0, longestThread_ = 0;
    // Turning: frames shown so far and where the drag began.
    int turned_ = -1;
    double turnStartProcess_ = 0, turnStartWall_ = 0;
    float pressX_ = 0, pressY_ = 0;
};

} // namespace skelvar
