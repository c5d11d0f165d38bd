#pragma once
#include <string>

#include "base/byte_io.h"

namespace skelvar {

// Replaces the file at path by the given bytes: they are written to a
// temporary file beside it, flushed, and renamed over the target, so the
// target is either the old file or the new one, never a half-written one.
// Throws SaveError with the reason when anything fails; the target is then
// untouched and the temporary file removed.
void writeFileAtomically(const std::string& path, const Bytes& data);
void writeFileAtomically(const std::string& path, const std::string& text);

bool fileExists(const std::string& path);

} // namespace skelvar
