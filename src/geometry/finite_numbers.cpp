/*
 * Scans a PolygonObject for NaN or infinite floats and turns what it finds into message text.
 * findNonFiniteNumbers feeds each matrix element, vertex, face normal, vertex normal and polygon's
 * texture coordinates to a Finder. The Finder counts an entry once, however many of its values are
 * bad, and keeps the first bad entry's kind, index and value. summary and firstText then fill the
 * templates in kKindWords, and finiteNumbersExpected joins both into one sentence.
 */
#include "geometry/finite_numbers.h"

#include <cmath>
#include <initializer_list>

#include "base/number_format.h"

namespace skelvar {

namespace {

struct KindWords {
    const char* entry; // "vertex position 3"
    const char* one;   // "1 vertex position"
    const char* many;  // "24 vertex positions"
};

// The texture coordinates are counted by polygon, so their words wrap the
// number rather than follow it.
constexpr KindWords kKindWords[kNumberKinds] = {
    {"local matrix element %", "% local matrix element", "% local matrix elements"},
    {"vertex position %", "% vertex position", "% vertex positions"},
    {"face normal %", "% face normal", "% face normals"},
    {"vertex normal %", "% vertex normal", "% vertex normals"},
    {"the texture coordinates of polygon %", "the texture coordinates of % polygon",
     "the texture coordinates of % polygons"},
};

// Only the first % is replaced, and every template in kKindWords holds exactly one.
std::string filled(const char* words, std::int64_t n)
{
    std::string out(words);
    out.replace(out.find('%'), 1, std::to_string(n));
    return out;
}

class Finder {
public:
    void look(NumberKind kind, std::size_t index, std::initializer_list<float> values)
    {
        for (float v : values) {
            if (std::isfinite(v))
                continue;
            // Nothing has been counted yet exactly when this is the first bad entry in scan order:
            // matrix, vertices, face normals, vertex normals, then polygons. Only that entry is
            // kept.
            if (!found_.any()) {
                found_.firstKind = kind;
                found_.firstIndex = index;
                found_.firstValue = v;
            }
            ++found_.entries[static_cast<std::size_t>(kind)];
            // Returning after the first bad value makes a vertex whose x and z are both NaN add 1,
            // not 2.
            return;
        }
    }
    const NonFiniteNumbers& result() const { return found_; }

private:
    NonFiniteNumbers found_;
};

} // namespace

bool isFiniteVector(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool NonFiniteNumbers::any() const
{
    for (std::int64_t n : entries)
        if (n > 0)
            return true;
    return false;
}

std::string NonFiniteNumbers::summary() const
{
    std::string out;
    for (std::size_t k = 0; k < kNumberKinds; ++k) {
        if (entries[k] == 0)
            continue;
        if (!out.empty())
            out += ", ";
        // A count of 1 takes the singular words. For example, entries {0,3,0,0,1} give "3 vertex
        // positions, the texture coordinates of 1 polygon".
        out += filled(entries[k] == 1 ? kKindWords[k].one : kKindWords[k].many, entries[k]);
    }
    return out;
}

std::string NonFiniteNumbers::firstText() const
{
    // A polygon's texture coordinates are six numbers under one index, so the verb is plural, as
    // in "the texture coordinates of polygon 5 hold" followed by the value.
    const bool plural = firstKind == NumberKind::TextureCoordinate;
    return filled(kKindWords[static_cast<std::size_t>(firstKind)].entry, static_cast<std::int64_t>(firstIndex)) +
           (plural ? " hold " : " holds ") + formatSingle(firstValue);
}

NonFiniteNumbers findNonFiniteNumbers(const PolygonObject& o)
{
    Finder f;
    for (int i = 0; i < 16; ++i)
        f.look(NumberKind::LocalMatrix, static_cast<std::size_t>(i), {o.localMatrix[i]});
    for (std::size_t i = 0; i < o.vertices.size(); ++i)
        f.look(NumberKind::VertexPosition, i, {o.vertices[i].x, o.vertices[i].y, o.vertices[i].z});
    for (std::size_t i = 0; i < o.faceNormals.size(); ++i)
        f.look(NumberKind::FaceNormal, i, {o.faceNormals[i].x, o.faceNormals[i].y, o.faceNormals[i].z});
    for (std::size_t i = 0; i < o.vertexNormals.size(); ++i)
        f.look(NumberKind::VertexNormal, i, {o.vertexNormals[i].x, o.vertexNormals[i].y, o.vertexNormals[i].z});
    for (std::size_t i = 0; i < o.polygons.size(); ++i) {
        const Polygon& p = o.polygons[i];
        f.look(NumberKind::TextureCoordinate, i, {p.s0, p.t0, p.s1, p.t1, p.s2, p.t2});
    }
    return f.result();
}

std::string finiteNumbersExpected(const std::string& objectName, const NonFiniteNumbers& found)
{
    return "finite numbers in the object \"" + objectName + "\"; not finite: " + found.summary() + " (first: " +
           found.firstText() + ")";
}

} // namespace skelvar
