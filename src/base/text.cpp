/*
 * Text helpers that split lines into blank-separated words, read decimal numbers, pack and unpack
 * colour values, split paths, compare without case and check or recode UTF-8. Both number readers
 * reduce their input to plain decimal text and pass it to parseDecimal, whose from_chars call
 * ignores the locale. leadingNumber is lenient and yields 0 on anything it cannot read, while
 * parseNumberText accepts only a whole, finite number and leaves its output untouched otherwise.
 * latin1AsUtf8 asks isValidUtf8 whether to recode at all. No function keeps state.
 */
#include "base/text.h"

#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdlib>

namespace skelvar {

// Decimal text with "." as the point whatever the process locale says (a
// window toolkit may switch it to one with a decimal comma). Out of range
// gives infinity, which the callers refuse.
static double parseDecimal(std::string_view text)
{
    // from_chars refuses a leading '+', so "+5" is read as "5".
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    double v = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    // On this error from_chars leaves v untouched, so the sign is taken from the text: "-1e999"
    // gives -HUGE_VAL.
    if (result.ec == std::errc::result_out_of_range)
        return (!text.empty() && text[0] == '-') ? -HUGE_VAL : HUGE_VAL;
    return v;
}

std::string lineWord(std::string_view line, int n)
{
    if (n < 1)
        return {};
    std::size_t start = 0;
    // Each pass measures one word and skips the run of blanks after it. For "a, b c": word 1 ends
    // at the space at 2 and returns "a" without its comma; asking for word 2 skips to 3 and
    // returns "b"; word 3 reaches the end and returns "c".
    for (int word = 1;; ++word) {
        std::size_t end = start;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        // Only this branch keeps a trailing comma, so "a b," gives "b," as word 2.
        if (end >= line.size()) {
            // The last word runs to the end of the line.
            return word == n ? std::string(line.substr(start)) : std::string();
        }
        if (word == n) {
            std::string w(line.substr(start, end - start));
            if (!w.empty() && w.back() == ',')
                w.pop_back();
            return w;
        }
        std::size_t next = end;
        while (next < line.size() && isBlank(line[next]))
            ++next;
        start = next;
    }
}

std::string trimLeadingBlanks(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    return std::string(line.substr(i));
}

std::size_t firstBlankPos(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i)
        if (isBlank(line[i]))
            return i;
    return std::string_view::npos;
}

// Blanks inside the number are dropped, so " -1 2.5x" collects "-12.5" and gives -12.5. Leading
// newlines are skipped here, but inside the number only spaces and tabs are.
double leadingNumber(std::string_view text)
{
    std::string digits;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        digits += text[i++];
    bool any = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t')
            continue;
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            any = true;
        } else if (c == '.' && !point) {
            digits += c;
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point without digits, as in "-." or ".", gives 0.
    if (!any)
        return 0.0;
    // "D" is accepted and rewritten to "e", since from_chars reads only e or E. An exponent
    // without digits is dropped, so "2E+" gives 2.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        bool expDigits = false;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            exponent += text[j++];
            expDigits = true;
        }
        if (expDigits)
            digits += exponent;
    }
    const double v = parseDecimal(digits);
    // Out-of-range input gives 0, as no number does.
    return std::isfinite(v) ? v : 0.0;
}

// Trims with isspace, which also removes newlines and other white space. "5." and ".5" pass; "."
// and "1e" do not.
bool parseNumberText(std::string_view text, double& out)
{
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    std::string_view t = text.substr(b, e - b);
    if (t.empty())
        return false;
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-')
        ++i;
    bool digits = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
        ++i;
        digits = true;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        bool expDigits = false;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
            ++i;
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    if (i != t.size())
        return false;
    // t has passed the checks above, so from_chars reads all of it.
    const double v = parseDecimal(t);
    if (!std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool isNumberText(std::string_view text)
{
    double v;
    return parseNumberText(text, v);
}

// Brings a negative remainder into [0, m): -1 % 256 is -1, which becomes 255.
static std::int64_t floorMod(std::int64_t a, std::int64_t m)
{
    std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

int colourRed(std::int64_t c) { return static_cast<int>(floorMod(c, 256)); }
int colourGreen(std::int64_t c) { return static_cast<int>(floorMod(c / 256, 256)); }
int colourBlue(std::int64_t c) { return static_cast<int>(floorMod(c / 65536, 256)); }
// No range checks; a component past 255 spills into the next. colourValue(10, 20, 30) = 10 + 5120
// + 1966080 = 1971210, which colourRed, colourGreen and colourBlue take back to 10, 20 and 30.
std::int64_t colourValue(int red, int green, int blue)
{
    return static_cast<std::int64_t>(red) + 256 * static_cast<std::int64_t>(green) +
           65536 * static_cast<std::int64_t>(blue);
}

static std::size_t lastSeparator(std::string_view path)
{
    return path.find_last_of("\\/");
}

std::string folderOf(std::string_view path)
{
    std::size_t p = lastSeparator(path);
    // The separator is kept: "ships/a.peo" gives "ships/".
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string baseOf(std::string_view path)
{
    // The dot is kept: "ships/a.peo" gives "ships/a.", so an extension can be appended to it
    // directly.
    std::size_t p = path.find_last_of('.');
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string fileNameOf(std::string_view path)
{
    std::size_t p = lastSeparator(path);
    return p == std::string_view::npos ? std::string(path) : std::string(path.substr(p + 1));
}

std::string toLowerAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && equalsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string padLeft(std::string_view s, std::size_t w)
{
    if (s.size() >= w)
        return std::string(s);
    return std::string(w - s.size(), ' ') + std::string(s);
}

bool isSafeFileComponent(std::string_view name)
{
    // ':' refuses drive forms such as "C:", and any ".." inside a name is refused, as in "a..b".
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32)
            return false;
    }
    if (name.find("..") != std::string_view::npos)
        return false;
    return true;
}

std::string escapeControlCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            // Other control bytes and 0x7f show as two hex digits, 0x1b as "\x1b"; bytes from 0x80
            // up pass unchanged, so UTF-8 text survives.
            if (u < 0x20 || u == 0x7f) {
                static const char hex[] = "0123456789abcdef";
                out += "\\x";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            code = c & 0x1fu;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            code = c & 0x0fu;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            code = c & 0x07u;
        } else {
            return false;
        }
        // A lead byte needs extra continuation bytes after it; fewer left means the text is cut
        // short.
        if (text.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (t & 0x3fu);
        }
        // Overlong forms, surrogates and codes past U+10FFFF are not UTF-8.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10ffff)) ||
            (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// One invalid sequence anywhere recodes the whole text, so multibyte sequences that were valid
// elsewhere in it become two characters each. Each byte u becomes code point u: 0xE9 turns into
// 0xC3 0xA9, so twice the input size is always enough room.
std::string latin1AsUtf8(std::string_view text)
{
    if (isValidUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xc0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3f));
        }
    }
    return out;
}

} // namespace skelvar
