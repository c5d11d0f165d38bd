#pragma once
#include <functional>

namespace skelvar {

// How the window runs a command.
enum class CommandKind {
    // A click's worth of work: the window follows the documents afterwards.
    Quick,
    // A long one: the progress bars and the wait cursor show while it runs.
    // A page the command asks for (a load or a save asks for "General",
    // where its progress, status lines and log are) comes forward as soon
    // as the command reports anything, and stays; one click goes back.
    Long,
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
