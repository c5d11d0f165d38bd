#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shp/text_lines.h"

using namespace skelvar;

// Lines of every length from 0 to 19 with each kind of end, so that an end
// falls at every place of an eight-character word, and a last line without
// an end: each comes back whole, with its own end and offset.
TEST(LineCursor, FindsEveryKindOfLineEndWhereverItFallsInAWord)
{
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        std::string text;
        std::vector<std::size_t> offsets;
        for (std::size_t length = 0; length < 20; ++length) {
            offsets.push_back(text.size());
            text += std::string(length, static_cast<char>('a' + length)) + end;
        }
        offsets.push_back(text.size());
        text += "last";
        LineCursor cursor(text);
        TextLine line;
        for (std::size_t length = 0; length < 20; ++length) {
            ASSERT_TRUE(cursor.next(line)) << length;
            EXPECT_EQ(line.text, std::string(length, static_cast<char>('a' + length)));
            EXPECT_EQ(line.terminator, end);
            EXPECT_EQ(line.offset, offsets[length]);
        }
        ASSERT_TRUE(cursor.next(line));
        EXPECT_EQ(line.text, "last");
        EXPECT_EQ(line.terminator, "");
        EXPECT_EQ(line.offset, offsets.back());
        EXPECT_FALSE(cursor.next(line));
    }
}
