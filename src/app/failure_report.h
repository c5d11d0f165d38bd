#pragma once
#include <exception>
#include <string>

#include "base/format_error.h"

namespace skelvar {

class Workspace;

// Shows a failure caught at a command's boundary as what + the file + the
// failure's text (describeFailure). The file is the one the failure names,
// else path.
void reportFailure(Workspace& ws, const std::string& what, const std::string& path, std::exception_ptr failure);

// Runs body; a failure is reported as above and gives false.
template <typename Body>
bool runReportingFailure(Workspace& ws, const std::string& what, const std::string& path, Body&& body)
{
    return catchFailure(body, [&](std::exception_ptr failure) { reportFailure(ws, what, path, failure); });
}

} // namespace skelvar
