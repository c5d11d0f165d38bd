#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace skelvar {

// Word n (1-based) of a line. Words are separated by runs of spaces and tabs;
// the first word starts at the first character, so a line that begins with a
// blank has an empty first word. A word followed by a separator loses one
// trailing comma; the last word runs to the end of the line. n < 1, or a line
// with fewer words, gives an empty text.
std::string lineWord(std::string_view line, int n);

// The line without its leading spaces and tabs.
std::string trimLeadingBlanks(std::string_view line);

// 0-based position of the first space or tab, or npos.
std::size_t firstBlankPos(std::string_view line);

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The usual leading-number rule: leading blanks are skipped, then an optional
// sign, digits, an optional "." with digits and an optional exponent
// ("E" or "D" with optional sign and digits) make the number; blanks inside
// the number are skipped too. No leading number gives 0.
double leadingNumber(std::string_view text);

// True when the whole text (after trimming blanks at both ends) is a decimal
// number: sign, digits, point, exponent. An empty text is not a number.
bool isNumberText(std::string_view text);
bool parseNumberText(std::string_view text, double& out);

// Components of a Windows colour value: red = c mod 256, green = (c / 256)
// mod 256, blue = (c / 65536) mod 256.
int colourRed(std::int64_t c);
int colourGreen(std::int64_t c);
int colourBlue(std::int64_t c);
std::int64_t colourValue(int red, int green, int blue);

// The folder of a path: up to and including its last separator ("\" or "/");
// empty when there is none.
std::string folderOf(std::string_view path);
// The base of a path: up to and including its last "."; empty when none.
std::string baseOf(std::string_view path);
// The file name: what follows the last separator.
std::string fileNameOf(std::string_view path);

std::string toLowerAscii(std::string_view s);
bool endsWithNoCase(std::string_view s, std::string_view suffix);
bool equalsNoCase(std::string_view a, std::string_view b);

// Pads on the left with spaces to width w (longer texts are kept whole).
std::string padLeft(std::string_view s, std::size_t w);

// A name taken from a file that would become part of a path: refuses path
// separators, "..", drive letters and control characters.
bool isSafeFileComponent(std::string_view name);

// Text quoted from an input file, fit for a one-line message: control
// characters are shown escaped ("\r", "\n", "\t", "\x1b"), everything
// else as it stands.
std::string escapeControlCharacters(std::string_view text);

// Valid UTF-8 unchanged; anything else is taken as Latin-1 (each byte is the
// character of that code), so names written by older tools show as they were
// meant and always make valid UTF-8.
std::string latin1AsUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);

} // namespace skelvar
