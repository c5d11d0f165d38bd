#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace skelvar {

// A file that does not hold what its format promises: names the file, the
// byte offset where reading went wrong, and what was expected there.
class FormatError : public std::runtime_error {
public:
    FormatError(std::string file, std::int64_t offset, std::string expected);

    const std::string& file() const { return file_; }
    std::int64_t offset() const { return offset_; }
    const std::string& expected() const { return expected_; }

protected:
    // A complete message of its own rather than "file: at byte offset ...".
    struct WholeMessage {};
    FormatError(WholeMessage, std::string file, std::string message);

private:
    std::string file_;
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
class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace skelvar
