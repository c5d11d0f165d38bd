#pragma once
#include <string>

#include "anim/mad_file.h"
#include "mex/mex_file.h"
#include "base/byte_io.h"
#include "geometry/model.h"
#include "geometry/normals.h"

namespace skelvar {

// One ship file rewritten, in memory: what `skelvar-cli convert IN OUT`
// writes for a single file and a folder conversion writes for each, so the
// two give the same bytes.
struct FileConversion {
    Bytes bytes;
    int written = 0;    // objects, chunks or tracks in the new file
    int leftOut = 0;    // extension chunks of a type this editor does not know: not written
    bool empty = false; // extensions without a chunk, animations without a key
};

// Each throws FormatError for a file its reader refuses and SaveError for a
// document the format cannot hold; path names the file in messages.

// The geometry read as the editor reads it (shared objects detected), its
// vertex normals rebuilt, written in the FS:R variant when riftfall is true,
// else FS.
FileConversion convertGeometryBytes(const Bytes& data, const std::string& path, bool riftfall,
                                    const NormalsOptions& normals = {});
// The same for a model already read (its vertex normals are rebuilt in place).
FileConversion convertGeometryModel(ShipModel& model, bool riftfall, const NormalsOptions& normals = {});

// The chunks written in the chosen variant; chunks of an unknown type are
// left out. A file without a chunk gives the bare header (empty is set).
FileConversion convertExtensionBytes(const Bytes& data, const std::string& path, bool riftfall);
FileConversion convertExtensionDocument(const MexDocument& doc, bool riftfall);

// The animations written anew: the layout packed, the end keys of every
// track rewritten from their neighbours, AnimBits recomputed, every track
// under its own name. A file without a key gives no bytes (empty is set).
FileConversion convertAnimationBytes(const Bytes& data, const std::string& path,
                                     const MadWriteOptions& options = {});
// The same for animations already read (their end keys are refreshed in place).
FileConversion convertAnimationSet(AnimationSet& set, const MadWriteOptions& options = {});

} // namespace skelvar
