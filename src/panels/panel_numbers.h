#pragma once
#include <string>

namespace skelvar {

// The text an edit box shows for a single-precision value: its general text
// form (formatSingle), or, when that form does not read back as the same
// value, the shortest text that does. Applying a panel whose boxes were left
// alone therefore stores the values unchanged.
std::string panelNumberText(float value);

// A box's text as a finite single-precision number; false for anything else
// (an empty box, a word, a value beyond the single-precision range).
bool panelNumber(const std::string& text, float& out);

} // namespace skelvar
