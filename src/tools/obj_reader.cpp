#include "tools/obj_reader.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

#include "base/byte_io.h"
#include "base/format_error.h"
#include "base/prefetch.h"
#include "base/text.h"
#include "geometry/geometry_records.h"
#include "geometry/normals.h"
#include "shp/text_lines.h"

namespace skelvar {

namespace {

// The blank-separated words of a text, into out (kept by the caller, so a
// file of a million lines does not allocate a list per line).
void splitWords(std::string_view text, std::vector<std::string_view>& out)
{
    out.clear();
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        while (p < end && isBlank(*p))
            ++p;
        const char* start = p;
        while (p < end && !isBlank(*p))
            ++p;
        if (p > start)
            out.emplace_back(start, static_cast<std::size_t>(p - start));
    }
}

// A decimal without an exponent ("-12.375") of at most 15 digits, which is
// what modellers write: its digits as a whole number m are exact in a
// double, and so is 10^k for its k digits after the point, so m / 10^k is
// the double nearest the decimal (the division rounds once), the same value
// std::from_chars gives. False for anything else.
bool shortDecimal(std::string_view word, double& out)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = word.data();
    const char* const end = p + word.size();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::uint64_t m = 0;
    int digits = 0, afterPoint = 0;
    bool point = false;
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned>(*p - '0');
        if (d < 10) {
            m = m * 10 + d;
            ++digits;
            afterPoint += point ? 1 : 0;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 15)
        return false;
    const double v = static_cast<double>(m) / kPowersOfTen[afterPoint];
    out = negative ? -v : v;
    return true;
}

// The common form of a number in an OBJ file ("-1.25", "3e-2"), read in one
// scan. Whatever it does not take (a "+" sign, a value out of range, no
// number at all) goes through parseNumberText, which gives the same value for
// every text taken here and decides the rest.
bool plainNumber(std::string_view word, double& out)
{
    if (word.empty())
        return false;
    if (shortDecimal(word, out))
        return true;
    const std::size_t first = word[0] == '-' ? 1 : 0;
    if (first >= word.size() || !((word[first] >= '0' && word[first] <= '9') || word[first] == '.'))
        return false; // also keeps out "inf" and "nan", which are no numbers here
    double v = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || ptr != word.data() + word.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// A whole number as std::from_chars reads it ("-" allowed, no "+"), of at
// most 18 digits so that it cannot overflow; p moves past it. Anything else
// is left to the full reading, which also words the errors.
bool shortInteger(const char*& p, const char* end, std::int64_t& out)
{
    const bool negative = p < end && *p == '-';
    const char* q = negative ? p + 1 : p;
    const char* const digits = q;
    std::int64_t v = 0;
    while (q < end && static_cast<unsigned>(*q - '0') < 10) {
        if (q - digits == 18)
            return false;
        v = v * 10 + (*q - '0');
        ++q;
    }
    if (q == digits)
        return false;
    out = negative ? -v : v;
    p = q;
    return true;
}

// A 1-based (or, negative, counted back from the last one read so far)
// number of a list entry as a 0-based index; false when it names none.
bool entryIndex(std::int64_t n, std::size_t seenSoFar, std::size_t listSize, std::int64_t& index)
{
    if (n == 0)
        return false;
    index = n > 0 ? n - 1 : static_cast<std::int64_t>(seenSoFar) + n;
    return index >= 0 && static_cast<std::uint64_t>(index) < listSize;
}

struct Corner {
    std::int64_t vertex = 0;  // 0-based index into the file's vertices
    std::int64_t texture = -1; // -1: none
    std::int64_t normal = -1;  // -1: none
};

class ObjParser {
public:
    ObjParser(std::string_view text, const std::string& path, int firstObjectIndex)
        : text_(text), path_(path), firstIndex_(firstObjectIndex)
    {
    }

    ObjImport run()
    {
        out_.infoLines.push_back("Loading " + path_ + " please wait.....");
        refuseUtf16();
        collectLists();
        out_.infoLines.push_back(std::to_string(objectsInFile()) + "  Number of objects in file: ");
        buildObjects();
        return std::move(out_);
    }

private:
    [[noreturn]] void fail(const TextLine& line, const std::string& expected) const
    {
        // What was found is quoted from the file: control characters are
        // shown escaped so the message stays one readable line.
        throw FormatError(path_, static_cast<std::int64_t>(line.offset), escapeControlCharacters(expected));
    }

    float number(const TextLine& line, std::string_view word, const char* what) const
    {
        double v = 0;
        if (!plainNumber(word, v) && !parseNumberText(word, v))
            fail(line, std::string(what) + ", found \"" + std::string(word.substr(0, 40)) + "\"");
        // A ship holds single-precision numbers: one past their range would
        // come in as an infinity.
        const auto f = static_cast<float>(v);
        if (!std::isfinite(f))
            fail(line, std::string(what) + " within the range of a single-precision number, found \"" +
                           std::string(word.substr(0, 40)) + "\"");
        return f;
    }

    // The usual line: its first words after the kind are plain numbers, read
    // in place. How many of the count asked for were read; the word-by-word
    // reading takes any line where that falls short, and words the refusal.
    static int leadingNumbers(const TextLine& line, int count, float* out)
    {
        const char* p = line.text.data() + 2;
        const char* const end = line.text.data() + line.text.size();
        int found = 0;
        for (; found < count; ++found) {
            while (p < end && isBlank(*p))
                ++p;
            const char* const start = p;
            while (p < end && !isBlank(*p))
                ++p;
            double v = 0;
            if (!plainNumber(std::string_view(start, static_cast<std::size_t>(p - start)), v))
                break;
            out[found] = static_cast<float>(v);
            if (!std::isfinite(out[found]))
                break;
        }
        return found;
    }

    Vector3 threeNumbers(const TextLine& line, const char* what)
    {
        float xyz[3];
        if (leadingNumbers(line, 3, xyz) == 3)
            return Vector3{xyz[0], xyz[1], xyz[2]};
        splitWords(line.text.substr(2), words_);
        const auto& w = words_;
        if (w.size() < 3)
            fail(line, std::string("three numbers of ") + what);
        return Vector3{number(line, w[0], what), number(line, w[1], what), number(line, w[2], what)};
    }

    // Every line of such a file would look like "\0v\0 \0..." and be
    // skipped, leaving a file that seems to hold nothing.
    void refuseUtf16() const
    {
        const auto bom = [&](unsigned char a, unsigned char b) {
            return text_.size() >= 2 && static_cast<unsigned char>(text_[0]) == a &&
                   static_cast<unsigned char>(text_[1]) == b;
        };
        if (bom(0xFF, 0xFE) || bom(0xFE, 0xFF))
            throw FormatError(path_, 0, "a text in ASCII or UTF-8, found the byte order mark of UTF-16");
    }

    // A group or object line, or a run of face lines, kept for the second
    // pass with how many entries of each list came before it (what a
    // negative number counts back from). A run is the text from its first
    // face line to the end of its last, with no line between that adds to a
    // list or starts a group or object: every face in it counts back from
    // the same entries. Files list their faces in long runs, so the second
    // pass has a few runs to go through rather than a note for each face.
    enum class Noted : std::uint8_t { Group, Object, Faces };
    struct NotedLine {
        std::size_t offset = 0, length = 0;
        std::uint32_t verticesBefore = 0, uvsBefore = 0, normalsBefore = 0;
        std::uint32_t faces = 0; // of a run: its face lines
        Noted kind = Noted::Faces;
    };

    void noteLine(const TextLine& line, Noted kind)
    {
        noted_.push_back(NotedLine{line.offset, line.text.size(), static_cast<std::uint32_t>(vertices_.size()),
                                   static_cast<std::uint32_t>(uvs_.size()), static_cast<std::uint32_t>(normals_.size()),
                                   kind == Noted::Faces ? 1u : 0u, kind});
        faceRunOpen_ = kind == Noted::Faces;
    }

    void noteFace(const TextLine& line)
    {
        if (faceRunOpen_ && noted_.back().faces < std::numeric_limits<std::uint32_t>::max()) {
            NotedLine& run = noted_.back();
            run.length = line.offset + line.text.size() - run.offset;
            ++run.faces;
        } else {
            noteLine(line, Noted::Faces);
        }
    }

    // Files whose first face comes after a group line make an object of
    // each group and take no notice of "o " lines. Others (many modellers
    // write "o " lines only, or nothing) make an object of each "o " line,
    // and faces before the first one go to an object named after the file.
    bool byGroups() const { return groupCount_ > 0 && !facesBeforeGroups_; }

    std::int64_t objectsInFile() const
    {
        return byGroups() ? groupCount_ : objectLineCount_ + (facesBeforeObjects_ ? 1 : 0);
    }

    // First pass: the vertex, texture coordinate and normal lists run over
    // the whole file, so a face may use any of them. The group and face lines
    // are noted for the second pass, which then reads those alone.
    void collectLists()
    {
        LineCursor cursor(text_);
        TextLine line;
        while (cursor.next(line)) {
            if (line.text.size() <= 2)
                continue;
            const std::string_view kind = line.text.substr(0, 2);
            if (kind == "g ") {
                ++groupCount_;
                noteLine(line, Noted::Group);
            } else if (kind == "o ") {
                ++objectLineCount_;
                noteLine(line, Noted::Object);
            } else if (kind == "f ") {
                ++faceCount_;
                facesBeforeGroups_ = facesBeforeGroups_ || groupCount_ == 0;
                facesBeforeObjects_ = facesBeforeObjects_ || objectLineCount_ == 0;
                noteFace(line);
            } else if (kind == "l " || kind == "p ") {
                pointsOrLines_ = true;
            } else if (kind == "v ") {
                faceRunOpen_ = false;
                vertices_.push_back(threeNumbers(line, "a vertex position"));
            } else if (kind == "vn") {
                faceRunOpen_ = false;
                normals_.push_back(threeNumbers(line, "a vertex normal"));
            } else if (kind == "vt") {
                faceRunOpen_ = false;
                float uv[2];
                if (leadingNumbers(line, 2, uv) == 2) {
                    uvs_.push_back({uv[0], uv[1]});
                    continue;
                }
                splitWords(line.text.substr(2), words_);
                const auto& w = words_;
                if (w.empty())
                    fail(line, "a texture coordinate");
                const float u = number(line, w[0], "a texture coordinate");
                const float v = w.size() > 1 ? number(line, w[1], "a texture coordinate") : 0.0f;
                uvs_.push_back({u, v});
            }
        }
        if (!byGroups() && faceCount_ == 0)
            throw FormatError(path_, static_cast<std::int64_t>(text_.size()),
                              pointsOrLines_ ? "faces (\"f \" lines); the file holds no triangles (only points or lines)"
                                             : "a face (\"f \" line) or a group (\"g \" line); the file holds neither");
        if (static_cast<std::int64_t>(firstIndex_) + objectsInFile() > std::numeric_limits<std::int16_t>::max())
            throw FormatError(path_, 0, "at most " + std::to_string(std::numeric_limits<std::int16_t>::max()) +
                                            " objects in the ship, the file has " + std::to_string(objectsInFile()) +
                                            (byGroups() ? " groups" : " objects"));
    }

    // A 1-based (or, negative, counted back from the last one read so far)
    // number of a list entry as a 0-based index.
    std::int64_t listIndex(const TextLine& line, std::string_view text, std::size_t seenSoFar, std::size_t listSize,
                           const char* what) const
    {
        std::int64_t n = 0;
        const auto* first = text.data();
        const auto* last = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(first, last, n);
        if (ec != std::errc() || ptr != last || n == 0)
            fail(line, std::string("a ") + what + " number, found \"" + std::string(text.substr(0, 40)) + "\"");
        std::int64_t index = 0;
        if (!entryIndex(n, seenSoFar, listSize, index))
            fail(line, std::string("a ") + what + " number from 1 to " + std::to_string(listSize) + ", found " +
                           std::to_string(n));
        return index;
    }

    std::int64_t optionalListIndex(std::string_view text, std::size_t seenSoFar, std::size_t listSize) const
    {
        std::int64_t n = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        std::int64_t index = 0;
        if (ec != std::errc() || ptr != text.data() + text.size() || !entryIndex(n, seenSoFar, listSize, index))
            return -1;
        return index;
    }

    // The corners of a face line in its usual form ("v", "v/t", "v//n",
    // "v/t/n" with numbers that name entries), read in one scan. False, with
    // nothing else changed, for anything else: the word-by-word reading then
    // takes the line and words its error.
    bool quickCorners(const TextLine& line, std::vector<Corner>& corners) const
    {
        corners.clear();
        const char* p = line.text.data() + 2;
        const char* const end = line.text.data() + line.text.size();
        const auto pieceEnds = [&] { return p == end || isBlank(*p); };
        for (;;) {
            while (p < end && isBlank(*p))
                ++p;
            if (p == end)
                break;
            Corner c;
            std::int64_t n = 0;
            if (!shortInteger(p, end, n) || !entryIndex(n, seenVertices_, vertices_.size(), c.vertex))
                return false;
            if (p < end && *p == '/') {
                ++p;
                if (!pieceEnds() && *p != '/'
                    && (!shortInteger(p, end, n) || !entryIndex(n, seenUvs_, uvs_.size(), c.texture)))
                    return false;
                if (p < end && *p == '/') {
                    ++p;
                    if (!pieceEnds() && (!shortInteger(p, end, n) || !entryIndex(n, seenNormals_, normals_.size(), c.normal)))
                        return false;
                }
            }
            if (!pieceEnds())
                return false;
            corners.push_back(c);
        }
        return corners.size() >= 3;
    }

    Corner corner(const TextLine& line, std::string_view token) const
    {
        Corner c;
        const std::size_t s1 = token.find('/');
        c.vertex = listIndex(line, token.substr(0, s1), seenVertices_, vertices_.size(), "vertex");
        if (s1 == std::string_view::npos)
            return c;
        const std::string_view rest = token.substr(s1 + 1);
        const std::size_t s2 = rest.find('/');
        const std::string_view tex = rest.substr(0, s2);
        if (!tex.empty())
            c.texture = listIndex(line, tex, seenUvs_, uvs_.size(), "texture coordinate");
        if (s2 != std::string_view::npos) {
            const std::string_view nrm = rest.substr(s2 + 1);
            // Normals are rebuilt on saving anyway: a normal number that names
            // none of the file's normals only means the group gets none.
            if (!nrm.empty())
                c.normal = optionalListIndex(nrm, seenNormals_, normals_.size());
        }
        return c;
    }

    // Second pass: groups and their faces.
    void buildObjects()
    {
        localOf_.assign(vertices_.size(), -1);
        ownerOf_.assign(vertices_.size(), -1);
        const Noted starts = byGroups() ? Noted::Group : Noted::Object;
        for (std::size_t i = 0; i < noted_.size(); ++i) {
            const NotedLine& noted = noted_[i];
            const std::string_view text = text_.substr(noted.offset, noted.length);
            seenVertices_ = noted.verticesBefore;
            seenUvs_ = noted.uvsBefore;
            seenNormals_ = noted.normalsBefore;
            if (noted.kind == starts) {
                finishObject();
                startObject(std::string(text.substr(2)), facesFrom(i + 1, starts));
            } else if (noted.kind == Noted::Faces) {
                if (!current_)
                    startObject(std::filesystem::path(path_).stem().string(), facesFrom(i, starts));
                // The lines between the faces of a run are of no kind the
                // first pass kept; they are passed over again.
                LineCursor cursor(text);
                TextLine line;
                while (cursor.next(line)) {
                    if (line.text.size() <= 2 || line.text.substr(0, 2) != "f ")
                        continue;
                    line.offset += noted.offset;
                    addFace(line);
                }
            }
        }
        finishObject();
    }

    // The face lines noted from noted_[i] up to the next line that starts
    // an object: the least number of triangles that object will have.
    std::size_t facesFrom(std::size_t i, Noted starts) const
    {
        std::size_t faces = 0;
        for (; i < noted_.size() && noted_[i].kind != starts; ++i)
            faces += noted_[i].faces;
        return faces;
    }

    void startObject(std::string name, std::size_t faces)
    {
        const int index = firstIndex_ + static_cast<int>(out_.objects.size());
        PolygonObject o;
        o.name = std::move(name);
        o.mother = index == 0 ? 0 : 1;
        o.animationIndex = -1;
        o.sharedWith = -1;
        o.localMatrix = Matrix4::identity();
        out_.infoLines.push_back("Loading object: " + o.name);
        o.polygons.reserve(faces);
        out_.objects.push_back(std::move(o));
        current_ = &out_.objects.back();
        ++objectNumber_;
        vertexNormalOf_.clear();
        allCornersHaveNormals_ = true;
    }

    std::int32_t localVertex(const Corner& c)
    {
        const auto g = static_cast<std::size_t>(c.vertex);
        if (ownerOf_[g] != objectNumber_) {
            ownerOf_[g] = objectNumber_;
            localOf_[g] = static_cast<std::int32_t>(current_->vertices.size());
            const Vector3& p = vertices_[g];
            current_->vertices.push_back(Vertex{p.x, p.y, p.z, 0});
            vertexNormalOf_.push_back(c.normal);
        }
        return localOf_[g];
    }

    void setCorner(Polygon& p, int k, const Corner& c, std::int32_t local)
    {
        const auto uv = c.texture >= 0 ? uvs_[static_cast<std::size_t>(c.texture)] : std::pair<float, float>{0, 0};
        switch (k) {
        case 0: p.vertex0 = local; p.s0 = uv.first; p.t0 = uv.second; break;
        case 1: p.vertex1 = local; p.s1 = uv.first; p.t1 = uv.second; break;
        default: p.vertex2 = local; p.s2 = uv.first; p.t2 = uv.second; break;
        }
    }

    void addFace(const TextLine& line)
    {
        std::vector<Corner>& corners = faceCorners_;
        if (!quickCorners(line, corners)) {
            splitWords(line.text.substr(2), words_);
            const auto& tokens = words_;
            if (tokens.size() < 3)
                fail(line, "a face of at least three corners");
            corners.clear();
            for (std::string_view t : tokens)
                corners.push_back(corner(line, t));
        }
        for (const Corner& c : corners)
            if (c.normal < 0)
                allCornersHaveNormals_ = false;
        std::vector<std::int32_t>& locals = faceLocals_;
        locals.clear();
        for (const Corner& c : corners)
            locals.push_back(localVertex(c));
        // A fan around the first corner. Each polygon is filled where it
        // stays: one built aside and copied in is read back in pieces
        // other than those just written, and each such read waits.
        std::vector<Polygon>& polygons = current_->polygons;
        for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
            const auto faceNormal = static_cast<std::int32_t>(polygons.size());
            prefetchAheadForWriting(polygons.data(), polygons.size(), polygons.capacity(), 32);
            Polygon& p = polygons.emplace_back();
            setCorner(p, 0, corners[0], locals[0]);
            setCorner(p, 1, corners[k], locals[k]);
            setCorner(p, 2, corners[k + 1], locals[k + 1]);
            p.material = 0;
            p.faceNormal = faceNormal;
        }
    }

    void finishObject()
    {
        if (!current_)
            return;
        PolygonObject& o = *current_;
        growExtents(o);
        o.faceNormals.reserve(o.polygons.size());
        for (std::size_t k = 0; k < o.polygons.size(); ++k)
            o.faceNormals.push_back(faceNormalOf(o, static_cast<int>(k)));
        if (allCornersHaveNormals_ && !o.polygons.empty()) {
            o.vertexNormals.reserve(o.vertices.size());
            for (std::int64_t n : vertexNormalOf_)
                o.vertexNormals.push_back(normals_[static_cast<std::size_t>(n)]);
        }
        o.polygonCount = static_cast<std::int32_t>(o.polygons.size());
        o.vertexCount = static_cast<std::int32_t>(o.vertices.size());
        o.faceNormalCount = static_cast<std::int32_t>(o.faceNormals.size());
        o.vertexNormalCount = static_cast<std::int32_t>(o.vertexNormals.size());
        current_ = nullptr;
    }

    std::string_view text_;
    std::string path_;
    int firstIndex_;
    ObjImport out_;
    std::int64_t groupCount_ = 0, objectLineCount_ = 0, faceCount_ = 0;
    bool facesBeforeGroups_ = false, facesBeforeObjects_ = false, pointsOrLines_ = false;
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<std::pair<float, float>> uvs_;
    std::size_t seenVertices_ = 0, seenUvs_ = 0, seenNormals_ = 0;
    // Per file vertex: its index in the object being built, and which object
    // that was (so no table is cleared between groups).
    std::vector<std::int32_t> localOf_;
    std::vector<std::int64_t> ownerOf_;
    std::int64_t objectNumber_ = 0;
    std::vector<std::int64_t> vertexNormalOf_;
    bool allCornersHaveNormals_ = true;
    PolygonObject* current_ = nullptr;
    std::vector<NotedLine> noted_;
    bool faceRunOpen_ = false; // the last line noted is a run of faces, open to more
    // Scratch lists of the line being read, reused from line to line.
    std::vector<std::string_view> words_;
    std::vector<Corner> faceCorners_;
    std::vector<std::int32_t> faceLocals_;
};

} // namespace

ObjImport readObjText(std::string_view text, const std::string& path, int firstObjectIndex)
{
    ObjParser parser(text, path, firstObjectIndex);
    return parser.run();
}

ObjImport readObjFile(const std::string& path, int firstObjectIndex)
{
    const FileText text = readWholeFileText(path, kMaxObjFileBytes);
    return readObjText(text.view(), path, firstObjectIndex);
}

std::vector<std::string> importObjFile(ShipModel& model, const std::string& path)
{
    const int first = static_cast<int>(model.objects.size());
    ObjImport imported = readObjFile(path, first);
    for (auto& o : imported.objects)
        model.objects.push_back(std::move(o));
    model.objectCount = static_cast<std::int16_t>(model.objects.size());
    return std::move(imported.infoLines);
}

} // namespace skelvar
