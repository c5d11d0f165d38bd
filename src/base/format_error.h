#pragma once
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace skelvar {

// Every failure of a file operation the user can be told about: a file that
// does not hold what its format promises, or a save that cannot be done.
// Carries the file it concerns when that is known.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& message, std::string file = {})
        : std::runtime_error(message), file_(std::move(file))
    {
    }

    // The file the failure concerns; empty when not known.
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

// A file that does not hold what its format promises: names the file, the
// byte offset where reading went wrong, and what was expected there.
class FormatError : public FileError {
public:
    FormatError(std::string file, std::int64_t offset, std::string expected);

    std::int64_t offset() const { return offset_; }
    const std::string& expected() const { return expected_; }

protected:
    // A complete message of its own rather than "file: at byte offset ...".
    struct WholeMessage {};
    FormatError(WholeMessage, std::string file, std::string message);

private:
    std::int64_t offset_;
    std::string expected_;
};

// A file that cannot be read at all (missing, a folder, no permission): the
// message names the file and the system's reason, e.g.
// "cannot open ship.peo: No such file or directory".
class FileReadError : public FormatError {
public:
    FileReadError(std::string file, const std::string& reason);
};

// A save that cannot be done as asked (a value that does not fit its field,
// a file that cannot be written). Nothing on disk has changed when it is thrown.
class SaveError : public FileError {
public:
    using FileError::FileError;
};

inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

// The text a command shows for a failure caught at its boundary: the
// message of a FileError or any other standard exception, kOutOfMemoryMessage
// when memory ran out. Every command boundary (workspace, command line,
// batch repairs) turns failures into text through here, so the same failure
// reads the same everywhere.
std::string describeFailure(std::exception_ptr failure);

// The file a failure concerns (FileError::file()), or fallback when it names
// none.
std::string failedFile(std::exception_ptr failure, const std::string& fallback);

// Runs body and returns true; when it throws a standard exception, passes
// the exception to onFailure and returns false. Anything else is not a
// failure a command can report and goes on up.
template <typename Body, typename OnFailure>
bool catchFailure(Body&& body, OnFailure&& onFailure)
{
    try {
        body();
        return true;
    } catch (const std::exception&) {
        onFailure(std::current_exception());
    }
    return false;
}

} // namespace skelvar
