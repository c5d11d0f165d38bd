#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/byte_io.h"
#include "base/status.h"
#include "geometry/model.h"

namespace skelvar {

class EventLog;

inline constexpr std::int32_t kGeometryHeaderSize = 68;
inline constexpr std::int32_t kObjectRecordSizeFS = 112;
inline constexpr std::int32_t kObjectRecordSizeFSR = 116;
inline constexpr std::int32_t kMaterialRecordSize = 32;
inline constexpr std::int32_t kPolygonRecordSize = 40;
inline constexpr std::int32_t kVertexRecordSize = 16;
inline constexpr std::int32_t kNormalRecordSize = 16;

// Byte offsets of the header fields that are read or patched by position.
inline constexpr std::size_t kHeaderVersionAt = 8;
inline constexpr std::size_t kHeaderFileSizeAt = 16;
inline constexpr std::size_t kHeaderLocalSizeAt = 20;
inline constexpr std::size_t kHeaderPublicMaterialCountAt = 24;
inline constexpr std::size_t kHeaderLocalMaterialCountAt = 28;
inline constexpr std::size_t kHeaderPublicMaterialListAt = 32;
inline constexpr std::size_t kHeaderLocalMaterialListAt = 36;
inline constexpr std::size_t kHeaderObjectCountAt = 40;
inline constexpr std::size_t kHeaderReservedAt = 44;
inline constexpr std::size_t kHeaderReservedSize = 24;

inline constexpr std::int32_t objectRecordSize(bool isRiftfall)
{
    return isRiftfall ? kObjectRecordSizeFSR : kObjectRecordSizeFS;
}

// Decodes the texture file of one texture entry. The texture module provides
// the real one; the geometry reader only knows this seam.
class TextureLoader {
public:
    virtual ~TextureLoader() = default;
    // Reads the texture file at lifPath (folder of the geometry file + name +
    // ".lif"). On success fills what it knows into entry (width, height,
    // flags) and returns true; a missing or unreadable file returns false.
    virtual bool load(const std::string& lifPath, TextureEntry& entry) = 0;
};

struct GeometryReadOptions {
    // The ObjectSharing preference: detect objects that reuse an earlier
    // object's data.
    bool objectSharing = true;
    // Decodes the texture files; without one every entry stays not loaded.
    TextureLoader* textureLoader = nullptr;
};

// Reads the geometry file at path into a new model. previousFormatVersion is
// the variant a file with an unknown version is read in (the formatVersion of
// the model being replaced). Every offset and count is checked against the
// file: a malformed file throws FormatError with the offset, and the caller's
// model is untouched because it only takes the result on success.
ShipModel readGeometryFile(const std::string& path, std::int32_t previousFormatVersion,
                           const GeometryReadOptions& options, EventLog& log,
                           StatusReporter& status = nullStatus());

// The same from bytes already in memory; path names the file in messages and
// gives the folder of the texture files.
ShipModel parseGeometryFile(const Bytes& data, const std::string& path, std::int32_t previousFormatVersion,
                            const GeometryReadOptions& options, EventLog& log,
                            StatusReporter& status = nullStatus());

// A link offset of the file as a 1-based object number: 0 stays 0, any other
// offset gives (offset - 68) / record size + 1, rounded to the nearest number.
std::int32_t linkNumberFromOffset(std::int32_t offset, bool isRiftfall);

// The four bytes of a colour record as red, green, blue, alpha. A non-zero
// fourth byte marks a colour stored in blue, green, red order; alpha is
// always 0 after reading.
ColourBytes colourFromFileBytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

} // namespace skelvar
