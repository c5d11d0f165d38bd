#pragma once
#include <functional>

namespace skelvar {

// How the window runs a command.
enum class CommandKind {
    // A click's worth of work: the window follows the documents afterwards.
    Quick,
    // A long one: the progress bars and the wait cursor show while it runs.
    Long,
    // A long one whose progress the user watches (a load, a save): the
    // "General" page with its progress bars, status lines and log comes
    // forward first and stays in front; one click on a tab goes back.
    Progress,
    // Only the view moves (a drag on the preview, a press that may start a
    // drag): refused without a sound while another command runs, and nothing
    // is redrawn afterwards but what the command redraws itself.
    View,
};

// How a page or window beside the main window runs a command: refused while
// another runs, failures shown, the window redrawn afterwards. Returns false
// when refused.
using CommandRunner = std::function<bool(const std::function<void()>& command, CommandKind kind)>;

} // namespace skelvar
