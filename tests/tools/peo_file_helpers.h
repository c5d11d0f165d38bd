#pragma once
// Geometry files for the side-tool tests: a model from ShipBuilder written by
// the editor's own writer, and little-endian peeks and patches of its bytes.

#include <bit>
#include <cstdint>
#include <string>

#include "base/byte_io.h"
#include "base/event_log.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"

namespace skelvar::test {

inline void writeShip(ShipModel model, const std::string& path)
{
    EventLog log;
    log.setLogLevel(0);
    const bool riftfall = model.isRiftfall();
    saveGeometryFile(model, path, riftfall, NormalsOptions{}, log);
}

inline std::int32_t peekI32(const Bytes& b, std::size_t offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b.at(offset + static_cast<std::size_t>(i));
    return static_cast<std::int32_t>(v);
}

inline void pokeI32(Bytes& b, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        b.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

inline void pokeF32(Bytes& b, std::size_t offset, float value)
{
    pokeI32(b, offset, std::bit_cast<std::int32_t>(value));
}

} // namespace skelvar::test
