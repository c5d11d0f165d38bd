#pragma once
#include <map>
#include <string>
#include <vector>

#include "geometry/geometry_reader.h"
#include "lif/lif_compose.h"
#include "lif/lif_image.h"
#include "lif/lif_reader.h"
#include "lif/lif_repair.h"
#include "lif/rgba_image.h"

namespace skelvar {

class EventLog;

// The texture decoder the geometry reader uses at load time: reads each
// texture file with its pixels, composes it in mode 7 ("A&ll") when team
// colours are drawn and mode 1 otherwise, and keeps the picture in memory by
// texture name for the preview (no bitmap file is written).
class LifTextureLoader : public TextureLoader {
public:
    LifTextureLoader(bool drawTeamColours, const LifComposeOptions& colours, EventLog* log = nullptr);

    // Fills width, height and flags of the entry and returns true when the
    // file holds a picture; a missing, empty or unreadable file returns false
    // (the reason of an unreadable one is logged and kept in failures()).
    bool load(const std::string& lifPath, TextureEntry& entry) override;

    // Composed pictures by texture name.
    const std::map<std::string, RgbaImage>& images() const { return images_; }
    std::map<std::string, RgbaImage> takeImages() { return std::move(images_); }
    const RgbaImage* image(const std::string& textureName) const;

    // The texture read last (the workspace keeps it for the texture fields).
    const LifImage& lastImage() const { return lastImage_; }
    // A texture read during the load was found damaged: "Fix 3dex Lifs" is
    // to be enabled.
    bool anyDamaged() const { return anyDamaged_; }
    const std::vector<LifFileFailure>& failures() const { return failures_; }

private:
    bool drawTeamColours_;
    LifComposeOptions colours_;
    EventLog* log_;
    std::map<std::string, RgbaImage> images_;
    LifImage lastImage_;
    bool anyDamaged_ = false;
    std::vector<LifFileFailure> failures_;
};

// Reads and composes one texture file in the load-time mode; the picture is
// left in out. Returns the reader's result (ok false: nothing composed).
LifReadResult loadLifTexture(const std::string& lifPath, bool drawTeamColours, const LifComposeOptions& colours,
                             LifImage& image, RgbaImage& out, EventLog* log = nullptr);

} // namespace skelvar
