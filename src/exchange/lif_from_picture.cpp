/*
 * Turns an RGBA picture into a LifImage in one of two forms. If any pixel's alpha is not 255, the
 * RGBA bytes are copied as they are. Otherwise the distinct RGB colours are counted and sorted.
 * They become the palette directly when there are at most 256; when there are more, median cut
 * reduces them to 256. Each distinct colour is then mapped once to its nearest palette entry, and
 * that index goes into the first of each pixel's four bytes. keyOf packs a colour into the 24-bit
 * key that both the histogram and the index map use.
 */
#include "exchange/lif_from_picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "tools/sample_textures.h"

namespace skelvar {

namespace {

// A distinct colour and the number of pixels that carry it; the count weights both the median
// split and the palette mean.
struct ColourCount {
    std::array<std::uint8_t, 3> rgb;
    std::uint64_t count;
};

// Packs red, green and blue into one 0xRRGGBB key and ignores alpha; (1, 2, 3) gives 65536 + 512 +
// 3 = 66051.
std::uint32_t keyOf(const std::uint8_t* p) { return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]; }

// One box of the median cut: a run of the colour list.
struct Box {
    // A half-open range of the colour list; sorting happens only inside one box's range, so the
    // boxes stay disjoint runs of the same list.
    std::size_t begin, end;
    int channel = 0;  // the channel of the widest spread
    int spread = 0;
};

// Takes the minimum and maximum of each channel over the range and keeps the channel with the
// greatest spread. The c == 0 case seeds the choice, so on a tie the lower channel wins. For
// example, reds 10..200, greens 50..60 and blues 0..255 give channel 2 with spread 255.
Box measured(std::vector<ColourCount>& colours, std::size_t begin, std::size_t end)
{
    Box box{begin, end};
    for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (std::size_t i = begin; i < end; ++i) {
            lo = std::min<int>(lo, colours[i].rgb[static_cast<std::size_t>(c)]);
            hi = std::max<int>(hi, colours[i].rgb[static_cast<std::size_t>(c)]);
        }
        if (hi - lo > box.spread || c == 0) {
            box.spread = hi - lo;
            box.channel = c;
        }
    }
    return box;
}

// Takes the colours by value because it reorders them. It splits boxes until there are wanted of
// them or no box holds two colours.
std::vector<std::array<std::uint8_t, 3>> medianCut(std::vector<ColourCount> colours, std::size_t wanted)
{
    std::vector<Box> boxes{measured(colours, 0, colours.size())};
    while (boxes.size() < wanted) {
        // The box with the widest spread is split at its weighted median.
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            // A box of one colour ranks -1, so it is never picked over a box that can be split; if
            // the maximum is such a box, every box is, and the loop ends.
            return (a.end - a.begin > 1 ? a.spread : -1) < (b.end - b.begin > 1 ? b.spread : -1);
        });
        if (widest->end - widest->begin < 2)
            break;
        // A copy, because *widest is overwritten below before box.end is needed for the second
        // half.
        const Box box = *widest;
        const auto ch = static_cast<std::size_t>(box.channel);
        std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  colours.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [ch](const ColourCount& a, const ColourCount& b) { return a.rgb[ch] < b.rgb[ch]; });
        std::uint64_t total = 0;
        for (std::size_t i = box.begin; i < box.end; ++i)
            total += colours[i].count;
        std::uint64_t seen = 0;
        // The cut walks the weights until half the total is reached. It stays between begin + 1
        // and end - 1, so neither half is empty. With counts 5, 1, 1, 1 (total 8), the first step
        // gives 10 >= 8, so the cut falls after the heavy colour alone.
        std::size_t cut = box.begin + 1;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            seen += colours[i].count;
            cut = i + 1;
            if (2 * seen >= total)
                break;
        }
        *widest = measured(colours, box.begin, cut);
        boxes.push_back(measured(colours, cut, box.end));
    }
    // Each box gives one palette entry: the count-weighted mean, rounded by adding n / 2. Colours
    // 10 ×3 and 20 ×1 give (50 + 2) / 4 = 13. The count n is never zero because every box holds at
    // least one counted colour.
    std::vector<std::array<std::uint8_t, 3>> palette;
    for (const Box& box : boxes) {
        std::array<std::uint64_t, 3> sum{};
        std::uint64_t n = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            for (std::size_t c = 0; c < 3; ++c)
                sum[c] += colours[i].rgb[c] * colours[i].count;
            n += colours[i].count;
        }
        std::array<std::uint8_t, 3> mean{};
        for (std::size_t c = 0; c < 3; ++c)
            mean[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        palette.push_back(mean);
    }
    return palette;
}

// Squared RGB distance, at most 3 × 255² = 195075, held in long. The strict < keeps the lower
// index on a tie, and -1 marks that nothing has been seen yet. With at most 256 entries, the index
// fits in a byte.
std::uint8_t nearest(const std::vector<std::array<std::uint8_t, 3>>& palette, std::uint32_t key)
{
    const int r = static_cast<int>(key >> 16), g = static_cast<int>((key >> 8) & 255), b = static_cast<int>(key & 255);
    int best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const long dr = r - palette[i][0], dg = g - palette[i][1], db = b - palette[i][2];
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return static_cast<std::uint8_t>(best);
}

} // namespace

LifImage lifFromPicture(const RgbaImage& picture)
{
    LifImage image;
    std::memcpy(image.magic.data(), kSampleLifMagic, sizeof kSampleLifMagic);
    image.version = kSampleLifVersion;
    image.width = picture.width;
    image.height = picture.height;
    // Reads width × height × 4 bytes of picture.rgba, so the picture must hold that many.
    const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    // Zeroed four bytes per pixel; the paletted path fills only the first byte of each four.
    image.pixels.assign(count * 4, 0);

    bool translucent = false;
    // Stops at the first pixel that is not fully opaque.
    for (std::size_t i = 0; i < count && !translucent; ++i)
        translucent = picture.rgba[4 * i + 3] != 255;
    if (translucent) {
        image.hasAlpha = true;
        std::copy(picture.rgba.begin(), picture.rgba.begin() + static_cast<std::ptrdiff_t>(count * 4),
                  image.pixels.begin());
        return image;
    }

    image.hasPalette = image.hasTeam0 = image.hasTeam1 = true;
    std::unordered_map<std::uint32_t, std::uint64_t> histogram;
    for (std::size_t i = 0; i < count; ++i)
        ++histogram[keyOf(&picture.rgba[4 * i])];
    std::vector<ColourCount> colours;
    colours.reserve(histogram.size());
    for (const auto& [key, n] : histogram)
        colours.push_back({{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>((key >> 8) & 255),
                            static_cast<std::uint8_t>(key & 255)},
                           n});
    // The palette in a fixed order, so the same picture gives the same file.
    std::sort(colours.begin(), colours.end(), [](const ColourCount& a, const ColourCount& b) { return a.rgb < b.rgb; });
    std::vector<std::array<std::uint8_t, 3>> palette;
    // With at most 256 distinct colours, each one is its own palette entry, and nearest finds it
    // at distance 0, so no pixel changes colour.
    if (colours.size() <= 256) {
        for (const ColourCount& c : colours)
            palette.push_back(c.rgb);
    } else {
        palette = medianCut(colours, 256);
    }
    for (std::size_t i = 0; i < palette.size(); ++i)
        image.palette[i] = {palette[i][0], palette[i][1], palette[i][2], 255};

    // Nearest is computed once per distinct colour rather than once per pixel.
    std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
    indexOf.reserve(colours.size());
    for (const ColourCount& c : colours) {
        const std::uint32_t key = std::uint32_t{c.rgb[0]} << 16 | std::uint32_t{c.rgb[1]} << 8 | c.rgb[2];
        indexOf.emplace(key, nearest(palette, key));
    }
    // at() always finds the key, since every pixel's colour went into the histogram and so into
    // indexOf.
    for (std::size_t i = 0; i < count; ++i)
        image.pixels[4 * i] = indexOf.at(keyOf(&picture.rgba[4 * i]));
    return image;
}

} // namespace skelvar
