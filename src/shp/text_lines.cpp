#include "shp/text_lines.h"

#include "base/byte_io.h"

namespace skelvar {

bool LineCursor::next(TextLine& line)
{
    if (pos_ >= text_.size())
        return false;
    const std::size_t start = pos_;
    // One compare pair per character: a search for either of two characters
    // through the library would make a call per character.
    const char* const data = text_.data();
    std::size_t end = start;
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
