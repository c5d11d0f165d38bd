/*
 * Formats per-file problems and turns a caught exception into one, refining the message by the
 * exception's type.
 */
#include "batch/file_problem.h"

#include "base/format_error.h"

namespace skelvar {

std::string problemLine(const CheckProblem& problem)
{
    return problem.file + ": " + problem.message;
}

CheckProblem problemFromFailure(const std::string& file, std::exception_ptr failure)
{
    CheckProblem problem{file, std::nullopt, describeFailure(failure)};
    // Rethrowing is how the failure's type is found, and any other exception keeps the
    // describeFailure text.
    try {
        std::rethrow_exception(failure);
    } catch (const FileReadError&) {
        // "cannot open FILE: reason"
        const std::string prefix = "cannot open " + file + ": ";
        if (problem.message.starts_with(prefix))
            problem.message = "cannot be read: " + problem.message.substr(prefix.size());
    } catch (const FormatError& e) {
        problem.offset = e.offset();
        problem.message = "at byte offset " + std::to_string(e.offset()) + ": expected " + e.expected();
    } catch (...) {
    }
    // A message that begins with the file's name and ": " loses that prefix, since problemLine
    // puts the name in front.
    if (problem.message.starts_with(file + ": "))
        problem.message.erase(0, file.size() + 2);
    return problem;
}

} // namespace skelvar
