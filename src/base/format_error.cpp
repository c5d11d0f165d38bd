/*
 * Builds the messages of the file error types, and turns a caught exception pointer into the text
 * and the file a command reports by rethrowing it and catching it by type.
 */
#include "base/format_error.h"

#include <new>

namespace skelvar {

namespace {
std::string describe(const std::string& file, std::int64_t offset, const std::string& expected)
{
    // A failure with no known file still reads as a message: file "" at offset 12 gives "input: at
    // byte offset 12: expected ...".
    std::string text = file.empty() ? std::string("input") : file;
    text += ": at byte offset " + std::to_string(offset) + ": expected " + expected;
    return text;
}
} // namespace

FormatError::FormatError(std::string file, std::int64_t offset, std::string expected)
    : FileError(describe(file, offset, expected), file), offset_(offset), expected_(std::move(expected))
{
}

std::string describeFailure(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryMessage;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
    // Only a null pointer reaches here, and it yields an empty text.
    return {};
}

std::string failedFile(std::exception_ptr failure, const std::string& fallback)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const FileError& e) {
        // A FileError without a file, or any other exception, falls through to the fallback.
        if (!e.file().empty())
            return e.file();
    } catch (...) {
    }
    return fallback;
}

// The whole message is also kept as expected(), and offset() is 0.
FormatError::FormatError(WholeMessage, std::string file, std::string message)
    : FileError(message, std::move(file)), offset_(0), expected_(std::move(message))
{
}

FileReadError::FileReadError(std::string file, const std::string& reason)
    : FormatError(WholeMessage{}, file, "cannot open " + file + ": " + reason)
{
}

} // namespace skelvar
