/*
 * Test helpers for the geometry file tests. TracedLog owns a temporary folder and an EventLog, and
 * it captures that log's info messages, its clear calls and its ship log file. The free functions
 * read or overwrite little-endian integers, floats and raw text at byte offsets in a Bytes buffer.
 * Tests write a file, patch its bytes with these helpers, parse it, and then inspect the log.
 */
#pragma once
// Helpers shared by the geometry file tests: a traced log whose ship log and
// information lines can be read back, and little-endian peeks and patches of
// file bytes.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/event_log.h"
#include "support/temp_dir.h"

namespace skelvar::test {

class TracedLog {
public:
    // The sinks capture this, so a TracedLog has to stay where it was built; a copy would leave
    // the log writing into the original object.
    explicit TracedLog(int level = 3)
    {
        log.setLogLevel(level);
        log.setInfoSink([this](const std::string& s) { info.push_back(s); });
        log.setClearInfoSink([this] { ++clears; });
        // The ship log is started on ship.peo in the temp folder, and shipLog below reads ship.log
        // from the same folder.
        log.startShipLog(dir.file("ship.peo"));
    }

    // The ship log's lines after the two opening lines.
    std::vector<std::string> shipLog()
    {
        // Flushing first makes the lines logged so far visible in the file before it is read.
        log.flush();
        std::vector<std::string> lines;
        std::istringstream in(readText(dir.file("ship.log")));
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        // A log with fewer than two lines is returned unchanged.
        if (lines.size() >= 2)
            lines.erase(lines.begin(), lines.begin() + 2);
        return lines;
    }

    TempDir dir;
    EventLog log;
    std::vector<std::string> info;
    int clears = 0;
};

inline std::int32_t i32At(const Bytes& b, std::size_t offset)
{
    std::uint32_t v = 0;
    // Walks from the highest byte down, so the bytes 01 02 00 00 give 0x0201, which is 513.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b.at(offset + static_cast<std::size_t>(i));
    return static_cast<std::int32_t>(v);
}

inline std::int16_t i16At(const Bytes& b, std::size_t offset)
{
    // The final cast brings back the sign from the high byte, so the bytes FE FF give -2.
    return static_cast<std::int16_t>(b.at(offset) | (b.at(offset + 1) << 8));
}

inline float f32At(const Bytes& b, std::size_t offset)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(i32At(b, offset));
    float f;
    // memcpy moves the bit pattern into the float without an aliasing cast.
    std::memcpy(&f, &bits, 4);
    return f;
}

inline void patchI32(Bytes& b, std::size_t offset, std::int32_t v)
{
    // Writes the low byte first, which is the inverse of i32At.
    for (int i = 0; i < 4; ++i)
        b.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

inline void patchI16(Bytes& b, std::size_t offset, std::int16_t v)
{
    b.at(offset) = static_cast<std::uint8_t>(v);
    b.at(offset + 1) = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
}

inline std::string textAt(const Bytes& b, std::size_t offset, std::size_t length)
{
    return std::string(reinterpret_cast<const char*>(b.data()) + offset, length);
}

inline void writeBytes(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

} // namespace skelvar::test
