/*
 * Tests the text helpers for ship file lines and messages: splitting a line into words, reading a
 * leading number, checking number text, packing colour components, taking paths apart, escaping
 * control characters and reading text that is not UTF-8 as Latin-1.
 */
#include <gtest/gtest.h>

#include "base/text.h"

using namespace skelvar;

TEST(LineWord, SplitsOnRunsOfBlanksAndDropsCommas)
{
    // Words are split at each run of spaces and tabs and a comma ending a word is dropped, so word
    // 2 is 3 and word 3 is BindGun despite the tab-and-space run between them.
    const std::string line = "GUN 3,\t\t BindGun  hull, last,";
    EXPECT_EQ(lineWord(line, 1), "GUN");
    EXPECT_EQ(lineWord(line, 2), "3");
    EXPECT_EQ(lineWord(line, 3), "BindGun");
    EXPECT_EQ(lineWord(line, 4), "hull");
    EXPECT_EQ(lineWord(line, 5), "last,"); // the last word runs to the end of the line
    EXPECT_EQ(lineWord(line, 6), "");
    EXPECT_EQ(lineWord(line, -1), "");
    EXPECT_EQ(lineWord(" GUN 1", 1), "");    // a leading blank gives an empty first word
    EXPECT_EQ(lineWord(" GUN 1", 2), "GUN");
}

TEST(LeadingNumber, FollowsTheLeadingNumberRule)
{
    struct Case { const char* text; double value; };
    // Leading blanks are skipped and reading stops where the text can no longer continue a number:
    // 1e gives 1 because its exponent has no digits, 12abc34 gives 12, and text with no number
    // gives 0.
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"3", 3}, {"  3", 3}, {"-2.5x", -2.5}, {"1.5E2", 150},
        {"1e", 1}, {".5", 0.5}, {"+7", 7}, {"12abc34", 12},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

TEST(NumberText, AcceptsDecimalNumbersOnly)
{
    // Blanks around the number are allowed, but the whole of the rest must be one decimal number:
    // a sign or point alone, an exponent without digits or without a mantissa, and two points are
    // refused.
    for (const char* good : {"1", "-2.5", "+3.", ".5", "1e-3", " 4 ", "2.5E+08"})
        EXPECT_TRUE(isNumberText(good)) << good;
    for (const char* bad : {"", " ", "abc", "1x", "e5", "1e", "-", ".", "1..2"})
        EXPECT_FALSE(isNumberText(bad)) << bad;
}

TEST(Text, ColourComponentsAndPaths)
{
    const auto c = colourValue(10, 20, 30);
    EXPECT_EQ(colourRed(c), 10);
    EXPECT_EQ(colourGreen(c), 20);
    EXPECT_EQ(colourBlue(c), 30);
    EXPECT_EQ(folderOf("C:\\ships\\hull.peo"), "C:\\ships\\");
    EXPECT_EQ(folderOf("/ships/hull.peo"), "/ships/");
    EXPECT_EQ(baseOf("/ships/hull.peo"), "/ships/hull.");
    EXPECT_EQ(fileNameOf("a/b\\c.lif"), "c.lif");
    EXPECT_EQ(trimLeadingBlanks(" \t x y"), "x y");
    EXPECT_EQ(firstBlankPos("ab\tc d"), 2u);
    EXPECT_TRUE(isSafeFileComponent("hull_tex"));
    // A component is refused if it is empty, if it is .., or if it holds a slash, a backslash or a
    // colon.
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b", "c:x"})
        EXPECT_FALSE(isSafeFileComponent(bad)) << bad;
}

TEST(MessageText, ControlCharactersAreShownEscaped)
{
    struct Case {
        std::string in, out;
    };
    // CR, newline and tab get letter escapes, and other control bytes such as NUL, ESC and DEL get
    // two hex digits; a byte above 127 and a backslash pass unchanged.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"end\r", "end\\r"},
        {"a\nb\tc", "a\\nb\\tc"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"esc\x1b[0m del\x7f", "esc\\x1b[0m del\\x7f"},
        {"caf\xe9 \\path", "caf\xe9 \\path"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapeControlCharacters(c.in), c.out) << c.out;
}

TEST(MessageText, TextThatIsNotUtf8IsTakenAsLatin1)
{
    struct Case {
        std::string in, out;
        bool valid;
    };
    const Case cases[] = {
        {"hull", "hull", true},
        {"caf\xe9", "caf\xc3\xa9", false},
        {"caf\xc3\xa9", "caf\xc3\xa9", true},                // already UTF-8: unchanged
        {"\xe2\x82\xac", "\xe2\x82\xac", true},              // a three-byte character
        {"\xe2\x82", "\xc3\xa2\xc2\x82", false},             // cut short
        {"\xc0\xaf", "\xc3\x80\xc2\xaf", false},             // overlong
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80", false}, // a surrogate
        {"\xff", "\xc3\xbf", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidUtf8(c.in), c.valid) << c.out;
        EXPECT_EQ(latin1AsUtf8(c.in), c.out);
        // The result of latin1AsUtf8 is always valid UTF-8: valid input comes back unchanged, and
        // otherwise every byte is read as one Latin-1 character.
        EXPECT_TRUE(isValidUtf8(latin1AsUtf8(c.in)));
    }
}
