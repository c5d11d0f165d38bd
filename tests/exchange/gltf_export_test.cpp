/*
 * Checks the PNG writer and the glTF binary exporter by reading their output back: the PNG through
 * its raw chunk bytes and zlib, the GLB through Assimp and through a direct parse of its JSON
 * chunk. Ship fixtures come from test::ShipBuilder, and each export takes a GltfExportSource whose
 * pointers must stay valid for the encodeGlb or writeGlbFile call. The write tests check that a
 * refused export raises SaveError and leaves an existing file as it was. The last test hands the
 * output to an external validator and is skipped when none can be run.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <zlib.h>

#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "base/format_error.h"
#include "exchange/gltf_export.h"
#include "exchange/png_writer.h"
#include "lif/lif_image.h"
#include "support/gltf_check.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

// Reads four bytes at the offset as a big-endian unsigned integer, the byte order PNG uses for
// chunk lengths and header fields; at + 3 must lie inside b.
std::uint32_t u32At(const Bytes& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Fills a w x h RGBA picture with i * 7 cut to eight bits, so neighbouring bytes differ and a
// shifted or swapped row would show; for 3 x 2 the bytes run 0, 7, 14 up to 161.
RgbaImage picture(int w, int h)
{
    RgbaImage img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < w * h * 4; ++i)
        img.rgba.push_back(static_cast<std::uint8_t>(i * 7));
    return img;
}

TEST(PngWriter, HeaderAndPixelsSurviveTheEncoding)
{
    const RgbaImage img = picture(3, 2);
    const Bytes png = encodePng(img);
    // Signature (8), length (4), type (4), 13 header bytes and the CRC (4) end at offset 33, so a
    // shorter output cannot hold a whole header chunk.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(u32At(png, 8), 13u);
    EXPECT_EQ(0, std::memcmp(png.data() + 12, "IHDR", 4));
    EXPECT_EQ(u32At(png, 16), 3u);
    EXPECT_EQ(u32At(png, 20), 2u);
    // Bit depth 8 and colour type 6, the PNG code for RGBA.
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    // The header's checksum covers its type and data.
    EXPECT_EQ(u32At(png, 29), static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));

    // The image data is expected as one IDAT chunk right after the header's CRC; its data starts 8
    // bytes in, after the length and the type.
    const std::size_t idat = 33;
    ASSERT_EQ(0, std::memcmp(png.data() + idat + 4, "IDAT", 4));
    const std::uint32_t packedSize = u32At(png, idat);
    // Each scanline is one filter byte and then width * 4 pixel bytes: 2 rows of 1 + 12 give 26
    // bytes, and uncompress must fill all of them.
    Bytes raw(2 * (3 * 4 + 1));
    uLongf rawSize = raw.size();
    ASSERT_EQ(Z_OK, uncompress(raw.data(), &rawSize, png.data() + idat + 8, packedSize));
    ASSERT_EQ(rawSize, raw.size());
    for (int y = 0; y < 2; ++y) {
        // Filter type 0 stores the row bytes as they are, so they can be compared with the picture
        // directly.
        EXPECT_EQ(raw[static_cast<std::size_t>(y) * 13], 0) << "filter byte of row " << y;
        EXPECT_EQ(0, std::memcmp(raw.data() + y * 13 + 1, img.rgba.data() + y * 12, 12)) << "row " << y;
    }
    // IEND holds no data, so its type sits 8 bytes before the end, followed only by its 4-byte
    // CRC.
    EXPECT_EQ(0, std::memcmp(png.data() + png.size() - 8, "IEND", 4));
}

TEST(PngWriter, RefusesEmptyAndShortPictures)
{
    // A picture with no size, and one whose buffer holds 8 bytes instead of the 16 that 2 x 2 x 4
    // needs, are both refused with SaveError.
    EXPECT_THROW(encodePng(RgbaImage{}), SaveError);
    RgbaImage shortPicture = picture(2, 2);
    shortPicture.rgba.resize(8);
    EXPECT_THROW(encodePng(shortPicture), SaveError);
}

// The importer is kept beside the scene pointer because Assimp's scene belongs to the importer and
// is freed with it.
struct ReadBack {
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
};

void readGlb(const Bytes& glb, ReadBack& out)
{
    out.scene = out.importer.ReadFileFromMemory(glb.data(), glb.size(), 0, "glb");
    // On failure the importer's own error text goes into the test message.
    ASSERT_NE(out.scene, nullptr) << out.importer.GetErrorString();
}

TEST(GltfExport, KeepsHierarchyMatricesTrianglesAndMaterials)
{
    test::ShipBuilder b;
    const int plain = b.material();
    const int doubleSided = b.material("hull", 8);
    const int root = b.object("Root", -1, 2, plain);
    const int arm = b.object("Arm", root, 3, doubleSided);
    b.object("Hand", arm, 1, plain);
    b.object("Gone", root, 1, plain);
    // Index 3 is "Gone", the fourth object made; the export must skip it, so neither the counts
    // nor the read-back scene include it.
    b.deleteObject(3);
    ShipModel model = b.build();
    // Marking the hull texture as having alpha is what makes its material come out with alpha mode
    // BLEND below.
    model.textures[static_cast<std::size_t>(model.findTexture("hull"))].flags = kLifFlagAlpha;
    model.objects[1].polygons[0].material = 99; // names no material: the grey one

    std::vector<MexChunk> chunks(2);
    chunks[0].kind = "g";
    chunks[0].name = "Gun1";
    chunks[0].position = {1, 2, 3};
    // A chunk carrying the deleted-name marker is dropped, so Gun1 is the only chunk that becomes
    // a node.
    chunks[1].name = kDeletedName;
    const std::map<std::string, RgbaImage> textures{{"hull", picture(4, 4)}};

    GltfExportSource source;
    source.model = &model;
    source.chunks = &chunks;
    source.textures = &textures;
    source.sceneName = "tiny";
    GltfExportSummary summary;
    const Bytes glb = encodeGlb(source, &summary);
    EXPECT_EQ(summary.nodes, 5); // root, three live objects, one live chunk
    EXPECT_EQ(summary.triangles, 6);
    EXPECT_EQ(summary.textures, 1);
    // Three materials: the two made here and the grey one used by the polygon that points at 99.
    EXPECT_EQ(summary.materials, 3);

    ReadBack back;
    readGlb(glb, back);
    const aiScene& scene = *back.scene;
    EXPECT_EQ(test::countNodes(scene.mRootNode), 5);
    EXPECT_EQ(test::countTriangles(scene), 6);
    EXPECT_EQ(test::findNode(scene.mRootNode, "Gone"), nullptr);

    const aiNode* rootNode = test::findNode(scene.mRootNode, "Root");
    const aiNode* armNode = test::findNode(scene.mRootNode, "Arm");
    const aiNode* handNode = test::findNode(scene.mRootNode, "Hand");
    const aiNode* gunNode = test::findNode(scene.mRootNode, "Gun1");
    ASSERT_TRUE(rootNode && armNode && handNode && gunNode);
    EXPECT_EQ(armNode->mParent, rootNode);
    EXPECT_EQ(handNode->mParent, armNode);
    EXPECT_EQ(gunNode->mNumMeshes, 0u);
    // The chunk's position becomes its node's translation, which Assimp's row-major matrix holds
    // in the fourth column: a4 is x, c4 is z.
    EXPECT_FLOAT_EQ(gunNode->mTransformation.a4, 1);
    EXPECT_FLOAT_EQ(gunNode->mTransformation.c4, 3);
    EXPECT_EQ(armNode->mNumMeshes, 2u); // its own material and the grey one

    // Translation in the last column, as the ship holds it.
    const Matrix4& m = model.objects[static_cast<std::size_t>(arm)].localMatrix;
    EXPECT_FLOAT_EQ(armNode->mTransformation.a4, m[3]);
    EXPECT_FLOAT_EQ(armNode->mTransformation.b4, m[7]);
    EXPECT_FLOAT_EQ(armNode->mTransformation.c4, m[11]);
    EXPECT_FLOAT_EQ(armNode->mTransformation.d1, 0);

    // The two-sided, alpha-textured material.
    const aiMaterial* hull = nullptr;
    // Materials are found by their exported name; "material 1" is the second one built, the
    // double-sided hull material.
    for (unsigned i = 0; i < scene.mNumMaterials; ++i)
        if (aiString name; scene.mMaterials[i]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS &&
                           std::string(name.C_Str()) == "material 1")
            hull = scene.mMaterials[i];
    ASSERT_NE(hull, nullptr);
    int twoSided = 0;
    EXPECT_EQ(hull->Get(AI_MATKEY_TWOSIDED, twoSided), AI_SUCCESS);
    EXPECT_EQ(twoSided, 1);
    aiString alphaMode;
    EXPECT_EQ(hull->Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode), AI_SUCCESS);
    EXPECT_STREQ(alphaMode.C_Str(), "BLEND");
    EXPECT_GE(scene.mNumTextures, 1u);

    // The chunk's values travel as its node's extras; the container's lengths
    // still add up after they were put in.
    ASSERT_GE(glb.size(), 20u);
    // GLB fields are little-endian, unlike the PNG fields read by u32At.
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(glb[at]) | static_cast<std::uint32_t>(glb[at + 1]) << 8 |
               static_cast<std::uint32_t>(glb[at + 2]) << 16 | static_cast<std::uint32_t>(glb[at + 3]) << 24;
    };
    // The GLB header ends with the total length at offset 8; the first chunk's length follows at
    // 12, then its type, with the JSON text starting at 20.
    EXPECT_EQ(u32(8), glb.size());
    const std::size_t jsonLength = u32(12);
    // The JSON chunk must stay padded to a multiple of 4 bytes after the extras are added.
    EXPECT_EQ(jsonLength % 4, 0u);
    const nlohmann::json doc = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + static_cast<long>(jsonLength));
    int withExtras = 0;
    for (const auto& node : doc["nodes"]) {
        if (!node.contains("extras"))
            continue;
        ++withExtras;
        EXPECT_EQ(node["name"], "Gun1");
        EXPECT_EQ(node["extras"]["kind"], "g");
        EXPECT_EQ(node["extras"]["position"], nlohmann::json::array({1.0, 2.0, 3.0}));
        EXPECT_TRUE(node["extras"].contains("coneAngle") && node["extras"].contains("colour"));
    }
    // Exactly one node carries extras, so no ship object and not the deleted chunk gets them.
    EXPECT_EQ(withExtras, 1);
}

TEST(GltfExport, TexturePositionsKeepTheirOrigin)
{
    test::ShipBuilder b;
    b.material();
    b.object("One", -1, 1, 0);
    ShipModel model = b.build();
    Polygon& p = model.objects[0].polygons[0];
    // Different s and t values show a swap of the two axes as well as a flip of V.
    p.s0 = 0.25f;
    p.t0 = 0.125f;
    GltfExportSource source;
    source.model = &model;
    ReadBack back;
    // Only the model is set; the export works without textures, chunks or animations.
    readGlb(encodeGlb(source), back);
    const aiMesh& mesh = *back.scene->mMeshes[0];
    ASSERT_NE(mesh.mTextureCoords[0], nullptr);
    // The first corner of the first face is taken to be the polygon's vertex0 corner, the one
    // holding s0 and t0.
    const unsigned corner = mesh.mFaces[0].mIndices[0];
    // Assimp's reader turns V over again; what it gives back is 1 - t.
    EXPECT_FLOAT_EQ(mesh.mTextureCoords[0][corner].x, 0.25f);
    EXPECT_FLOAT_EQ(mesh.mTextureCoords[0][corner].y, 1.0f - 0.125f);
}

TEST(GltfExport, AFailedWriteLeavesTheOldFile)
{
    test::TempDir dir;
    const std::string path = dir.file("old.glb");
    { std::ofstream(path) << "old"; }
    GltfExportSource noShip;
    // A source with no model is refused before anything is written.
    EXPECT_THROW(writeGlbFile(path, noShip), SaveError);
    EXPECT_EQ(test::readText(path), "old");

    // A ship whose geometry file held an infinity says where it is.
    test::ShipBuilder b;
    b.material("hull");
    const int hull = b.object("Hull", -1, 2);
    b.object("Gun", hull, 1);
    ShipModel model = b.build();
    // Object 1 is "Gun"; its vertex 1 gets an infinite z, and the message counts the bad values
    // and names the first by its index.
    model.objects[1].vertices[1].z = std::numeric_limits<float>::infinity();
    GltfExportSource odd;
    odd.model = &model;
    try {
        writeGlbFile(path, odd);
        ADD_FAILURE() << "no error";
    } catch (const SaveError& e) {
        EXPECT_EQ(std::string(e.what()), "The object \"Gun\" holds numbers that are not finite (1 vertex position; "
                                         "first: vertex position 1 holds Infinity), which a glTF file cannot hold");
    }
    // The second refusal also comes before the old file is replaced.
    EXPECT_EQ(test::readText(path), "old");
}

TEST(GltfExport, TheValidatorFindsNoError)
{
    test::ShipBuilder b;
    b.material("hull", 8);
    const int root = b.object("Root", -1, 2, 0);
    b.object("Arm", root, 3, 0);
    const ShipModel model = b.build();
    const std::map<std::string, RgbaImage> textures{{"hull", picture(4, 4)}};
    std::vector<MexChunk> chunks(1);
    chunks[0].kind = "e";
    chunks[0].name = "Engine";
    GltfExportSource source;
    source.model = &model;
    source.textures = &textures;
    source.chunks = &chunks;
    test::TempDir dir;
    // validateExport writes the GLB into the temporary directory and runs an external validator on
    // it; when that cannot be done run.available is false and the test is skipped instead of
    // failing.
    const auto run = test::validateExport(dir, source, "small.glb");
    if (!run.available)
        GTEST_SKIP() << run.why;
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

} // namespace
} // namespace skelvar
