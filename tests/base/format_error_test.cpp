/*
 * Tests how caught failures become text: describeFailure turns an exception_ptr into a message,
 * failedFile picks the file a failure names or else a fallback, and catchFailure runs a callable,
 * reports standard failures through a callback and returns whether the call finished without
 * failing. FormatError carries a file, a byte offset and what was expected, SaveError a message
 * and an optional file, and both are FileErrors.
 */
#include "base/format_error.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace skelvar {
namespace {

// Throws e and captures it, giving an exception_ptr like one a command boundary would hold after a
// catch.
template <typename E>
std::exception_ptr thrown(const E& e)
{
    try {
        throw e;
    } catch (...) {
        return std::current_exception();
    }
}

// Every command boundary turns what it caught into text the same way.
TEST(FormatError, EveryFailureReadsTheSameAtEveryBoundary)
{
    struct Case {
        const char* what;
        std::exception_ptr failure;
        std::string text;
        std::string file; // failedFile with the fallback "given.peo"
    };
    // A FormatError with an empty file reads as "input" and leaves failedFile to its fallback, as
    // does every failure here that names no file.
    const Case cases[] = {
        {"format error", thrown(FormatError("ship.peo", 68, "an object record")),
         "ship.peo: at byte offset 68: expected an object record", "ship.peo"},
        {"format error without a file", thrown(FormatError("", 4, "the version")),
         "input: at byte offset 4: expected the version", "given.peo"},
        {"save error", thrown(SaveError("Cannot save: a name holds a NUL character")),
         "Cannot save: a name holds a NUL character", "given.peo"},
        {"save error naming its file", thrown(SaveError("disk full", "other.peo")), "disk full", "other.peo"},
        {"out of memory", thrown(std::bad_alloc()), "Out of memory", "given.peo"},
        {"other standard error", thrown(std::runtime_error("cannot read")), "cannot read", "given.peo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describeFailure(c.failure), c.text);
        EXPECT_EQ(failedFile(c.failure, "given.peo"), c.file);
    }
}

TEST(FormatError, FormatAndSaveErrorsAreFileErrors)
{
    EXPECT_THROW(throw FormatError("a.mex", 0, "the header"), FileError);
    EXPECT_THROW(throw SaveError("refused"), FileError);
    const FormatError e("a.mex", 12, "a chunk");
    EXPECT_EQ(e.file(), "a.mex");
    EXPECT_EQ(e.offset(), 12);
    EXPECT_EQ(e.expected(), "a chunk");
}

TEST(FormatError, CatchFailureReportsStandardFailuresOnly)
{
    std::string seen;
    auto record = [&](std::exception_ptr f) { seen = describeFailure(f); };
    EXPECT_TRUE(catchFailure([] {}, record));
    EXPECT_EQ(seen, "");
    EXPECT_FALSE(catchFailure([] { throw SaveError("refused"); }, record));
    EXPECT_EQ(seen, "refused");
    EXPECT_FALSE(catchFailure([] { throw std::bad_alloc(); }, record));
    EXPECT_EQ(seen, kOutOfMemoryMessage);
    // A thrown int is not a standard failure, so catchFailure lets it propagate instead of
    // reporting it.
    EXPECT_THROW(catchFailure([] { throw 7; }, record), int) << "not a failure a command can report";
}

} // namespace
} // namespace skelvar
