/*
 * Reads each texture with its pixels, composes it in the all-layers mode when team colours are
 * drawn and in the base mode otherwise, and keeps the picture under its texture name. A texture
 * that throws is logged and recorded as a failure, so the rest of a load goes on.
 */
#include "lif/lif_texture_loader.h"

#include "base/event_log.h"
#include "base/text.h"
#include "lif/lif_reader.h"
#include "base/format_error.h"

namespace skelvar {

LifReadResult loadLifTexture(const std::string& lifPath, bool drawTeamColours, const LifComposeOptions& colours,
                             LifImage& image, RgbaImage& out, EventLog* log)
{
    LifReadResult result = readLifFile(lifPath, true, image, log);
    // Nothing is composed unless the read succeeded, so out keeps what it held for a missing or
    // empty file.
    if (result.ok)
        composeLifLayers(image, drawTeamColours ? static_cast<int>(LifViewMode::All) : static_cast<int>(LifViewMode::Base),
                         colours, out);
    return result;
}

LifTextureLoader::LifTextureLoader(bool drawTeamColours, const LifComposeOptions& colours, EventLog* log)
    : drawTeamColours_(drawTeamColours), colours_(colours), log_(log)
{
}

bool LifTextureLoader::load(const std::string& lifPath, TextureEntry& entry)
{
    try {
        RgbaImage picture;
        const LifReadResult result = loadLifTexture(lifPath, drawTeamColours_, colours_, lastImage_, picture, log_);
        // The damage flag stays set across loads and is set even when the file yields no picture.
        anyDamaged_ = anyDamaged_ || result.damaged;
        if (!result.ok)
            return false;
        entry.width = lastImage_.width;
        entry.height = lastImage_.height;
        entry.flags = lastImage_.flags;
        // A second load under the same texture name replaces the earlier picture.
        images_[entry.name] = std::move(picture);
        return true;
    } catch (const std::exception&) {
        // One bad texture must not stop the ship from loading; it stays not
        // loaded and the log says why.
        const std::string why = describeFailure(std::current_exception());
        failures_.push_back({lifPath, why});
        if (log_)
            log_->logLine(0, "Cannot read texture: " + why);
        return false;
    }
}

const RgbaImage* LifTextureLoader::image(const std::string& textureName) const
{
    auto it = images_.find(textureName);
    return it == images_.end() ? nullptr : &it->second;
}

} // namespace skelvar
