#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/byte_io.h"
#include "mex/mex_chunk.h"
#include "mex/mex_file.h"
#include "mex/mex_tree.h"

namespace skelvar::test {

// Builds extension file bytes by hand, field by field, so the tests state the
// layout independently of the writer.
class MexBytes {
public:
    MexBytes(std::uint16_t variant, std::int16_t count)
    {
        w.bytes("mannngo", 7);
        w.u8(0);
        w.u16(variant);
        w.i16(count);
    }

    // The 16-byte chunk header: 3-letter type and a 0, the name, a 0 and
    // 0xAB filler, the data size.
    MexBytes& header(std::string_view type, std::string_view name, std::int32_t size)
    {
        w.bytes(type.data(), type.size());
        w.fill(0, 4 - type.size());
        w.bytes(name.data(), name.size());
        w.u8(0);
        w.fill(0xAB, 7 - name.size());
        w.i32(size);
        return *this;
    }
    MexBytes& floats(std::initializer_list<float> values)
    {
        for (float v : values)
            w.f32(v);
        return *this;
    }
    MexBytes& i32(std::int32_t v)
    {
        w.i32(v);
        return *this;
    }
    MexBytes& raw(std::initializer_list<std::uint8_t> values)
    {
        for (auto v : values)
            w.u8(v);
        return *this;
    }
    // A 20-byte long name field: text, a 0, 0xCD filler.
    MexBytes& longName(std::string_view name)
    {
        w.bytes(name.data(), name.size());
        w.u8(0);
        w.fill(0xCD, 19 - name.size());
        return *this;
    }
    MexBytes& riftfallTail()
    {
        w.u8(0);
        w.fill(0xCD, 31);
        return *this;
    }
    Bytes bytes() const { return w.data(); }

    ByteWriter w;
};

inline MexChunk makeChunk(std::string kind, std::string name, Vector3 position = {}, Vector3 direction = {},
                          float cone = 0, float edge = 0)
{
    MexChunk c;
    c.kind = std::move(kind);
    c.name = std::move(name);
    c.position = position;
    c.direction = direction;
    c.coneAngle = cone;
    c.edgeAngle = edge;
    return c;
}

// A document whose tree lists every chunk in index order, as a fresh read does.
inline MexDocument documentOf(std::vector<MexChunk> chunks)
{
    MexDocument doc;
    doc.chunks = std::move(chunks);
    resetMexTree(doc.tree);
    for (int i = 0; i < doc.chunkCount(); ++i) {
        addMexChunkNode(doc.tree, doc.chunks[static_cast<std::size_t>(i)], i);
        changeMexGroupCount(doc.tree, doc.chunks[static_cast<std::size_t>(i)].kind, 1);
    }
    return doc;
}

} // namespace skelvar::test
