/*
 * Writes one small two-node scene in two forms for the model import tests: glTF with a .bin
 * buffer, and Collada with a PNG beside it. It also writes generated glTF scenes of many nodes or
 * of one long strip. Both forms of the small scene take their geometry from the same fixed
 * position, texture and corner tables, so they describe the same shapes. GltfBuffer packs each
 * array into one byte buffer and numbers a buffer view for it, and the writers refer to those
 * numbers from JSON built as strings.
 */
#pragma once
// Small 3D files of other tools, written by the tests for the model import:
// the same little scene as glTF (buffers in a .bin file, the picture inside
// it) and as Collada (the picture as a PNG file beside it).
//
//   Hull   translation (1, 2, 3), a quad of two triangles with the textured
//          material, whose 2 x 2 picture has one half-transparent pixel
//   +- Fin translation (0, 1, 0), one triangle with a plain red, two-sided
//          material
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/png_writer.h"
#include "lif/rgba_image.h"
#include "support/temp_dir.h"

namespace skelvar::test {

// Pixels are row-major at four bytes each, so rgba must hold 2 x 2 x 4 = 16 bytes; the third
// pixel, with alpha 128, is the half-transparent one.
inline RgbaImage smallModelPicture()
{
    RgbaImage p;
    p.width = 2;
    p.height = 2;
    p.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 255, 255, 255, 255};
    return p;
}

// The temporary stream closes at the end of the statement, so the file is complete when the
// function returns.
inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The quad and the triangle: positions, texture positions (glTF's V, from
// the top) and corners.
inline const std::vector<float>& quadPositions()
{
    // A unit square in the z = 0 plane, its corners counter-clockwise from the origin.
    static const std::vector<float> v{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    return v;
}
inline const std::vector<float>& quadUvs()
{
    // One U,V pair per quad corner; V counts from the top, so the origin corner gets V 1.
    static const std::vector<float> v{0, 1, 1, 1, 1, 0, 0, 0};
    return v;
}
inline const std::vector<std::uint16_t>& quadCorners()
{
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static const std::vector<std::uint16_t> v{0, 1, 2, 0, 2, 3};
    return v;
}
inline const std::vector<float>& trianglePositions()
{
    // A right triangle with legs of 0.5, matching the min and max that the accessors claim.
    static const std::vector<float> v{0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0};
    return v;
}

// Appends values to a glTF buffer (4-byte aligned) and names the view.
class GltfBuffer {
public:
    template <typename T>
    int add(const std::vector<T>& values, std::string& views)
    {
        // Pads to a four-byte boundary before each array, so float and 32-bit index views start
        // aligned. After the small scene's first five arrays the buffer is 134 bytes long, and two
        // zeros move the PNG to offset 136.
        while (bytes.size() % 4)
            bytes.push_back(0);
        const std::size_t at = bytes.size(), size = values.size() * sizeof(T);
        bytes.resize(at + size);
        std::memcpy(bytes.data() + at, values.data(), size);
        if (!views.empty())
            views += ",";
        views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(at) + ",\"byteLength\":" + std::to_string(size) + "}";
        // View numbers count up from 0 in call order, and the JSON list in views keeps that same
        // order.
        return viewCount++;
    }
    std::vector<std::uint8_t> bytes;
    int viewCount = 0;
};

// Writes dir/NAME.gltf and dir/NAME.bin; returns the .gltf path.
inline std::string writeSmallGltf(const TempDir& dir, const std::string& name = "small")
{
    GltfBuffer b;
    std::string views;
    const int qp = b.add(quadPositions(), views), qt = b.add(quadUvs(), views), qi = b.add(quadCorners(), views);
    const int tp = b.add(trianglePositions(), views);
    const int ti = b.add(std::vector<std::uint16_t>{0, 1, 2}, views);
    // The PNG gets a buffer view like the arrays but no accessor: the image entry refers to view 5
    // directly.
    const int png = b.add(encodePng(smallModelPicture()), views);
    // The buffer uri is the bare file name, so the .bin must lie beside the .gltf; both files take
    // name.
    writeBytes(dir.file(name + ".bin"), b.bytes);
    // componentType 5126 is float, 5123 unsigned 16-bit and 5125 unsigned 32-bit, as glTF defines
    // them.
    const auto accessor = [](int view, int count, const char* type, int component, const std::string& extra = "") {
        return "{\"bufferView\":" + std::to_string(view) + ",\"count\":" + std::to_string(count) + ",\"type\":\"" +
               type + "\",\"componentType\":" + std::to_string(component) + extra + "}";
    };
    // Accessors are referenced by their place in the array, so this order must match the numbers 0
    // to 4 used in meshes: quad POSITION, TEXCOORD_0 and indices, then the triangle's positions
    // and indices. glTF requires the min and max on POSITION accessors.
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"name\":\"Hull\",\"mesh\":0,\"translation\":[1,2,3],\"children\":[1]},"
        "{\"name\":\"Fin\",\"mesh\":1,\"translation\":[0,1,0]}],"
        "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"TEXCOORD_0\":1},\"indices\":2,\"material\":0}]},"
        "{\"primitives\":[{\"attributes\":{\"POSITION\":3},\"indices\":4,\"material\":1}]}],"
        "\"materials\":[{\"name\":\"skin\",\"alphaMode\":\"BLEND\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}},"
        "{\"name\":\"paint\",\"doubleSided\":true,\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0,0,1]}}],"
        "\"textures\":[{\"source\":0}],"
        "\"images\":[{\"name\":\"skin\",\"bufferView\":" + std::to_string(png) + ",\"mimeType\":\"image/png\"}],"
        "\"accessors\":[" +
        accessor(qp, 4, "VEC3", 5126, ",\"min\":[0,0,0],\"max\":[1,1,0]") + "," + accessor(qt, 4, "VEC2", 5126) + "," +
        accessor(qi, 6, "SCALAR", 5123) + "," + accessor(tp, 3, "VEC3", 5126, ",\"min\":[0,0,0],\"max\":[0.5,0.5,0]") +
        "," + accessor(ti, 3, "SCALAR", 5123) + "],"
        "\"bufferViews\":[" + views + "],"
        "\"buffers\":[{\"uri\":\"" + name + ".bin\",\"byteLength\":" + std::to_string(b.bytes.size()) + "}]}";
    const std::string path = dir.file(name + ".gltf");
    std::ofstream(path) << json;
    return path;
}

// A glTF file whose scene has `nodes` nodes, every one showing the same
// triangle.
inline std::string writeManyNodesGltf(const TempDir& dir, int nodes)
{
    GltfBuffer b;
    std::string views;
    // Only the triangle's positions: the mesh has no indices, so its three vertices are drawn in
    // order. Every node reuses mesh 0, and the fixed file names mean a second call in the same
    // directory overwrites the first.
    b.add(trianglePositions(), views);
    writeBytes(dir.file("many.bin"), b.bytes);
    std::string nodeList, sceneList;
    // Every node is listed as a root of the scene and none is a child; with nodes 0 both lists
    // stay empty.
    for (int i = 0; i < nodes; ++i) {
        nodeList += std::string(i ? "," : "") + "{\"mesh\":0}";
        sceneList += std::string(i ? "," : "") + std::to_string(i);
    }
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + sceneList + "]}],\"nodes\":[" +
        nodeList + "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
        "\"accessors\":[{\"bufferView\":0,\"count\":3,\"type\":\"VEC3\",\"componentType\":5126,"
        "\"min\":[0,0,0],\"max\":[0.5,0.5,0]}],\"bufferViews\":[" + views + "],"
        "\"buffers\":[{\"uri\":\"many.bin\",\"byteLength\":" + std::to_string(b.bytes.size()) + "}]}";
    const std::string path = dir.file("many.gltf");
    std::ofstream(path) << json;
    return path;
}

// A glTF file with one node "Strip" whose mesh is a strip of `vertices`
// vertices (and vertices - 2 triangles) along x, corners as 32-bit indices.
inline std::string writeStripGltf(const TempDir& dir, int vertices)
{
    GltfBuffer b;
    std::string views;
    std::vector<float> positions;
    std::vector<std::uint32_t> corners;
    // Vertex v sits at x = 0.5 * (v / 2) and y = v % 2, zig-zagging between two rows: 5 vertices
    // give x 0, 0, 0.5, 0.5, 1 and y 0, 1, 0, 1, 0.
    for (int v = 0; v < vertices; ++v)
        positions.insert(positions.end(), {0.5f * static_cast<float>(v / 2), static_cast<float>(v % 2), 0});
    // Each triangle takes three consecutive vertices, so 5 vertices give (0,1,2), (1,2,3) and
    // (2,3,4); fewer than 3 vertices give none.
    for (int t = 0; t + 2 < vertices; ++t)
        corners.insert(corners.end(), {static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(t + 1),
                                       static_cast<std::uint32_t>(t + 2)});
    const int p = b.add(positions, views), i = b.add(corners, views);
    writeBytes(dir.file("strip.bin"), b.bytes);
    // The max x is 0.5 * ((vertices - 1) / 2), the x of the last vertex; with 5 vertices that is
    // 1, which to_string prints as 1.000000.
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"name\":\"Strip\",\"mesh\":0}],"
        "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
        "\"accessors\":[{\"bufferView\":" + std::to_string(p) + ",\"count\":" + std::to_string(vertices) +
        ",\"type\":\"VEC3\",\"componentType\":5126,\"min\":[0,0,0],\"max\":[" +
        std::to_string(0.5f * static_cast<float>((vertices - 1) / 2)) + ",1,0]},"
        "{\"bufferView\":" + std::to_string(i) + ",\"count\":" + std::to_string(corners.size()) +
        ",\"type\":\"SCALAR\",\"componentType\":5125}],"
        "\"bufferViews\":[" + views + "],"
        "\"buffers\":[{\"uri\":\"strip.bin\",\"byteLength\":" + std::to_string(b.bytes.size()) + "}]}";
    const std::string path = dir.file("strip.gltf");
    std::ofstream(path) << json;
    return path;
}

// Space-separated, each number in to_string's six-decimal form, so 0.5 becomes 0.500000.
inline std::string numbers(const std::vector<float>& v)
{
    std::string s;
    for (float f : v) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(f);
    }
    return s;
}

// Writes dir/NAME.dae and the picture beside it as dir/skin.png; returns the
// .dae path. Collada counts T from the bottom edge, as Assimp does.
inline std::string writeSmallCollada(const TempDir& dir, const std::string& name = "small")
{
    // The picture is always skin.png, whatever name is, because the image element names that file.
    writeBytes(dir.file("skin.png"), encodePng(smallModelPicture()));
    std::vector<float> uvs = quadUvs();
    // Odd entries hold V, and T = 1 - V, so the origin corner's V of 1 becomes T 0.
    for (std::size_t i = 1; i < uvs.size(); i += 2)
        uvs[i] = 1 - uvs[i];
    // The float_array count is all the numbers and the accessor count is the vertices: 12 quad
    // positions with stride 3 give 4.
    const auto source = [](const std::string& id, const std::vector<float>& v, int stride, const char* params) {
        return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" + std::to_string(v.size()) +
               "\">" + numbers(v) + "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
               std::to_string(v.size() / static_cast<std::size_t>(stride)) + "\" stride=\"" + std::to_string(stride) +
               "\">" + params + "</accessor></technique_common></source>";
    };
    const char* xyz = "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>";
    const char* st = "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>";
    // Binds the symbol m, which both triangles elements use, to the named material, and ties the
    // effect's UV texcoord to texture set 0.
    const auto instance = [](const char* geometry, const char* material) {
        return std::string("<instance_geometry url=\"#") + geometry +
               "\"><bind_material><technique_common><instance_material symbol=\"m\" target=\"#" + material +
               "\"><bind_vertex_input semantic=\"UV\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>"
               "</instance_material></technique_common></bind_material></instance_geometry>";
    };
    // Fin's node closes inside Hull's, which makes Fin Hull's child, as in the glTF scene.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
        "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>"
        "<library_images><image id=\"skin-img\" name=\"skin\"><init_from>skin.png</init_from></image></library_images>"
        "<library_effects>"
        "<effect id=\"skin-fx\"><profile_COMMON>"
        "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>skin-img</init_from></surface></newparam>"
        "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>"
        "<technique sid=\"common\"><phong><ambient><color>0.2 0.4 0.6 1</color></ambient>"
        "<diffuse><texture texture=\"samp\" texcoord=\"UV\"/></diffuse>"
        "<specular><color>1 1 1 1</color></specular></phong></technique></profile_COMMON></effect>"
        "<effect id=\"paint-fx\"><profile_COMMON><technique sid=\"common\"><phong>"
        "<diffuse><color>1 0 0 1</color></diffuse></phong></technique></profile_COMMON></effect>"
        "</library_effects>"
        "<library_materials><material id=\"skin\" name=\"skin\"><instance_effect url=\"#skin-fx\"/></material>"
        "<material id=\"paint\" name=\"paint\"><instance_effect url=\"#paint-fx\"/></material></library_materials>"
        "<library_geometries>"
        "<geometry id=\"quad\"><mesh>" + source("quad-pos", quadPositions(), 3, xyz) + source("quad-uv", uvs, 2, st) +
        "<vertices id=\"quad-v\"><input semantic=\"POSITION\" source=\"#quad-pos\"/></vertices>"
        "<triangles material=\"m\" count=\"2\"><input semantic=\"VERTEX\" source=\"#quad-v\" offset=\"0\"/>"
        "<input semantic=\"TEXCOORD\" source=\"#quad-uv\" offset=\"0\" set=\"0\"/><p>0 1 2 0 2 3</p></triangles>"
        "</mesh></geometry>"
        "<geometry id=\"tri\"><mesh>" + source("tri-pos", trianglePositions(), 3, xyz) +
        "<vertices id=\"tri-v\"><input semantic=\"POSITION\" source=\"#tri-pos\"/></vertices>"
        "<triangles material=\"m\" count=\"1\"><input semantic=\"VERTEX\" source=\"#tri-v\" offset=\"0\"/>"
        "<p>0 1 2</p></triangles></mesh></geometry>"
        "</library_geometries>"
        "<library_visual_scenes><visual_scene id=\"scene\" name=\"scene\">"
        "<node id=\"Hull\" name=\"Hull\"><translate>1 2 3</translate>" + instance("quad", "skin") +
        "<node id=\"Fin\" name=\"Fin\"><translate>0 1 0</translate>" + instance("tri", "paint") + "</node></node>"
        "</visual_scene></library_visual_scenes>"
        "<scene><instance_visual_scene url=\"#scene\"/></scene></COLLADA>\n";
    const std::string path = dir.file(name + ".dae");
    std::ofstream(path) << xml;
    return path;
}

} // namespace skelvar::test
