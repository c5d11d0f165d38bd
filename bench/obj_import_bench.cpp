// Importing an OBJ file of many groups of one name (each group an object
// under the base object): reading the file, adding the objects and tree nodes
// and rebuilding every object's links once. The links come from one pass over
// the tree, so the time grows in line with the groups.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/import_commands.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/event_log.h"
#include "panels/hierarchy.h"

namespace {

using namespace skelvar;

std::string sameNameGroups(int groups)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int g = 0; g < groups; ++g)
        text += "g part\nf 1 2 3\n";
    return text;
}

void importManyGroups(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("skelvar_bench_" + std::to_string(::getpid()) + ".obj")).string();
    writeFileAtomically(path, sameNameGroups(groups));
    for (auto _ : state) {
        ScriptedUiHost host;
        Preferences prefs;
        EventLog log;
        log.setLogLevel(0);
        Workspace ws(host, prefs, log);
        benchmark::DoNotOptimize(importObjIntoWorkspace(ws, path));
    }
    std::filesystem::remove(path);
    state.SetComplexityN(groups);
}
BENCHMARK(importManyGroups)->Arg(2000)->Arg(8000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// The link rebuild alone over a tree of one name.
void rebuildLinks(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    ShipModel model;
    KeyedTree tree;
    for (int i = 0; i < objects; ++i) {
        PolygonObject o;
        o.name = i == 0 ? "Hull" : "part";
        o.mother = i == 0 ? 0 : 1;
        model.objects.push_back(o);
    }
    buildHierarchyTree(tree, model);
    EventLog log;
    log.setLogLevel(0);
    for (auto _ : state) {
        calcHeirachy(tree, model, log);
        benchmark::DoNotOptimize(model.objects.back().sister);
    }
    state.SetComplexityN(objects);
}
BENCHMARK(rebuildLinks)->Arg(2000)->Arg(8000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
