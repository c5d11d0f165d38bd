/*
 * Builds the companion documents of a sample ship from the model they describe: the
 * extension-chunk document, the animation set, and the ship definition, level-of-detail and
 * skeletal sequence texts. Positions come from sampleObjectOrigin, which sums translations up the
 * mother chain, and from the bounding box of all vertices, so the chunks sit on the parts wherever
 * the model puts them. buildSampleAnimations also writes each animated object's animationIndex, so
 * the model it is given changes. The text builders end every line, the last included, with a
 * carriage return and line feed.
 */
#include "tools/sample_documents.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/number_format.h"
#include "mex/mex_tree.h"
#include "tools/sample_geometry.h"

namespace skelvar {

namespace {

constexpr const char* kCrLf = "\r\n";

Vector3 add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// A place on the ship given in the units the parts are drawn in.
Vector3 at(float x, float y, float z) { return {x * kSampleScale, y * kSampleScale, z * kSampleScale}; }

// Used for every directed chunk (guns, damage points, engines, dock, salvage); the cone and edge
// angles are passed through unchanged.
MexChunk oriented(const char* kind, const std::string& name, const Vector3& position, const Vector3& direction,
                  float coneAngle, float edgeAngle, const std::string& longName = {})
{
    MexChunk c;
    c.kind = kind;
    c.name = name;
    c.longName = longName;
    c.position = position;
    c.direction = direction;
    c.coneAngle = coneAngle;
    c.edgeAngle = edgeAngle;
    return c;
}

// The radius travels in coneAngle; level 1 is the sphere round the whole ship and level 2 the
// spheres round each half.
MexChunk sphere(const std::string& name, std::int32_t level, const Vector3& centre, float radius)
{
    MexChunk c;
    c.kind = "c";
    c.name = name;
    c.level = level;
    c.position = centre;
    c.coneAngle = radius;
    return c;
}

MexChunk light(const std::string& name, const std::string& longName, const Vector3& position, MexColour colour)
{
    MexChunk c;
    c.kind = "n";
    c.name = name;
    c.longName = longName;
    c.position = position;
    c.colour = colour;
    c.coneAngle = 3; // the usual drawing size; the reader takes the preference
    return c;
}

// Half the box's diagonal, which is the radius of a sphere round a box of that size centred on its
// middle; a size of (2, 2, 1) gives 0.5 * 3 = 1.5.
float halfDiagonal(const Vector3& size)
{
    return 0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
}

// The box that holds every vertex of every object, in the root's frame.
void shipBounds(const ShipModel& model, Vector3& low, Vector3& high)
{
    // Starting from +inf and -inf lets the first vertex set both corners.
    constexpr float inf = std::numeric_limits<float>::infinity();
    low = {inf, inf, inf};
    high = {-inf, -inf, -inf};
    for (const PolygonObject& o : model.objects) {
        // Only the translations up the mother chain are added; no rotation in any matrix is
        // applied to the vertices.
        const Vector3 at = sampleObjectOrigin(model, o.name);
        for (const Vertex& v : o.vertices) {
            low = {std::min(low.x, v.x + at.x), std::min(low.y, v.y + at.y), std::min(low.z, v.z + at.z)};
            high = {std::max(high.x, v.x + at.x), std::max(high.y, v.y + at.y), std::max(high.z, v.z + at.z)};
        }
    }
    // When no object has a vertex, low stays above high, so both corners collapse to the origin
    // instead of staying infinite.
    if (low.x > high.x)
        low = high = {0, 0, 0};
}

// Small negative values such as -0.0000001 also print as "-0.000000" and are turned into plain
// zero.
std::string fixed6(float v)
{
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    std::string text(buf, result.ptr);
    return text == "-0.000000" ? "0.000000" : text;
}

// The key and blanks up to width; at least one blank.
std::string padded(const std::string& key, std::size_t width)
{
    // padded("LODFile", 32) gives the 7 letters and 25 blanks; a key of 32 or more letters still
    // gets one blank.
    return key + std::string(key.size() < width ? width - key.size() : 1, ' ');
}

} // namespace

MexDocument buildSampleMex(const ShipModel& model, bool riftfall)
{
    Vector3 low, high;
    shipBounds(model, low, high);
    const Vector3 size{high.x - low.x, high.y - low.y, high.z - low.z};
    const Vector3 centre{low.x + size.x / 2, low.y + size.y / 2, low.z + size.z / 2};
    // Full x and y but half of z: the box of one half of the ship, front or back. A size of (4, 2,
    // 10) gives Col0 a radius of 0.5 * sqrt(120) ≈ 5.48 and Col1 and Col2 0.5 * sqrt(45) ≈ 3.35,
    // centred 2.5 in front of and behind the middle.
    const Vector3 halfSize{size.x, size.y, size.z / 2};
    const float halfRadius = halfDiagonal(halfSize);

    // The barrel's loft ends at 1.7 along z, so this point is its muzzle.
    const Vector3 muzzle = add(sampleObjectOrigin(model, kSampleBarrel), at(0, 0, 1.7f));
    const Vector3 leftNacelle = sampleObjectOrigin(model, kSampleNacelleLeft);
    const Vector3 rightNacelle = sampleObjectOrigin(model, kSampleNacelleRight);
    const Vector3 finTop = add(sampleObjectOrigin(model, kSampleFin), at(0, 1.2f, -0.8f));

    std::vector<MexChunk> chunks = {
        sphere("Col0", 1, centre, halfDiagonal(size)),
        sphere("Col1", 2, {centre.x, centre.y, centre.z + size.z / 4}, halfRadius),
        sphere("Col2", 2, {centre.x, centre.y, centre.z - size.z / 4}, halfRadius),
    };
    // For the box, position holds the low corner and direction holds the size, not a direction.
    MexChunk box;
    box.kind = "r";
    box.name = "Rct0";
    box.level = 1;
    box.position = low;
    box.direction = size;
    chunks.push_back(box);

    chunks.push_back(oriented("g", "Gun0", muzzle, {0, 0, 1}, 25, 10));
    // Gun1 sits on the bow end of the bounds and Gun3 on the stern end pointing backwards, so they
    // follow the hull's length.
    chunks.push_back(oriented("g", "Gun1", {0, -0.1f * kSampleScale, high.z}, {0, 0, 1}, 5, 2));
    chunks.push_back(oriented("g", "Gun2", at(0.7f, 0.6f, -1.5f), {0, 0.25f, 1}, 15, 5));
    chunks.push_back(oriented("g", "Gun3", {0, -0.45f * kSampleScale, low.z}, {0, 0, -1}, 10, 5));
    chunks.push_back(oriented("d", "Dmg0", at(0, 0.7f, -1.0f), {0, 1, 0}, 45, 10));
    chunks.push_back(oriented("d", "Dmg1", at(-1.25f, 0, 0), {-1, 0, 0}, 45, 10));
    chunks.push_back(oriented("d", "Dmg2", at(1.25f, 0, 0), {1, 0, 0}, 45, 10));
    // The nacelle's loft runs from -1.7 to 1.7 along z, so -1.7 is its rear end, where the engine
    // points back along -z.
    chunks.push_back(oriented("e", "Eng0", add(leftNacelle, at(0, 0, -1.7f)), {0, 0, -1}, 12, 4));
    chunks.push_back(oriented("e", "Eng1", add(rightNacelle, at(0, 0, -1.7f)), {0, 0, -1}, 12, 4));
    chunks.push_back(oriented("k", "Dok0", at(0, -0.65f, -1.0f), {0, -1, 0}, 20, 5, "Hangar"));
    chunks.push_back(oriented("s", "Sal0", at(0, 0.72f, -3.0f), {0, 1, 0}, 30, 10, "SalvageClamp"));
    // The port light sits outboard of the left nacelle and the starboard light outboard of the
    // right one, each 0.9 forward of its nacelle's origin.
    chunks.push_back(light("Nav0", "PortLight", add(leftNacelle, at(-0.45f, 0, 0.9f)), {255, 0, 0}));
    chunks.push_back(light("Nav1", "StarboardLight", add(rightNacelle, at(0.45f, 0, 0.9f)), {0, 255, 0}));
    chunks.push_back(light("Nav2", "TailBeacon", finTop, {255, 255, 255}));

    MexDocument doc;
    doc.variant = riftfall ? kMexVariantRiftfall : kMexVariantFarstead;
    resetMexTree(doc.tree);
    // Node i refers to chunks[i], so the chunks must keep this order when they are moved into the
    // document below; each chunk also adds one to its kind's group count.
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        addMexChunkNode(doc.tree, chunks[i], static_cast<int>(i));
        changeMexGroupCount(doc.tree, chunks[i].kind, 1);
    }
    doc.chunks = std::move(chunks);
    return doc;
}

AnimationSet buildSampleAnimations(ShipModel& model)
{
    AnimationSet set;
    set.animations = {{"Sweep", 0.0f, 4.0f, 1}, {"Elevate", 5.0f, 8.0f, 0}};

    struct Pose {
        float time, rotX, rotY;
    };
    // An object the model lacks is skipped, so a model without a turret or barrel simply has fewer
    // tracks.
    const auto track = [&](const char* name, const std::vector<Pose>& poses) {
        const int object = model.findObject(name);
        if (object < 0)
            return;
        const PolygonObject& o = model.objects[static_cast<std::size_t>(object)];
        AnimationTrack t;
        t.name = name;
        // A track is one empty key, the poses, and one more empty key; refreshEndKeys fills both
        // ends from their neighbours.
        t.keys.emplace_back(); // end keys, filled from their neighbours below
        for (const Pose& p : poses) {
            Keyframe k;
            k.time = p.time;
            // Keys place the object relative to its mother, as its matrix does.
            k.x = o.localMatrix[3];
            k.y = o.localMatrix[7];
            k.z = o.localMatrix[11];
            k.rotX = p.rotX;
            k.rotY = p.rotY;
            t.keys.push_back(k);
        }
        t.keys.emplace_back();
        refreshEndKeys(t);
        t.animBits = computeAnimBits(t, set.animations);
        for (PolygonObject& linked : model.objects)
            if (linked.name == name)
                linked.animationIndex = set.trackCount();
        set.tracks.push_back(std::move(t));
    };
    // The turret's rotY swings to 0.7 and -0.7 inside Sweep (0 to 4) and stays 0 through Elevate
    // (5 to 8); the barrel's rotX dips to -0.45 at 6.5, inside Elevate only.
    track(kSampleTurret, {{0.0f, 0, 0}, {1.5f, 0, 0.7f}, {3.0f, 0, -0.7f}, {4.0f, 0, 0}, {5.0f, 0, 0}, {8.0f, 0, 0}});
    track(kSampleBarrel, {{0.0f, 0, 0}, {4.0f, 0, 0}, {5.0f, 0, 0}, {6.5f, -0.45f, 0}, {8.0f, 0, 0}});
    return set;
}

std::string sampleShpText(const ShipModel& model, const std::string& lodFileName, const std::string& mexFileName)
{
    // An empty model still gets a root name, so the BindGun lines are never blank.
    const std::string root = model.objects.empty() ? std::string(kSampleHull) : model.objects.front().name;
    const std::string turretGunObject = model.findObject(kSampleBarrel) >= 0 ? std::string(kSampleBarrel) : root;

    std::string text;
    const auto line = [&](const std::string& s) { text += s + kCrLf; };
    // Writes only a gun's opening lines; each caller adds that gun's own lines and the closing
    // brace.
    const auto gun = [&](int number, const char* type, float barrel, float recoil) {
        line("GUN " + std::to_string(number));
        line("{");
        line("Type" + std::string(32, ' ') + type);
        line("BarrelLength" + std::string(24, ' ') + formatFixed(barrel, 2));
        line("RecoilLength" + std::string(24, ' ') + formatFixed(recoil, 2));
    };
    line(padded("LODFile", 32) + lodFileName);
    line(padded("pMexData", 32) + mexFileName);
    line("");
    // Lengths in model units: the barrel is 17 long.
    gun(0, "GUN_NewGimble", 1.7f * kSampleScale, 0.3f * kSampleScale);
    line(padded("minturnangle", 36) + "-150");
    line(padded("maxturnangle", 36) + "150");
    line(padded("mindeclination", 36) + "-5");
    line(padded("maxdeclination", 36) + "60");
    line("}");
    gun(1, "GUN_Gimble", 0.5f * kSampleScale, 0.0f);
    line("}");
    gun(2, "GUN_MissileLauncher", 0.0f, 0.0f);
    line("}");
    gun(3, "GUN_MineLauncher", 0.0f, 0.0f);
    // Gun3's slave line names gun 2.
    line(padded("SlaveDriver", 36) + "2");
    line("}");
    line("");
    // Gun3 gets no BindGun line; Gun0 follows the barrel when there is one.
    line(padded("BindGun", 16) + padded(turretGunObject, 16) + "Gun0");
    line(padded("BindGun", 16) + padded(root, 16) + "Gun1");
    line(padded("BindGun", 16) + padded(root, 16) + "Gun2");
    return text;
}

// One line per file in the given order; an empty list gives an empty text.
std::string sampleLodText(const std::vector<std::string>& levelFiles)
{
    std::string text;
    for (const std::string& file : levelFiles)
        text += padded("pMeshFile", 32) + file + kCrLf;
    return text;
}

std::string sampleSmdText(const ShipModel& model)
{
    std::string text = std::string("version 1") + kCrLf + "nodes" + kCrLf;
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
        const PolygonObject& o = model.objects[i];
        // The parent index is mother - 1, so the root, whose mother is 0, gets -1.
        text += std::to_string(i) + " \"" + o.name + "\" " + std::to_string(o.mother - 1) + kCrLf;
    }
    text += std::string("end") + kCrLf + "skeleton" + kCrLf;

    // The file's z axis is up: a turn about it alone is the turret's yaw;
    // a turn about x alone lifts the barrel.
    const float yaw[] = {0, 0.5f, 0, -0.5f, 0};
    // Both tables start and end at 0, so the sequence begins and ends at rest; in frame 1 the
    // turret's z turn is -0.5 and the barrel's x turn 0.3.
    const float lift[] = {0, 0.3f, 0.5f, 0.3f, 0};
    for (int frame = 0; frame < 5; ++frame) {
        text += "time " + std::to_string(frame) + kCrLf;
        for (std::size_t i = 0; i < model.objects.size(); ++i) {
            const PolygonObject& o = model.objects[i];
            float rx = 0, rz = 0;
            if (o.name == kSampleTurret)
                rz = -yaw[frame];
            else if (o.name == kSampleBarrel)
                rx = lift[frame];
            // Each bone row is its translation from the matrix, then its turns about x, y (always
            // 0) and z.
            text += std::to_string(i) + " " + fixed6(o.localMatrix[3]) + " " + fixed6(o.localMatrix[7]) + " " +
                    fixed6(o.localMatrix[11]) + " " + fixed6(rx) + " " + fixed6(0) + " " + fixed6(rz) + kCrLf;
        }
    }
    text += std::string("end") + kCrLf;
    return text;
}

} // namespace skelvar
