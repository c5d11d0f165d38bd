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

private:
    std::string file_;
    std::int64_t offset_;
    std::string expected_;
};

// A save that cannot be done as asked (a value that does not fit its field,
// a file that cannot be written). Nothing on disk has changed when it is thrown.
class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace skelvar
