/*
 * Writes the sample ship family into a folder. The model is built first, then the folder is made,
 * then the textures, geometry levels, level list, extension, animation, sequence and ship
 * definition files are written in that order, each path recorded as it is saved. The one model
 * feeds every later builder, so all files describe the same objects and names. A large model gets
 * only one geometry level.
 */
#include "tools/sample_ship.h"

#include <filesystem>
#include <system_error>

#include "anim/mad_file.h"
#include "base/atomic_file.h"
#include "base/event_log.h"
#include "base/format_error.h"
#include "geometry/geometry_writer.h"
#include "mex/mex_file.h"
#include "tools/sample_documents.h"
#include "tools/sample_geometry.h"
#include "tools/sample_textures.h"

namespace skelvar {

std::vector<std::string> writeSampleFamily(const std::string& folder, const SampleOptions& options, EventLog& log)
{
    // Either count above 0 chooses the large model; both values are passed on as given.
    const bool large = options.objects > 0 || options.polygons > 0;
    // Check the options before anything is written.
    ShipModel model = large ? buildLargeSampleShip(options.objects, options.polygons, options.riftfall)
                            : buildSampleShip(options.riftfall);

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories reports no error for a folder that already exists, so success is judged
    // by is_directory; the error text is appended only when ec is set.
    if (!std::filesystem::is_directory(folder))
        throw SaveError("Cannot make the folder " + folder + (ec ? ": " + ec.message() : std::string()));

    std::vector<std::string> written;
    const auto pathOf = [&](const std::string& name) { return (std::filesystem::path(folder) / name).string(); };
    const std::string base = kSampleBaseName;
    const auto writeText = [&](const std::string& name, const std::string& text) {
        writeFileAtomically(pathOf(name), text);
        written.push_back(pathOf(name));
    };

    for (const SampleTexture& texture : buildSampleTextures()) {
        writeFileAtomically(pathOf(texture.name + ".lif"), texture.data);
        written.push_back(pathOf(texture.name + ".lif"));
    }

    const NormalsOptions normals;
    // levels holds the geometry file names, in detail order, for the .lod text.
    std::vector<std::string> levels = {base + ".peo"};
    saveGeometryFile(model, pathOf(base + ".peo"), options.riftfall, normals, log);
    written.push_back(pathOf(base + ".peo"));
    if (!large) {
        ShipModel lowDetail = buildSampleShip(options.riftfall, true);
        saveGeometryFile(lowDetail, pathOf(kSampleLowDetailGeometry), options.riftfall, normals, log);
        written.push_back(pathOf(kSampleLowDetailGeometry));
        levels.push_back(kSampleLowDetailGeometry);
    }
    writeText(base + ".lod", sampleLodText(levels));

    const MexDocument mex = buildSampleMex(model, options.riftfall);
    // The .mex and .mad paths are recorded only when their writers return true.
    if (writeMexFile(pathOf(base + ".mex"), mex, options.riftfall, &log))
        written.push_back(pathOf(base + ".mex"));

    AnimationSet animations = buildSampleAnimations(model);
    if (saveAnimationFile(pathOf(base + ".mad"), animations, model, MadWriteOptions{}, log))
        written.push_back(pathOf(base + ".mad"));

    writeText(base + ".smd", sampleSmdText(model));
    writeText(base + ".shp", sampleShpText(model, base + ".lod", base + ".mex"));
    return written;
}

} // namespace skelvar
