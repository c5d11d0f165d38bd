#pragma once
#include <string>

namespace skelvar {

enum class StatusLabel { Main, Secondary };      // lblStatus, lblStatus2
enum class ProgressBar { Overall, Secondary };  // prgLoadTextures, prgStatus2

// What long operations report while they run: the two status labels, the two
// progress bars, the status bar panels, and a chance for the window to handle
// pending events. The default does nothing, which is what a command line or a
// test wants.
class StatusReporter {
public:
    virtual ~StatusReporter() = default;
    virtual void setStatus(StatusLabel label, const std::string& text) {}
    virtual void setProgressRange(ProgressBar bar, int maximum) {}
    virtual void setProgress(ProgressBar bar, int value) {}
    // Status bar panel (0-based): panel 1 shows the geometry variant.
    virtual void setStatusPanel(int panel, const std::string& text) {}
    virtual void processEvents() {}
};

// A reporter that discards everything.
inline StatusReporter& nullStatus()
{
    static StatusReporter instance;
    return instance;
}

} // namespace skelvar
