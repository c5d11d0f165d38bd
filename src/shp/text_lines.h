#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skelvar {

// One line of a text file: its characters without the line end, the line
// end itself ("\r\n", "\n", "\r" or empty for a last line without one), and
// the byte offset where the line starts.
struct TextLine {
    std::string_view text;
    std::string_view terminator;
    std::size_t offset = 0;
};

// Walks the lines of a text held in memory without copying it. A line may be
// as long as the text; nothing is allocated per line.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}
    // Fills line with the next line; false at the end of the text.
    bool next(TextLine& line);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Text files of the ship family are small; anything above this is refused
// before it is read, so a wrong file picked by mistake cannot exhaust memory.
inline constexpr std::uint64_t kMaxShipTextFileBytes = 64ull * 1024 * 1024;

// Reads a whole text file; throws FormatError when it cannot be read or is
// larger than maxBytes.
std::string readTextFile(const std::string& path, std::uint64_t maxBytes = kMaxShipTextFileBytes);

} // namespace skelvar
