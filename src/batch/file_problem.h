#pragma once
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace skelvar {

// One thing wrong with one file.
struct CheckProblem {
    std::string file;
    std::optional<std::int64_t> offset; // the byte offset, when the reader names one
    std::string message;                // what is wrong, without the file's name in front
};

// "FILE: MESSAGE", the line a problem is shown as.
std::string problemLine(const CheckProblem& problem);

// A failure caught while reading or writing `file`, as a problem: a format
// error keeps its offset and what was expected there; a file that cannot be
// opened says why; the file is named once.
CheckProblem problemFromFailure(const std::string& file, std::exception_ptr failure);

} // namespace skelvar
