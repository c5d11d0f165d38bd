#pragma once
#include <functional>

namespace skelvar {

// How a page or window beside the main window runs a command: refused while
// another runs, failures shown, the window redrawn afterwards (`long`: with
// the progress bars and the wait cursor). Returns false when refused.
using CommandRunner = std::function<bool(const std::function<void()>& command, bool longCommand)>;

} // namespace skelvar
