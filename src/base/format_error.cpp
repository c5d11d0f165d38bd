#include "base/format_error.h"

namespace skelvar {

namespace {
std::string describe(const std::string& file, std::int64_t offset, const std::string& expected)
{
    std::string text = file.empty() ? std::string("input") : file;
    text += ": at byte offset " + std::to_string(offset) + ": expected " + expected;
    return text;
}
} // namespace

FormatError::FormatError(std::string file, std::int64_t offset, std::string expected)
    : std::runtime_error(describe(file, offset, expected)),
      file_(std::move(file)), offset_(offset), expected_(std::move(expected))
{
}

FormatError::FormatError(WholeMessage, std::string file, std::string message)
    : std::runtime_error(message), file_(std::move(file)), offset_(0), expected_(std::move(message))
{
}

FileReadError::FileReadError(std::string file, const std::string& reason)
    : FormatError(WholeMessage{}, file, "cannot open " + file + ": " + reason)
{
}

} // namespace skelvar
