/*
 * Parses a text skeleton sequence. It expects one version line whose text is not checked, then a
 * "nodes" block of id, quoted name and parent id ending in "end". A "skeleton" block follows, made
 * of frames, each a "time" line followed by exactly one bone line per node. LineCursor hands out
 * trimmed non-blank lines and remembers each line's number and byte start, so every failure throws
 * FormatError pointing at the line just read. lineItems splits a line into a bounded number of
 * items, and the number helpers turn them into checked int16 or float values.
 */
#include "anim/smd_file.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/byte_io.h"
#include "base/format_error.h"
#include "base/text.h"
#include "base/number_format.h"

namespace skelvar {

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// Carriage returns are dropped only at the end, so lines ending in CR LF still compare equal to
// keywords such as "end".
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlankChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (isBlankChar(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A decimal number in the file's own form, whatever the locale.
std::optional<double> parseNumber(std::string_view text)
{
    // std::from_chars takes no leading plus sign, so one is removed here; "+" alone leaves nothing
    // and fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole item must be used and the value finite: "1.5x" fails at the x, and "inf" or "nan"
    // parse but are rejected, while "1.5e2" gives 150.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Walks the text line by line, skipping blank lines, and knows where each
// line starts for error messages.
class LineCursor {
public:
    LineCursor(std::string_view text, const std::string& fileName) : text_(text), fileName_(fileName) {}

    // The next non-blank line (trimmed), or nothing at the end of the text.
    std::optional<std::string_view> next()
    {
        // Blank lines still count toward lineNumber_, so messages give the line's place in the
        // file.
        while (pos_ < text_.size()) {
            const std::size_t start = pos_;
            std::size_t end = text_.find('\n', pos_);
            if (end == std::string_view::npos)
                end = text_.size();
            // A last line with no newline leaves pos_ at the text's end, which ends the loop on
            // the next call.
            pos_ = end < text_.size() ? end + 1 : end;
            ++lineNumber_;
            const std::string_view line = trimmed(text_.substr(start, end - start));
            if (!line.empty()) {
                lineStart_ = start;
                return line;
            }
        }
        // At the end of the text, errors point just past its last byte.
        lineStart_ = text_.size();
        return std::nullopt;
    }

    [[noreturn]] void fail(const std::string& expected) const
    {
        // What was found is quoted from the file: a stray carriage return or
        // escape must not reach the message as it stands.
        throw FormatError(fileName_, static_cast<std::int64_t>(lineStart_),
                          "line " + formatInt(static_cast<std::int64_t>(lineNumber_)) + ": " +
                              escapeControlCharacters(expected));
    }

private:
    std::string_view text_;
    const std::string& fileName_;
    // pos_ is where the next search starts; lineStart_ and lineNumber_ describe the line last
    // returned.
    std::size_t pos_ = 0;
    std::size_t lineStart_ = 0;
    std::size_t lineNumber_ = 0;
};

// The items of a line: separated by blanks or commas; a quoted item loses
// its quotes and may hold blanks. At most maxItems are split off, so a line
// of any length costs no more than that.
std::vector<std::string_view> lineItems(std::string_view line, std::size_t maxItems)
{
    // Example: 3 "left arm" -1 gives 3, left arm and -1, and 1,,2 gives two items, since runs of
    // blanks and commas form one gap. A quote with no closing partner takes the rest of the line.
    // Items past maxItems are left unsplit.
    std::vector<std::string_view> items;
    std::size_t i = 0;
    while (i < line.size() && items.size() < maxItems) {
        while (i < line.size() && (isBlankChar(line[i]) || line[i] == ','))
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? line.size() : close;
            items.push_back(line.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            const std::size_t start = i;
            while (i < line.size() && !isBlankChar(line[i]) && line[i] != ',')
                ++i;
            items.push_back(line.substr(start, i - start));
        }
    }
    return items;
}

std::int16_t wholeNumber16(const LineCursor& cursor, std::string_view item, const char* what)
{
    const std::optional<double> v = parseNumber(item);
    // "2.0" passes as 2, while "2.5" and 40000 fail.
    if (!v || *v != std::floor(*v) || *v < std::numeric_limits<std::int16_t>::min() ||
        *v > std::numeric_limits<std::int16_t>::max())
        cursor.fail(std::string(what) + " as a whole number from -32768 to 32767, found \"" +
                    std::string(item.substr(0, 40)) + "\"");
    return static_cast<std::int16_t>(*v);
}

float singleNumber(const LineCursor& cursor, std::string_view item, const char* what)
{
    const std::optional<double> v = parseNumber(item);
    // Values beyond the float range, such as 1e39, are refused rather than turned into infinity by
    // the cast.
    if (!v || std::fabs(*v) > std::numeric_limits<float>::max())
        cursor.fail(std::string(what) + " as a number, found \"" + std::string(item.substr(0, 40)) + "\"");
    return static_cast<float>(*v);
}

void expectKeyword(LineCursor& cursor, std::string_view keyword)
{
    const std::optional<std::string_view> line = cursor.next();
    // The next non-blank line, trimmed, must equal the keyword exactly; reaching the end of the
    // text fails too.
    if (!line || *line != keyword)
        cursor.fail("the line \"" + std::string(keyword) + "\"");
}

// substr clamps to the string's length, so a shorter s simply compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

} // namespace

SequenceFile parseSequenceText(std::string_view text, const std::string& fileName)
{
    LineCursor cursor(text, fileName);
    SequenceFile file;

    // The first non-blank line is the version; its content is not looked at.
    if (!cursor.next())
        cursor.fail("a version line");
    expectKeyword(cursor, "nodes");

    for (;;) {
        const std::optional<std::string_view> line = cursor.next();
        if (!line)
            cursor.fail("the line \"end\" after the node lines");
        if (*line == "end")
            break;
        const std::vector<std::string_view> items = lineItems(*line, 3);
        if (items.size() < 3)
            cursor.fail("a node line of id, quoted name and parent id");
        SequenceNode node;
        node.nodeId = wholeNumber16(cursor, items[0], "a node id");
        // Bone lines are matched to nodes by their place, and parents by id,
        // so ids must be the places.
        if (static_cast<std::size_t>(node.nodeId) != file.nodes.size() || node.nodeId < 0)
            cursor.fail("node id " + formatInt(static_cast<std::int64_t>(file.nodes.size())) +
                        " (ids run 0, 1, 2, ... in order), found " + formatInt(node.nodeId));
        node.nodeName = std::string(items[1]);
        node.parentId = wholeNumber16(cursor, items[2], "a parent id");
        // Only the lower bound can be checked here; -1 marks a root.
        if (node.parentId < -1)
            cursor.fail("a parent id of -1 or a node id, found " + formatInt(node.parentId));
        file.nodes.push_back(std::move(node));
    }
    if (file.nodes.empty())
        cursor.fail("at least one node before \"end\"");
    // This runs once every node is known, because a parent may come later in the list. Its error
    // has no single line to name, so it points at offset 0.
    for (const SequenceNode& node : file.nodes)
        if (node.parentId >= static_cast<std::int64_t>(file.nodes.size()))
            throw FormatError(fileName, 0,
                              "parent ids of -1 or a node id: node " + formatInt(node.nodeId) + " names parent " +
                                  formatInt(node.parentId) + " of " +
                                  formatInt(static_cast<std::int64_t>(file.nodes.size())) + " nodes");

    expectKeyword(cursor, "skeleton");
    const std::size_t nodeCount = file.nodes.size();
    // The block ends at "end" or at the end of the text.
    for (;;) {
        const std::optional<std::string_view> line = cursor.next();
        if (!line || *line == "end")
            break;
        if (!startsWith(*line, "time"))
            cursor.fail("a frame's \"time\" line");
        SequenceFrame frame;
        // The time follows the four letters of "time": "time 12" gives 12, while "timer" fails as
        // a number.
        frame.frameTime = singleNumber(cursor, trimmed(line->substr(4)), "the frame's time");
        frame.bones.reserve(nodeCount);
        for (std::size_t j = 0; j < nodeCount; ++j) {
            const std::optional<std::string_view> boneLine = cursor.next();
            // A frame cut short by "end", a new "time" line or the end of the text fails, naming
            // how many bone lines it had.
            if (!boneLine || *boneLine == "end" || startsWith(*boneLine, "time"))
                cursor.fail("one bone line per node: " + formatInt(static_cast<std::int64_t>(nodeCount)) +
                            " in every frame, found " + formatInt(static_cast<std::int64_t>(j)));
            const std::vector<std::string_view> items = lineItems(*boneLine, 7);
            if (items.size() < 7)
                cursor.fail("a bone line of seven numbers: bone id, x, y, z, rx, ry, rz");
            SequenceBone bone;
            // The bone id is kept as written; bones are matched to nodes by their place in the
            // frame.
            bone.boneId = wholeNumber16(cursor, items[0], "a bone id");
            bone.px = singleNumber(cursor, items[1], "a bone's x");
            bone.py = singleNumber(cursor, items[2], "a bone's y");
            bone.pz = singleNumber(cursor, items[3], "a bone's z");
            bone.rx = singleNumber(cursor, items[4], "a bone's rx");
            bone.ry = singleNumber(cursor, items[5], "a bone's ry");
            bone.rz = singleNumber(cursor, items[6], "a bone's rz");
            frame.bones.push_back(bone);
        }
        file.frames.push_back(std::move(frame));
    }
    if (file.frames.empty())
        cursor.fail("at least one frame after \"skeleton\"");
    return file;
}

SequenceFile readSequenceFile(const std::string& path)
{
    // The bytes are viewed as text without a copy, and they outlive the parse because data lives
    // until the return; path becomes the file name in errors.
    const Bytes data = readWholeFile(path);
    return parseSequenceText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), path);
}

} // namespace skelvar
