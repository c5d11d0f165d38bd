#pragma once
// Checks of written glTF files shared by the exchange tests: Assimp reads
// them back, and the Khronos validator (installed by scripts/setup under
// tools/ when npm exists) looks for errors.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/gltf_export.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace skelvar::test {

inline int countNodes(const aiNode* node)
{
    int n = 1;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        n += countNodes(node->mChildren[i]);
    return n;
}

inline std::int64_t countTriangles(const aiScene& scene)
{
    std::int64_t n = 0;
    for (unsigned i = 0; i < scene.mNumMeshes; ++i)
        n += scene.mMeshes[i]->mNumFaces;
    return n;
}

inline const aiNode* findNode(const aiNode* node, const std::string& name)
{
    if (name == node->mName.C_Str())
        return node;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        if (const aiNode* found = findNode(node->mChildren[i], name))
            return found;
    return nullptr;
}

struct ValidatorRun {
    bool available = false; // false: why says what is missing
    std::string why;
    int status = -1;
    std::string out, err;
};

// Runs the validator once on files: out holds one JSON line per file,
// {"file": ..., "errors": [...]}, and status is 0 when none has an error.
// available is false (with the reason) when node or the validator package
// is missing, so the caller can skip.
inline ValidatorRun runGltfValidator(const TempDir& dir, const std::vector<std::string>& files)
{
    ValidatorRun run;
    if (std::system("node --version >/dev/null 2>&1") != 0) {
        run.why = "node is not installed";
        return run;
    }
    if (!std::filesystem::exists(std::filesystem::path(SKELVAR_GLTF_VALIDATOR_DIR) / "package.json")) {
        run.why = "gltf-validator is not installed under tools/ (scripts/setup installs it when npm exists)";
        return run;
    }
    run.available = true;
    const std::string outPath = dir.file("validator.out"), errPath = dir.file("validator.err");
    std::string command = "node " + quoted(SKELVAR_GLTF_VALIDATE_SCRIPT) + " " + quoted(SKELVAR_GLTF_VALIDATOR_DIR);
    for (const std::string& file : files)
        command += " " + quoted(file);
    command += " >" + quoted(outPath) + " 2>" + quoted(errPath);
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readText(outPath);
    run.err = readText(errPath);
    return run;
}

inline ValidatorRun runGltfValidator(const TempDir& dir, const std::string& file)
{
    return runGltfValidator(dir, std::vector<std::string>{file});
}

// What the validator says of the file the export writes of source (as
// NAME in dir).
inline ValidatorRun validateExport(const TempDir& dir, const GltfExportSource& source, const std::string& name)
{
    const std::string path = dir.file(name);
    writeGlbFile(path, source);
    return runGltfValidator(dir, path);
}

} // namespace skelvar::test
