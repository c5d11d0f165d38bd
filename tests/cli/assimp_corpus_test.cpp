// Assimp's own test models (Debian's assimp-testmodels, which scripts/setup
// installs) through the command line, as a modder would bring them: files no
// one here wrote, of every kind the model import takes.
//
// Each model either comes in with as many triangles as Assimp's own
// triangulation gives, or is refused with one line; one that Assimp reads
// with triangles and only finite numbers must come in. Every ship that came
// in exports to glTF that the Khronos validator accepts (one validator run
// for all of a kind). The OBJ files also go through the OBJ reader, where
// each comes in or is refused with the offset of what is wrong.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "support/cli_run.h"
#include "support/gltf_check.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

namespace fs = std::filesystem;
using test::lineCount;

const fs::path kCorpus = "/usr/share/assimp/models";

std::string lowered(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Every file of the corpus whose name ends in "." + extension, in any case,
// in a fixed order.
std::vector<fs::path> corpusFiles(const std::string& extension)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kCorpus))
        if (entry.is_regular_file() && lowered(entry.path().extension().string()) == "." + extension)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool corpusInstalled() { return fs::is_directory(kCorpus); }

bool finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What Assimp itself makes of a file.
struct AssimpView {
    bool read = false;
    // Triangles of the meshes the scene's nodes show, each time a node shows
    // one; faces with corners outside their mesh are left out.
    std::int64_t triangles = 0;
    bool allFinite = true; // positions, normals, texture positions, node matrices
};

AssimpView assimpView(const fs::path& file)
{
    AssimpView view;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(
        file.string(), aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure);
    if (!scene || !scene->mRootNode)
        return view;
    view.read = true;
    std::vector<const aiNode*> stack{scene->mRootNode};
    while (!stack.empty()) {
        const aiNode* node = stack.back();
        stack.pop_back();
        const aiMatrix4x4& m = node->mTransformation;
        for (float v : {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4})
            view.allFinite = view.allFinite && std::isfinite(v);
        for (unsigned k = 0; k < node->mNumMeshes; ++k) {
            if (node->mMeshes[k] >= scene->mNumMeshes)
                continue;
            const aiMesh& mesh = *scene->mMeshes[node->mMeshes[k]];
            std::int64_t triangles = 0;
            for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
                const aiFace& face = mesh.mFaces[f];
                if (face.mNumIndices == 3 && face.mIndices[0] < mesh.mNumVertices &&
                    face.mIndices[1] < mesh.mNumVertices && face.mIndices[2] < mesh.mNumVertices)
                    ++triangles;
            }
            view.triangles += triangles;
            if (triangles == 0)
                continue;
            for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
                const aiVector3D* uv = mesh.mTextureCoords[0];
                view.allFinite = view.allFinite && finite(mesh.mVertices[v]) &&
                                 (!mesh.mNormals || finite(mesh.mNormals[v])) &&
                                 (!uv || (std::isfinite(uv[v].x) && std::isfinite(uv[v].y)));
            }
        }
        for (unsigned c = 0; c < node->mNumChildren; ++c)
            stack.push_back(node->mChildren[c]);
    }
    return view;
}

// What one kind of file gave, printed for the record.
struct Tally {
    int files = 0, imported = 0, assimpCount = 0, refused = 0, exported = 0, validated = 0;
    std::map<std::string, int> refusals; // the message without the file name
};

std::string withoutPath(const std::string& message, const std::string& path)
{
    const std::string prefix = path + ": ";
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

class Corpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!corpusInstalled())
            GTEST_SKIP() << kCorpus.string() << " is missing: the package assimp-testmodels is not installed";
    }
    test::TempDir dir;
};

class AssimpCorpus : public Corpus, public ::testing::WithParamInterface<const char*> {};

TEST_P(AssimpCorpus, EachModelComesInWithAssimpsTrianglesOrIsRefusedInOneLine)
{
    const std::vector<fs::path> files = corpusFiles(GetParam());
    ASSERT_FALSE(files.empty());
    Tally tally;
    std::vector<std::string> exports;
    const std::regex wrote(R"(^Wrote .*: \d+ objects, (\d+) triangles, )");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string in = files[i].string();
        SCOPED_TRACE(in);
        ++tally.files;
        const AssimpView assimp = assimpView(files[i]);
        const std::string ship = dir.file("ship" + std::to_string(i) + ".peo");
        const test::CliRun run = test::runCli(dir, "import-model " + test::quoted(in) + " " + test::quoted(ship));
        if (run.status != 0) {
            ++tally.refused;
            ++tally.refusals[withoutPath(run.err.substr(0, run.err.find('\n')), in)];
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(lineCount(run.err), 1u) << run.err;
            EXPECT_EQ(run.err.rfind(in + ": ", 0), 0u) << run.err;
            EXPECT_FALSE(fs::exists(ship));
            EXPECT_FALSE(assimp.read && assimp.triangles > 0 && assimp.allFinite)
                << "Assimp reads " << assimp.triangles << " triangles of finite numbers, but: " << run.err;
            continue;
        }
        ++tally.imported;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(run.out, m, wrote)) << run.out;
        EXPECT_TRUE(assimp.read) << "Assimp itself cannot read it";
        const std::int64_t triangles = std::stoll(m[1].str());
        EXPECT_EQ(triangles, assimp.triangles);
        if (assimp.read && triangles == assimp.triangles)
            ++tally.assimpCount;

        const std::string glb = dir.file("ship" + std::to_string(i) + ".glb");
        const test::CliRun exported = test::runCli(dir, "export-gltf " + test::quoted(ship) + " " + test::quoted(glb));
        EXPECT_EQ(exported.status, 0) << exported.err;
        if (exported.status == 0) {
            ++tally.exported;
            exports.push_back(glb);
        }
    }

    if (!exports.empty()) {
        const test::ValidatorRun validated = test::runGltfValidator(dir, exports);
        ASSERT_TRUE(validated.available) << validated.why;
        EXPECT_EQ(validated.status, 0) << validated.err;
        std::size_t reports = 0;
        std::istringstream lines(validated.out);
        for (std::string line; std::getline(lines, line);) {
            const auto report = nlohmann::json::parse(line);
            ++reports;
            if (report["errors"].empty())
                ++tally.validated;
            else
                ADD_FAILURE() << report["file"].get<std::string>() << ": " << report["errors"].dump();
        }
        EXPECT_EQ(reports, exports.size());
    }

    std::cout << GetParam() << ": " << tally.files << " files, " << tally.imported << " imported (" << tally.assimpCount
              << " with Assimp's triangle count), " << tally.refused << " refused; " << tally.exported
              << " exported, " << tally.validated << " accepted by the validator\n";
    for (const auto& [reason, count] : tally.refusals)
        std::cout << "  refused " << count << "x: " << reason << "\n";
}

// The kinds the "3D model" entry offers.
INSTANTIATE_TEST_SUITE_P(Kinds, AssimpCorpus,
                         ::testing::Values("gltf", "glb", "fbx", "dae", "3ds", "stl", "ply", "obj"));

// The OBJ reader takes the corpus's OBJ files as the window's "Wavefront
// OBJ file" entry does: into an empty workspace, through a script.
TEST_F(Corpus, ObjFilesComeInThroughTheObjReaderOrAreRefusedWithTheirOffset)
{
    // The script run keeps its recovery copies under the user's data folder.
    ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    // Files whose faces come before any group line.
    const std::vector<std::string> groupless = {"box.obj", "box_longline.obj", "box_mat_with_spaces.obj",
                                                "box_without_lineending.obj", "empty_mat.obj", "multiple_spaces.obj",
                                                "testmixed.obj"};
    int imported = 0, refused = 0;
    for (const fs::path& file : corpusFiles("obj")) {
        const std::string in = file.string();
        SCOPED_TRACE(in);
        const std::string script = dir.file("import.script");
        writeFileAtomically(script, "import obj \"" + in + "\"\n");
        const test::CliRun run = test::runCli(dir, "run " + test::quoted(script));
        const bool mustImport =
            std::find(groupless.begin(), groupless.end(), file.filename().string()) != groupless.end();
        if (run.status == 0) {
            ++imported;
            EXPECT_THAT(run.out, ::testing::HasSubstr("Loading object: "));
            continue;
        }
        ++refused;
        std::cout << "  refused: " << run.err;
        EXPECT_FALSE(mustImport) << run.err;
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
        EXPECT_THAT(run.err, ::testing::HasSubstr(in + ": at byte offset "));
    }
    for (const std::string& name : groupless)
        EXPECT_TRUE(fs::exists(kCorpus / "OBJ" / name)) << name;
    std::cout << "obj through the OBJ reader: " << imported << " imported, " << refused << " refused\n";
}

} // namespace
} // namespace skelvar
