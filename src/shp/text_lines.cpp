#include "shp/text_lines.h"

#include <cstdint>
#include <cstring>

#include "base/byte_io.h"
#include "base/prefetch.h"

namespace skelvar {

bool LineCursor::next(TextLine& line)
{
    if (pos_ >= text_.size())
        return false;
    const std::size_t start = pos_;
    const char* const data = text_.data();
    prefetchAhead(data, start, text_.size(), 1024);
    std::size_t end = start;
    // Eight characters at a time until a word holds a line end ('\n' or
    // '\r'), then one at a time up to it: a search for either of two
    // characters through the library would make a call per character.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const auto holdsByte = [](std::uint64_t word, std::uint64_t byteTimesOnes) {
        const std::uint64_t x = word ^ byteTimesOnes;
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    while (text_.size() - end >= 8) {
        std::uint64_t word;
        std::memcpy(&word, data + end, 8);
        if (holdsByte(word, '\n' * kOnes) || holdsByte(word, '\r' * kOnes))
            break;
        end += 8;
    }
    while (end < text_.size() && data[end] != '\n' && data[end] != '\r')
        ++end;
    if (end == text_.size()) {
        line = TextLine{text_.substr(start), {}, start};
        pos_ = text_.size();
        return true;
    }
    std::size_t after = end + 1;
    if (text_[end] == '\r' && after < text_.size() && text_[after] == '\n')
        ++after;
    line = TextLine{text_.substr(start, end - start), text_.substr(end, after - end), start};
    pos_ = after;
    return true;
}

std::string readTextFile(const std::string& path, std::uint64_t maxBytes)
{
    return readWholeTextFile(path, maxBytes);
}

} // namespace skelvar
