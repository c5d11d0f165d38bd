#include "shp/text_lines.h"

#include "base/byte_io.h"

namespace skelvar {

bool LineCursor::next(TextLine& line)
{
    if (pos_ >= text_.size())
        return false;
    const std::size_t start = pos_;
    std::size_t end = text_.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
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
