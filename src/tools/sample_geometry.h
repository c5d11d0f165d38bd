#pragma once
#include <cstdint>
#include <string>

#include "geometry/model.h"

namespace skelvar {

// Object names of the sample ship. The extension, animation, sequence and
// ship definition files of the family refer to these.
inline constexpr const char* kSampleHull = "Hull";
inline constexpr const char* kSampleTurret = "Turret";
inline constexpr const char* kSampleBarrel = "Barrel";
inline constexpr const char* kSampleNacelleLeft = "NacelleL";
inline constexpr const char* kSampleNacelleRight = "NacelleR"; // a clone of NacelleL
inline constexpr const char* kSampleFin = "Fin";

// Texture names of the sample's materials (files: name + ".lif").
inline constexpr const char* kSampleHullTexture = "sample_hull";
inline constexpr const char* kSampleTurretTexture = "sample_turret";
inline constexpr const char* kSampleFinTexture = "sample_fin";         // alpha texture
inline constexpr const char* kSampleGlowTexture = "sample_glow";
inline constexpr const char* kSampleNacelleTexture = "sample_nacelle";
inline constexpr const char* kSampleDamagedTexture = "sample_damaged"; // a 3-bytes-per-pixel ("3dex") file

// The parts are drawn in units of this many model units: the sample ship is
// about 120 units long, the size for which the editor's default gizmo sizes
// (navigation lights of 3) look right.
inline constexpr float kSampleScale = 10.0f;

// Material indices of the sample ship.
enum SampleMaterial : int {
    kSampleHullMaterial = 0,    // hull texture, base and stripe colour
    kSampleTurretMaterial = 1,  // turret texture, flat shaded
    kSamplePlainMaterial = 2,   // no texture
    kSampleFinMaterial = 3,     // alpha texture, two-sided
    kSampleGlowMaterial = 4,    // glow texture, self-illuminated
    kSampleNacelleMaterial = 5, // nacelle texture, smoothed
    kSampleDamagedMaterial = 6, // names the damaged texture
    kSampleMaterialCount = 7,
};

// The sample ship: a hull (the root) elongated along +z (the bow), a turret
// on its back with a barrel under it, two engine nacelles at the sides of
// the stern, the right one a clone that shares the left one's data, and a
// tail fin. y is up. Every part but the fin is a closed solid with outward
// face normals; the fin is a two-sided plate. Children are placed by the
// translations of their local matrices.
//
// lowDetail gives the same objects and materials with fewer polygons (the
// second level of detail). No two objects that own their data have the same
// polygon and vertex counts, so the reader's shared-object detection finds
// only the clone.
ShipModel buildSampleShip(bool riftfall, bool lowDetail = false);

// Limits of the large models.
inline constexpr int kLargeSampleMinPolygons = 12;
inline constexpr int kLargeSampleMaxPolygons = 60000;      // vertex indices are 16-bit
inline constexpr std::int64_t kLargeSampleMaxTotal = 5000000; // polygons in the whole file

// A model for benchmarks: `objects` closed tubes of about `polygons`
// triangles each, with the sample's materials. The first objects carry the
// sample ship's names (so the other files of the family still fit), the
// rest are named "Part" + index; the barrel hangs under the turret and every
// other object under the hull. Polygon counts differ slightly from object
// to object (within about 6 %, while there are enough polygons to go round)
// so the reader does not take equal counts for shared data. Throws
// std::invalid_argument outside the limits above.
ShipModel buildLargeSampleShip(int objects, int polygons, bool riftfall);

// The sum of the translations of the object and its mothers: where the
// object's origin lies in the root object's frame (the sample's matrices
// carry no rotation). The root's origin when no object has that name.
Vector3 sampleObjectOrigin(const ShipModel& model, const std::string& name);

} // namespace skelvar
