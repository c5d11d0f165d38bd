/*
 * Turns one geometry, extension or animation file into the bytes of its rewritten form plus counts
 * of what was written. Each byte entry point parses and then hands to its model-level counterpart.
 * Readers and writers log into a local EventLog set to level -1, so a conversion prints nothing of
 * its own.
 */
#include "batch/file_conversion.h"

#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "geometry/geometry_writer.h"

namespace skelvar {

FileConversion convertGeometryModel(ShipModel& model, bool riftfall, const NormalsOptions& normals)
{
    EventLog quiet;
    quiet.setLogLevel(-1);
    prepareGeometryForSave(model, riftfall, normals, quiet);
    FileConversion out;
    out.bytes = encodeGeometryFile(model, riftfall, quiet).bytes;
    // written counts objects not marked deleted: three objects with one deleted give 2.
    for (const PolygonObject& o : model.objects)
        out.written += o.isDeleted() ? 0 : 1;
    return out;
}

FileConversion convertGeometryBytes(const Bytes& data, const std::string& path, bool riftfall,
                                    const NormalsOptions& normals)
{
    EventLog quiet;
    quiet.setLogLevel(-1);
    GeometryReadOptions options;
    options.objectSharing = true;
    ShipModel model = parseGeometryFile(data, path, kVersionFS, options, quiet);
    return convertGeometryModel(model, riftfall, normals);
}

FileConversion convertExtensionBytes(const Bytes& data, const std::string& path, bool riftfall)
{
    return convertExtensionDocument(parseMexFile(data, path), riftfall);
}

FileConversion convertExtensionDocument(const MexDocument& doc, bool riftfall)
{
    FileConversion out;
    out.bytes = encodeMexFile(doc, riftfall);
    out.written = mexWrittenChunkCount(doc.tree);
    // leftOut is what the document holds beyond the chunks written: 7 chunks with 5 written gives
    // 2.
    out.leftOut = doc.chunkCount() - out.written;
    out.empty = doc.chunkCount() == 0;
    return out;
}

FileConversion convertAnimationBytes(const Bytes& data, const std::string& path, const MadWriteOptions& options)
{
    EventLog quiet;
    quiet.setLogLevel(-1);
    AnimationSet set = parseAnimationFile(data, path, quiet);
    return convertAnimationSet(set, options);
}

FileConversion convertAnimationSet(AnimationSet& set, const MadWriteOptions& options)
{
    EventLog quiet;
    quiet.setLogLevel(-1);
    prepareAnimationsForSave(set);
    FileConversion out;
    // An empty optional from the encoder leaves bytes empty and written at 0, and sets empty.
    if (auto bytes = encodeAnimationFile(set, tracksAsLinkedNames(set), options, quiet)) {
        out.bytes = std::move(*bytes);
        out.written = static_cast<int>(set.tracks.size());
    } else {
        out.empty = true;
    }
    return out;
}

} // namespace skelvar
