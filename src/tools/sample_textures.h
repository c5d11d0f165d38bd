#pragma once
#include <string>
#include <vector>

#include "base/byte_io.h"

namespace skelvar {

// One texture file of the sample family: the texture name (the file is the
// name + ".lif") and the file's bytes.
struct SampleTexture {
    std::string name;
    Bytes data;
};

// The magic and version the sample's texture files carry.
inline constexpr char kSampleLifMagic[8] = {'W', 'i', 'l', 'l', 'y', ' ', '7', '\0'};
inline constexpr int kSampleLifVersion = 260;

// The texture files the sample ship's materials name, drawn here: paletted
// textures with both team tables for the hull, turret, nacelles and engine
// glow (team colour patches on the hull, stripes on hull, turret and
// nacelles), an alpha texture for the fin, and the damaged texture: a
// picture of three colour bytes per pixel with a flags word of 0 (a "3dex"
// file), which the reader warns about and the repair turns into the
// standard layout.
std::vector<SampleTexture> buildSampleTextures();

} // namespace skelvar
