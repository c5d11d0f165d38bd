#include "shp/text_lines.h"

#include <filesystem>
#include <fstream>

#include "base/format_error.h"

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
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        throw FormatError(path, 0, "a file that can be opened for reading");
    if (size > maxBytes)
        throw FormatError(path, 0, "a text file of at most " + std::to_string(maxBytes) + " bytes (it has " +
                                       std::to_string(size) + ")");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FormatError(path, 0, "a file that can be opened for reading");
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(text.data(), static_cast<std::streamsize>(size)))
        throw FormatError(path, 0, "a readable file");
    return text;
}

} // namespace skelvar
