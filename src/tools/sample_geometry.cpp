/*
 * Builds sample ships in memory: a fixed design of hull, turret, barrel, two nacelles and a fin in
 * high or low detail, or a large ship made of tubes for testing sizes. Every build first makes the
 * material and texture tables. It then appends objects whose part-unit meshes and places are
 * scaled to model units. Daughter and sister links are derived from the mothers only after all
 * objects exist. sampleObjectOrigin gives an object's place in the root's frame by summing
 * translations up its mother chain.
 */
#include "tools/sample_geometry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/sample_mesh.h"

namespace skelvar {

namespace {

constexpr float kPiF = 3.14159265f;

struct MaterialSpec {
    const char* texture; // nullptr: no texture
    std::uint16_t flags; // 2 smoothing, 4 flat, 8 two-sided, 16 base, 32 stripe, 64 self-illuminated
    ColourBytes ambient, diffuse, specular;
    float kAlpha;
};

void addMaterials(ShipModel& model)
{
    // Rows are appended in order, so a row's position is its material's index in a fresh model;
    // the fin's kAlpha of 0.75 is the only one below 1.
    static const MaterialSpec specs[kSampleMaterialCount] = {
        {kSampleHullTexture, 16 | 32, {60, 62, 66, 0}, {200, 202, 210, 0}, {255, 255, 255, 0}, 1.0f},
        {kSampleTurretTexture, 4, {50, 56, 50, 0}, {170, 185, 170, 0}, {220, 220, 220, 0}, 1.0f},
        {nullptr, 0, {40, 40, 44, 0}, {110, 112, 120, 0}, {180, 180, 180, 0}, 1.0f},
        {kSampleFinTexture, 8, {60, 60, 60, 0}, {210, 210, 220, 0}, {90, 90, 90, 0}, 0.75f},
        {kSampleGlowTexture, 64, {255, 180, 80, 0}, {255, 200, 120, 0}, {255, 255, 255, 0}, 1.0f},
        {kSampleNacelleTexture, 2, {45, 48, 60, 0}, {150, 160, 190, 0}, {255, 255, 255, 0}, 1.0f},
        {kSampleDamagedTexture, 0, {50, 40, 40, 0}, {160, 120, 110, 0}, {200, 200, 200, 0}, 1.0f},
    };
    for (const MaterialSpec& spec : specs) {
        // findOrAddTexture reuses an entry with the same name; materials without a texture all
        // share the no-texture entry.
        const std::string name = spec.texture ? spec.texture : kNoTextureName;
        const int texture = model.findOrAddTexture(name);
        ObjectMaterial m;
        m.ambient = spec.ambient;
        m.diffuse = spec.diffuse;
        m.specular = spec.specular;
        m.kAlpha = spec.kAlpha;
        m.fullAmbient = 0;
        m.texture = static_cast<std::int16_t>(texture);
        m.setFlagsWord(spec.flags);
        model.materials.push_back(m);
    }
    // Every sample material is counted as public; none is local.
    model.materialCount = static_cast<std::int16_t>(model.materials.size());
    model.publicMaterialCount = model.materialCount;
    model.localMaterialCount = 0;
}

Vector3 scaled(const Vector3& v) { return {v.x * kSampleScale, v.y * kSampleScale, v.z * kSampleScale}; }

// Appends an object under mother (-1: the root) at the given translation;
// the part and its place are scaled to model units.
int addObject(ShipModel& model, const std::string& name, int mother, const Vector3& at, const MeshBuilder& mesh)
{
    PolygonObject o;
    o.name = name;
    mesh.fill(o);
    for (Vertex& v : o.vertices) {
        v.x *= kSampleScale;
        v.y *= kSampleScale;
        v.z *= kSampleScale;
    }
    o.maxExtent = scaled(o.maxExtent);
    o.minExtent = scaled(o.minExtent);
    o.size = scaled(o.size);
    const Vector3 place = scaled(at);
    o.localMatrix = Matrix4::identity();
    o.localMatrix[3] = place.x;
    o.localMatrix[7] = place.y;
    o.localMatrix[11] = place.z;
    // Mothers are stored 1-based: -1 becomes 0 (no mother) and index k becomes k + 1.
    o.mother = mother + 1;
    model.objects.push_back(std::move(o));
    return static_cast<int>(model.objects.size()) - 1;
}

// Daughter and sister links from the mothers. Children are chained from the
// highest index down, the order the hierarchy tree gives them after a load,
// so opening the sample in the editor and saving it changes no link.
void linkObjects(ShipModel& model)
{
    // With the sample ship (hull 0, turret 1, barrel 2, left 3, right 4, fin 5), walking down from
    // index 5 gives hull.daughter = 6, then fin.sister = 5, right.sister = 4 and left.sister = 2,
    // and turret.daughter = 3. Links are 1-based, with 0 for none, and all are cleared first, so
    // relinking leaves no stale link.
    const int n = static_cast<int>(model.objects.size());
    std::vector<int> lastChild(static_cast<std::size_t>(n), -1);
    for (PolygonObject& o : model.objects)
        o.daughter = o.sister = 0;
    for (int i = n - 1; i >= 0; --i) {
        const int mother = model.objects[static_cast<std::size_t>(i)].mother - 1;
        if (mother < 0)
            continue;
        int& last = lastChild[static_cast<std::size_t>(mother)];
        if (last < 0)
            model.objects[static_cast<std::size_t>(mother)].daughter = i + 1;
        else
            model.objects[static_cast<std::size_t>(last)].sister = i + 1;
        last = i;
    }
    model.objectCount = static_cast<std::int16_t>(n);
}

MeshBuilder hullMesh(bool low)
{
    MeshBuilder mesh;
    std::vector<LoftSection> sections;
    if (low) {
        sections = {{-5.5f, chamferedRing(1.0f, 0.5f, 0)},
                    {1.5f, chamferedRing(1.25f, 0.65f, 0)},
                    {6.5f, chamferedRing(0.2f, 0.15f, 0, -0.1f)}};
    } else {
        sections = {{-5.5f, chamferedRing(1.0f, 0.5f, 0.2f)},
                    {-3.0f, chamferedRing(1.3f, 0.7f, 0.3f, 0.05f)},
                    {1.5f, chamferedRing(1.2f, 0.65f, 0.3f)},
                    {4.5f, chamferedRing(0.7f, 0.4f, 0.2f, -0.05f)},
                    {6.5f, chamferedRing(0.2f, 0.15f, 0.05f, -0.1f)}};
    }
    // Sections run along z from the stern at -5.5 to the narrow bow at 6.5; low detail keeps 3 of
    // the 5 sections.
    mesh.loft(sections, LoftAxis::AlongZ, {}, {kSampleHullMaterial, kSamplePlainMaterial, kSampleDamagedMaterial,
                                             kSampleHullMaterial});
    return mesh;
}

MeshBuilder turretMesh(bool low)
{
    MeshBuilder mesh;
    std::vector<LoftSection> sections;
    // The turret is lofted along y, so it rises from its base; low detail is a square ring turned
    // by a quarter of pi.
    if (low)
        sections = {{0.0f, regularRing(4, 0.75f, kPiF / 4)}, {0.4f, regularRing(4, 0.6f, kPiF / 4)}};
    else
        sections = {{0.0f, regularRing(6, 0.7f)}, {0.3f, regularRing(6, 0.7f)}, {0.45f, regularRing(6, 0.5f)}};
    mesh.loft(sections, LoftAxis::AlongY, {}, {kSampleTurretMaterial, -1, kSamplePlainMaterial, kSampleTurretMaterial});
    return mesh;
}

MeshBuilder barrelMesh(bool low)
{
    MeshBuilder mesh;
    std::vector<LoftSection> sections;
    // The barrel runs from -0.1 to 1.7 along z, the length the gun's BarrelLength and the Gun0
    // chunk both use.
    if (low)
        sections = {{-0.1f, regularRing(3, 0.15f, kPiF / 2)}, {1.7f, regularRing(3, 0.15f, kPiF / 2)}};
    else
        sections = {{-0.1f, regularRing(6, 0.13f)},
                    {1.35f, regularRing(6, 0.1f)},
                    {1.4f, regularRing(6, 0.15f)},
                    {1.7f, regularRing(6, 0.15f)}};
    mesh.loft(sections, LoftAxis::AlongZ, {}, {kSamplePlainMaterial, -1, kSamplePlainMaterial, kSamplePlainMaterial});
    return mesh;
}

MeshBuilder nacelleMesh(bool low)
{
    MeshBuilder mesh;
    std::vector<LoftSection> sections;
    if (low)
        sections = {{-1.7f, regularRing(5, 0.38f, kPiF / 2)}, {1.7f, regularRing(5, 0.3f, kPiF / 2)}};
    else
        sections = {{-1.7f, regularRing(8, 0.3f, kPiF / 8)},
                    {-1.4f, regularRing(8, 0.42f, kPiF / 8)},
                    {1.2f, regularRing(8, 0.42f, kPiF / 8)},
                    {1.7f, regularRing(8, 0.22f, kPiF / 8)}};
    // The stern cap is the engine's glowing exhaust.
    mesh.loft(sections, LoftAxis::AlongZ, {}, {kSampleNacelleMaterial, -1, kSampleGlowMaterial, kSampleNacelleMaterial});
    return mesh;
}

// A swept-back plate in the x = 0 plane, its face towards +x; the
// two-sided material shows it from both sides.
MeshBuilder finMesh()
{
    MeshBuilder mesh;
    // The four corners make a quad a-c-d-b, split into two triangles that share the edge a-d.
    const int a = mesh.vertex({0, 0, -0.9f});
    const int b = mesh.vertex({0, 0, 0.7f});
    const int c = mesh.vertex({0, 1.2f, -1.1f});
    const int d = mesh.vertex({0, 1.2f, -0.5f});
    mesh.triangle(a, d, b, kSampleFinMaterial);
    mesh.triangle(a, c, d, kSampleFinMaterial);
    return mesh;
}

// A closed tube along z of `ringPoints` points in all, spread over rings of
// nearly equal size, tapered at both ends.
MeshBuilder tubeMesh(int ringPoints, float radius, float length, const LoftMaterials& materials)
{
    // Rings of about sqrt(2 * ringPoints) points, clamped to 3..96, and at least 2 rings. For 20
    // points: round(sqrt(40)) = 6 per ring, 3 rings, base 6 and extra 2, so the rings have 7, 7
    // and 6 points.
    const int perRing = std::clamp(static_cast<int>(std::lround(std::sqrt(ringPoints * 2.0))), 3, 96);
    const int rings = std::max(2, ringPoints / perRing);
    const int base = ringPoints / rings;
    const int extra = ringPoints % rings;
    std::vector<LoftSection> sections;
    for (int r = 0; r < rings; ++r) {
        // rings is at least 2, so rings - 1 is never zero; f runs from 0 to 1 and places the
        // sections evenly from -length/2 to +length/2.
        const float f = static_cast<float>(r) / static_cast<float>(rings - 1);
        const bool end = r == 0 || r == rings - 1;
        sections.push_back({-length / 2 + f * length, regularRing(base + (r < extra ? 1 : 0), end ? radius * 0.7f : radius)});
    }
    MeshBuilder mesh;
    mesh.loft(sections, LoftAxis::AlongZ, {}, materials);
    return mesh;
}

} // namespace

ShipModel buildSampleShip(bool riftfall, bool lowDetail)
{
    ShipModel model;
    model.formatVersion = riftfall ? kVersionFSR : kVersionFS;
    addMaterials(model);

    const int hull = addObject(model, kSampleHull, -1, {}, hullMesh(lowDetail));
    const int turret = addObject(model, kSampleTurret, hull, {0, 0.62f, 0.8f}, turretMesh(lowDetail));
    addObject(model, kSampleBarrel, turret, {0, 0.25f, 0.3f}, barrelMesh(lowDetail));
    const int left = addObject(model, kSampleNacelleLeft, hull, {-1.75f, -0.1f, -3.4f}, nacelleMesh(lowDetail));
    // The right nacelle is a clone: the same data, written once and shared.
    PolygonObject right = model.objects[static_cast<std::size_t>(left)];
    right.name = kSampleNacelleRight;
    right.localMatrix[3] = -right.localMatrix[3];
    right.sharedWith = static_cast<std::int16_t>(left);
    model.objects.push_back(std::move(right));
    addObject(model, kSampleFin, hull, {0, 0.55f, -4.3f}, finMesh());

    // Must come after the last object is appended, because the clone above was pushed directly,
    // not through addObject.
    linkObjects(model);
    return model;
}

ShipModel buildLargeSampleShip(int objects, int polygons, bool riftfall)
{
    if (objects < 1 || objects > 32767)
        throw std::invalid_argument("the number of objects must be from 1 to 32767");
    if (polygons < kLargeSampleMinPolygons || polygons > kLargeSampleMaxPolygons)
        throw std::invalid_argument("the number of polygons per object must be from " +
                                    std::to_string(kLargeSampleMinPolygons) + " to " +
                                    std::to_string(kLargeSampleMaxPolygons));
    // The product is taken in 64 bits so that large counts cannot overflow int before they are
    // compared.
    if (std::int64_t{objects} * polygons > kLargeSampleMaxTotal)
        throw std::invalid_argument("at most " + std::to_string(kLargeSampleMaxTotal) +
                                    " polygons in all (objects x polygons)");

    ShipModel model;
    model.formatVersion = riftfall ? kVersionFSR : kVersionFS;
    addMaterials(model);

    // A closed tube of w ring points has 2w triangles; object i gets a
    // slightly different w so that no two objects have equal counts.
    const int w0 = std::max(6, polygons / 2);
    // w runs from w0 - spread/2 to w0 + spread - 1 - spread/2; with polygons 200 and at least 12
    // objects, w0 = 100 and spread = 12 give widths 94 to 105.
    const int spread = std::max(1, std::min(objects, w0 / 8));
    static const char* roles[] = {kSampleHull, kSampleTurret, kSampleBarrel, kSampleNacelleLeft, kSampleNacelleRight,
                                  kSampleFin};
    for (int i = 0; i < objects; ++i) {
        const int w = std::max(6, w0 + (i % spread) - spread / 2);
        const bool hull = i == 0;
        const LoftMaterials materials = i % 2 == 0
                                            ? LoftMaterials{kSampleHullMaterial, kSamplePlainMaterial,
                                                            kSampleDamagedMaterial, kSampleHullMaterial}
                                            : LoftMaterials{kSampleNacelleMaterial, -1, kSampleGlowMaterial,
                                                            kSampleNacelleMaterial};
        const MeshBuilder mesh = tubeMesh(w, hull ? 1.5f : 0.6f, hull ? 12.0f : 3.0f, materials);
        // The first six objects take the sample names, so the sample documents find their parts;
        // any further object is "Part" + i.
        const std::string name = i < 6 ? roles[i] : "Part" + std::to_string(i);
        int mother = hull ? -1 : 0;
        Vector3 at{};
        if (i == 2) {
            mother = 1; // the barrel hangs under the turret
            at = {0, 0, 2.0f};
        } else if (!hull) {
            const int k = i - 1;
            // The parts stand in columns of 8 at x from -5.6 to 5.6 and layers of 4 at y from 1.8
            // to 6.0, and each 32 parts step back 4 along z; for i = 10, k = 9 gives (-4.0, 3.2,
            // 0).
            at = {(static_cast<float>(k % 8) - 3.5f) * 1.6f, 1.8f + 1.4f * static_cast<float>((k / 8) % 4),
                  -4.0f * static_cast<float>(k / 32)};
        }
        addObject(model, name, mother, at, mesh);
    }
    linkObjects(model);
    return model;
}

Vector3 sampleObjectOrigin(const ShipModel& model, const std::string& name)
{
    Vector3 origin{};
    int i = model.findObject(name);
    // The root's own translation is the frame the result is expressed in.
    for (int guard = 0; i > 0 && guard < static_cast<int>(model.objects.size()); ++guard) {
        const PolygonObject& o = model.objects[static_cast<std::size_t>(i)];
        origin.x += o.localMatrix[3];
        origin.y += o.localMatrix[7];
        origin.z += o.localMatrix[11];
        i = o.mother - 1;
    }
    return origin;
}

} // namespace skelvar
