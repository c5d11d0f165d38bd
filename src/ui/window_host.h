#pragma once
#include <array>
#include <functional>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "app/ui_host.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace skelvar {

// The widgets the workspace reports into.
struct StatusWidgets {
    QLabel* status = nullptr;   // lblStatus
    QLabel* status2 = nullptr;  // lblStatus2
    QProgressBar* overall = nullptr;   // prgLoadTextures
    QProgressBar* secondary = nullptr; // prgStatus2
    std::array<QLabel*, 4> panels{};   // StatusBar1
};

// Spaces out the window's redraws while a long command runs. A window that
// holds an OpenGL canvas is composed whole at every redraw; with a software
// driver that costs more than a bar's step is worth (a progress bar asks for
// its redraw at once, at every step). So while pacing, a redraw waits until
// the command has worked kRedrawWork of the interface thread's processor
// time, or kRedrawWait has passed on the clock, since the last one. Input and
// timers are handled at every pump all the same, and nothing is held back
// while a dialog is open or once the command is done.
class RedrawPacer : public QObject {
public:
    static constexpr double kRedrawWork = 0.2;  // seconds of the interface thread's processor time
    static constexpr qint64 kRedrawWait = 1000; // milliseconds on the clock

    explicit RedrawPacer(QWidget* window);
    // Redraws are paced from now until setPacing(false).
    void setPacing(bool pacing);
    // Handles the events waiting.
    void pump();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool redrawDue() const;

    QWidget* window_;
    void releaseHeld();

    bool pacing_ = false;
    bool held_ = false;
    QElapsedTimer sinceRedraw_;
    double workAtRedraw_ = 0;
};

// The UiHost of the main window: message boxes with the workspace's texts
// and buttons, the file dialog, the colour dialog, the status labels and
// progress bars, and the event pump that keeps the window painting while a
// long command runs.
class WindowUiHost : public UiHost {
public:
    explicit WindowUiHost(QWidget* parent) : parent_(parent), pacer_(parent) { pumpClock_.start(); }

    void setWidgets(const StatusWidgets& widgets) { widgets_ = widgets; }
    // Called when the workspace asks for a render.
    void setRenderRequest(std::function<void()> render) { render_ = std::move(render); }
    // Called when a command reports (a status line, a bar, a message box).
    void setReporting(std::function<void()> reporting) { reporting_ = std::move(reporting); }

    void showMessage(const std::string& text) override;
    MessageAnswer ask(const std::string& text, MessageButtons buttons) override;
    bool askYesNoWarning(const std::string& text, const std::string& title) override;
    std::optional<ChosenFile> chooseOpenFile(const OpenFileRequest& request) override;
    std::optional<ChosenFile> chooseSaveFile(const OpenFileRequest& request) override;
    std::optional<long> chooseColour(long initial) override;
    void requestRender() override;
    bool openTextFile(const std::string& path) override;

    void setStatus(StatusLabel label, const std::string& text) override;
    void setProgressRange(ProgressBar bar, int maximum) override;
    void setProgress(ProgressBar bar, int value) override;
    void setStatusPanel(int panel, const std::string& text) override;
    void processEvents() override;
    // A long command runs: the window's redraws are spaced out (see RedrawPacer).
    void setPacing(bool pacing) { pacer_.setPacing(pacing); }

    // Colour dialogs open as this child of the window, so a test can answer
    // the real dialog.
    static constexpr const char* kColourDialogName = "colourDialog";

    // The file chosen last in an open dialog (empty when cancelled).
    const ChosenFile& lastChosen() const { return lastChosen_; }

    // The warning question's object name, so a test can answer the real box.
    static constexpr const char* kWarningQuestionName = "warningQuestion";

    // Tests answer the dialogs instead of a person: a chooser replaces the
    // file dialog, an answerer the message boxes (it gets the text and the
    // buttons and returns the answer; messages get MessageButtons::Ok).
    std::function<std::optional<ChosenFile>(const OpenFileRequest&)> fileChooser;
    std::function<std::optional<ChosenFile>(const OpenFileRequest&)> saveFileChooser;
    std::function<MessageAnswer(const std::string&, MessageButtons)> answerer;
    // Replaces the desktop's text viewer (tests: false, so the program's own
    // window shows the file).
    std::function<bool(const std::string&)> desktopTextViewer;

private:
    void reporting()
    {
        if (reporting_)
            reporting_();
    }

    QWidget* parent_;
    StatusWidgets widgets_;
    std::function<void()> render_;
    std::function<void()> reporting_;
    ChosenFile lastChosen_;
    QElapsedTimer pumpClock_;
    RedrawPacer pacer_;
};

// "Name (*.a)|*.a|Other (*.b)|*.b" as a Qt filter list "Name (*.a);;Other (*.b)".
QString qtFileFilter(const std::string& filter);

} // namespace skelvar
