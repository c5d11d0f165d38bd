#pragma once
#include <map>
#include <string>
#include <vector>

#include "anim/animation_model.h"
#include "base/byte_io.h"
#include "geometry/model.h"
#include "lif/rgba_image.h"
#include "mex/mex_chunk.h"

namespace skelvar {

// What one glTF export reads: the documents of an open ship and the
// textures as the load composed them (with or without team colours).
struct GltfExportSource {
    const ShipModel* model = nullptr;
    const std::vector<MexChunk>* chunks = nullptr; // may be null: no extension chunks
    const std::map<std::string, RgbaImage>* textures = nullptr; // by texture name; may be null
    const AnimationSet* animations = nullptr;      // may be null: no animations
    std::string sceneName = "ship";                // the name of the root node
};

struct GltfExportSummary {
    int nodes = 0;      // every node written, the root included
    int meshes = 0;     // one per object and material used
    std::int64_t triangles = 0;
    int materials = 0;
    int textures = 0;   // embedded pictures
    int animations = 0; // animations with at least one moving object
};

// The ship as a binary glTF 2.0 file (written through Assimp's exporter).
// Axes and units are kept as the ship files hold them: one game unit is one
// glTF unit and no axis is swapped, so a file taken out and brought back
// keeps every matrix as it was. Every animation becomes a glTF animation of
// the same name: each object whose track has two keys or more in it moves
// as the preview moves it, sampled at the keys the preview interpolates
// between (positions linearly, rotations along the shorter arc, so glTF's
// linear interpolation gives the same motion). Throws SaveError when the
// exporter refuses.
Bytes encodeGlb(const GltfExportSource& source, GltfExportSummary* summary = nullptr);

// encodeGlb written through writeFileAtomically: a failed export leaves an
// existing file whole.
GltfExportSummary writeGlbFile(const std::string& path, const GltfExportSource& source);

} // namespace skelvar
