/*
 * Reports a caught failure through the workspace, naming the failure's own file, else path.
 */
#include "app/failure_report.h"

#include "app/workspace.h"

namespace skelvar {

void reportFailure(Workspace& ws, const std::string& what, const std::string& path, std::exception_ptr failure)
{
    ws.reportFileError(what, failedFile(failure, path), describeFailure(failure));
}

} // namespace skelvar
