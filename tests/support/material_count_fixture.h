#pragma once
#include <cstdint>
#include <fstream>
#include <string>

#include "base/event_log.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"

namespace skelvar::test {

// A two-object ship with room for `room` material records whose header
// claims `claimed` public materials (and no local ones): the damage the
// repair tool's "Repair Materials" mends. The gun uses the last material,
// a smooth one, so it has vertex normals.
inline void writeShipClaimingMaterials(const std::string& path, int room, std::int32_t claimed)
{
    ShipBuilder b;
    for (int i = 0; i < room; ++i)
        b.material("tex" + std::to_string(i), i == room - 1 ? 2 : 0);
    const int hull = b.object("Hull", -1, 2);
    b.object("Gun", hull, 1, room - 1);
    EventLog quiet;
    quiet.setLogLevel(-1);
    ShipModel model = b.build();
    saveGeometryFile(model, path, false, NormalsOptions{}, quiet);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(24);
    const unsigned char bytes[4] = {static_cast<unsigned char>(claimed & 0xff),
                                    static_cast<unsigned char>((claimed >> 8) & 0xff),
                                    static_cast<unsigned char>((claimed >> 16) & 0xff),
                                    static_cast<unsigned char>((claimed >> 24) & 0xff)};
    f.write(reinterpret_cast<const char*>(bytes), 4);
}

// The public and local material counts of a geometry file's header.
inline std::pair<std::int32_t, std::int32_t> headerMaterialCounts(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    f.seekg(24);
    unsigned char b[8] = {};
    f.read(reinterpret_cast<char*>(b), 8);
    const auto word = [&](int at) {
        return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                         (static_cast<std::uint32_t>(b[at + 3]) << 24));
    };
    return {word(0), word(4)};
}

} // namespace skelvar::test
