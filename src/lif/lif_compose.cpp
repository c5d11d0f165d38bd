#include "lif/lif_compose.h"

#include <bit>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/number_format.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SKELVAR_COMPOSE_VBMI 1
#endif

namespace skelvar {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

Rgba opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }

Rgba team0Colour(const LifComposeOptions& o, std::uint8_t t)
{
    return opaque(team0Channel(o.baseTeamColour[0], t), team0Channel(o.baseTeamColour[1], t),
                  team0Channel(o.baseTeamColour[2], t));
}

Rgba team1Colour(const LifComposeOptions& o, std::uint8_t t)
{
    return opaque(team1Channel(o.stripeTeamColour[0], t), team1Channel(o.stripeTeamColour[1], t),
                  team1Channel(o.stripeTeamColour[2], t));
}

// The colour a team layer gives a pixel in this mode, or none where the
// pixel keeps its own colour (or its alpha grey).
std::optional<Rgba> teamLayerColour(int mode, std::uint8_t t0, std::uint8_t t1, const LifComposeOptions& o)
{
    const Rgba background = opaque(o.background[0], o.background[1], o.background[2]);
    switch (static_cast<LifViewMode>(mode)) {
    case LifViewMode::Base:
    case LifViewMode::Alpha:
        return std::nullopt;
    case LifViewMode::Team0:
        return t0 ? team0Colour(o, t0) : background;
    case LifViewMode::Team1:
        return t1 ? team1Colour(o, t1) : background;
    case LifViewMode::BaseTeam0:
        if (t0)
            return team0Colour(o, t0);
        return std::nullopt;
    case LifViewMode::BaseTeam1:
        if (t1)
            return team1Colour(o, t1);
        return std::nullopt;
    case LifViewMode::All:
        // Team layer 1 wins where both apply.
        if (t1)
            return team1Colour(o, t1);
        if (t0)
            return team0Colour(o, t0);
        return std::nullopt;
    }
    return std::nullopt;
}

// The colour of a pixel of this colour (4 bytes) and team strengths in a
// mode. Fills the palette look-up table, never called per pixel.
Rgba modeColour(int mode, const std::uint8_t* colour, std::uint8_t t0, std::uint8_t t1, const LifComposeOptions& o)
{
    if (auto team = teamLayerColour(mode, t0, t1, o))
        return *team;
    if (mode == static_cast<int>(LifViewMode::Alpha))
        return opaque(colour[3], colour[3], colour[3]);
    return opaque(colour[0], colour[1], colour[2]);
}

#ifdef SKELVAR_COMPOSE_VBMI
// Paletted pixels 64 at a time with byte permutes (AVX-512 VBMI): the 64
// index bytes are gathered into one register, each colour channel is looked
// up in its 256-byte table as two 128-byte halves, and the four channels are
// interleaved back into pixels. Returns how many pixels it drew (a multiple
// of 64); the rest is left to the caller.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::int64_t
composePalettedVbmi(const std::uint8_t* src, std::uint8_t* dst, std::int64_t count,
                    const std::array<Rgba, 256>& lookup)
{
    alignas(64) std::uint8_t channels[4][256];
    for (int index = 0; index < 256; ++index)
        for (int c = 0; c < 4; ++c)
            channels[c][index] = lookup[static_cast<std::size_t>(index)][static_cast<std::size_t>(c)];
    __m512i table[4][4];
    for (int c = 0; c < 4; ++c)
        for (int q = 0; q < 4; ++q)
            table[c][q] = _mm512_load_si512(channels[c] + 64 * q);

    // The unpacks below interleave within 128-bit lanes, so the index bytes
    // are laid out for them: byte 16k + 4j + m holds pixel 16j + 4k + m, which
    // is byte 4 (4k + m) of the j-th 64-byte load. Loads 0 and 1 fill one
    // register, loads 2 and 3 another, and a blend takes j = 2, 3 from the
    // second.
    alignas(64) std::uint8_t order[64];
    std::uint64_t fromSecond = 0;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int m = 0; m < 4; ++m) {
                const int position = 16 * k + 4 * j + m;
                order[position] = static_cast<std::uint8_t>(4 * (4 * k + m) | ((j & 1) ? 64 : 0));
                if (j >= 2)
                    fromSecond |= std::uint64_t{1} << position;
            }
    const __m512i gather = _mm512_load_si512(order);

    std::int64_t i = 0;
    for (; i + 64 <= count; i += 64, src += 256, dst += 256) {
        const __m512i v0 = _mm512_loadu_si512(src);
        const __m512i v1 = _mm512_loadu_si512(src + 64);
        const __m512i v2 = _mm512_loadu_si512(src + 128);
        const __m512i v3 = _mm512_loadu_si512(src + 192);
        const __m512i index = _mm512_mask_blend_epi8(fromSecond, _mm512_permutex2var_epi8(v0, gather, v1),
                                                     _mm512_permutex2var_epi8(v2, gather, v3));
        const __mmask64 upperHalf = _mm512_movepi8_mask(index);
        __m512i channel[4];
        for (int c = 0; c < 4; ++c)
            channel[c] = _mm512_mask_blend_epi8(upperHalf, _mm512_permutex2var_epi8(table[c][0], index, table[c][1]),
                                                _mm512_permutex2var_epi8(table[c][2], index, table[c][3]));
        const __m512i rgLow = _mm512_unpacklo_epi8(channel[0], channel[1]);
        const __m512i rgHigh = _mm512_unpackhi_epi8(channel[0], channel[1]);
        const __m512i baLow = _mm512_unpacklo_epi8(channel[2], channel[3]);
        const __m512i baHigh = _mm512_unpackhi_epi8(channel[2], channel[3]);
        _mm512_storeu_si512(dst, _mm512_unpacklo_epi16(rgLow, baLow));
        _mm512_storeu_si512(dst + 64, _mm512_unpackhi_epi16(rgLow, baLow));
        _mm512_storeu_si512(dst + 128, _mm512_unpacklo_epi16(rgHigh, baHigh));
        _mm512_storeu_si512(dst + 192, _mm512_unpackhi_epi16(rgHigh, baHigh));
    }
    return i;
}

bool hasVbmi()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
                            && __builtin_cpu_supports("avx512vbmi");
    return has;
}
#endif

} // namespace

const char* lifViewModeCaption(int mode)
{
    static const char* const captions[] = {"",           "&Base layer", "&Alpha layer", "Team&0 layer",
                                           "Team&1 layer", "Base+&Team0", "Base+T&eam1", "A&ll"};
    if (mode < kLifFirstViewMode || mode > kLifLastViewMode)
        return "";
    return captions[mode];
}

std::uint8_t team0Channel(float channel, std::uint8_t t)
{
    return roundToByte(static_cast<double>(channel) * (255 - t) / 255.0);
}

std::uint8_t team1Channel(float channel, std::uint8_t t)
{
    return roundToByte(static_cast<double>(channel) * t / 255.0);
}

void composeLifLayers(const LifImage& image, int mode, const LifComposeOptions& options, RgbaImage& out)
{
    if (mode < kLifFirstViewMode || mode > kLifLastViewMode)
        throw std::invalid_argument("view mode " + std::to_string(mode) + " is not one of 1 to 7");
    const std::int64_t count = static_cast<std::int64_t>(image.width) * image.height;
    if (image.width < 0 || image.height < 0 || static_cast<std::int64_t>(image.pixels.size()) != count * 4)
        throw std::invalid_argument("the texture's pixels have not been read");

    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(static_cast<std::size_t>(count) * 4);
    const std::uint8_t* src = image.pixels.data();
    std::uint8_t* dst = out.rgba.data();

    if (image.hasAlpha || image.rgbData) {
        // True colour. An alpha image draws its team views as the base view;
        // an rgbData image takes the team strengths of palette index 0 for
        // every pixel, so a team layer either covers the whole picture or
        // none of it.
        std::optional<Rgba> uniform;
        if (!image.hasAlpha)
            uniform = teamLayerColour(mode, image.team0[0], image.team1[0], options);
        if (uniform) {
            for (std::int64_t i = 0; i < count; ++i, dst += 4)
                std::memcpy(dst, uniform->data(), 4);
        } else if (mode == static_cast<int>(LifViewMode::Alpha)) {
            for (std::int64_t i = 0; i < count; ++i, src += 4, dst += 4) {
                dst[0] = dst[1] = dst[2] = src[3];
                dst[3] = 255;
            }
        } else {
            for (std::int64_t i = 0; i < count; ++i, src += 4, dst += 4) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 255;
            }
        }
        return;
    }

    // Paletted: the colour of each of the 256 indices in this mode, then one
    // table look-up per pixel.
    std::array<Rgba, 256> lookup;
    for (int index = 0; index < 256; ++index)
        lookup[index] = modeColour(mode, image.palette[index].data(), image.team0[index], image.team1[index], options);
    std::int64_t i = 0;
#ifdef SKELVAR_COMPOSE_VBMI
    if (hasVbmi()) {
        i = composePalettedVbmi(src, dst, count, lookup);
        src += i * 4;
        dst += i * 4;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Two pixels per step as one 64-bit word each way: the index is the
        // low byte of each half, the table holds each colour as the 32 bits
        // its bytes make in memory.
        std::array<std::uint32_t, 256> words;
        std::memcpy(words.data(), lookup.data(), sizeof words);
        for (; i + 2 <= count; i += 2, src += 8, dst += 8) {
            std::uint64_t pair;
            std::memcpy(&pair, src, 8);
            const std::uint64_t colours = words[pair & 0xFF] | (std::uint64_t{words[(pair >> 32) & 0xFF]} << 32);
            std::memcpy(dst, &colours, 8);
        }
    }
    for (; i < count; ++i, src += 4, dst += 4)
        std::memcpy(dst, lookup[src[0]].data(), 4);
}

RgbaImage composeLifLayers(const LifImage& image, int mode, const LifComposeOptions& options)
{
    RgbaImage out;
    composeLifLayers(image, mode, options, out);
    return out;
}

} // namespace skelvar
