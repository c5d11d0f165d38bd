#pragma once
#include <array>
#include <cstdint>

#include "lif/lif_image.h"
#include "lif/rgba_image.h"

namespace skelvar {

// The seven views of a texture, numbered as the viewer's "&View" menu.
enum class LifViewMode : int {
    Base = 1,       // "&Base layer"
    Alpha = 2,      // "&Alpha layer"
    Team0 = 3,      // "Team&0 layer"
    Team1 = 4,      // "Team&1 layer"
    BaseTeam0 = 5,  // "Base+&Team0"
    BaseTeam1 = 6,  // "Base+T&eam1"
    All = 7,        // "A&ll"
};

inline constexpr int kLifFirstViewMode = 1;
inline constexpr int kLifLastViewMode = 7;

// The menu caption of a view mode 1 .. 7.
const char* lifViewModeCaption(int mode);

struct LifComposeOptions {
    // Base and stripe team colours, red, green, blue in 0 .. 255 (the
    // preferences PlayerBaseColor and PlayerStripeColor).
    std::array<float, 3> baseTeamColour{0, 128, 255};
    std::array<float, 3> stripeTeamColour{0, 0, 160};
    // What a team-layer view shows where a pixel has no team colour.
    std::array<std::uint8_t, 3> background{0, 0, 0};
};

// Draws the image in one view mode (1 .. 7) into out, resized to width x
// height; every pixel is opaque. One pass over the pixels with the colours
// of the 256 palette indices worked out beforehand. Throws
// std::invalid_argument for another mode, or for an image whose pixels were
// not read.
void composeLifLayers(const LifImage& image, int mode, const LifComposeOptions& options, RgbaImage& out);
RgbaImage composeLifLayers(const LifImage& image, int mode, const LifComposeOptions& options = {});

// One channel of a team colour at strength t: the base colour by (255 - t) / 255,
// the stripe colour by t / 255, rounded halves to even.
std::uint8_t team0Channel(float channel, std::uint8_t t);
std::uint8_t team1Channel(float channel, std::uint8_t t);

} // namespace skelvar
