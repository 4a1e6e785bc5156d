// Packed scenes at course size: pack and compressed save, then load from the file (past the
// cache) and instance, of a 2 000-node tree of pieces: static bodies with a box collider and a
// mesh instance each (meshes and materials shared the way course pieces share them), in groups,
// with metas. And background loading: a page of 40 preview scenes requested at once, and 200
// small files, where the cost of handing requests to workers shows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/file_system.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"

namespace {

using namespace engine;

// 1 root + 5 groups + 665 pieces of 3 nodes (body, collider, mesh) - 1 = 2 000 nodes.
std::unique_ptr<Node> build_course() {
    auto root = std::make_unique<Node3D>();
    root->set_name("Course");
    auto material = std::make_shared<StandardMaterial>();
    material->albedo_color = Color(0.25f, 0.9f, 1, 1);
    std::shared_ptr<Mesh> meshes[4];
    for (int i = 0; i < 4; ++i) {
        auto box = std::make_shared<BoxMesh>();
        box->set_size({2.0f + i, 0.5f, 2.0f});
        box->set_material(material);
        meshes[i] = box;
    }
    int count = 1;
    Node3D *group = nullptr;
    for (int piece = 0; count < 2000; ++piece) {
        if (piece % 133 == 0) {
            group = root->create_child<Node3D>("Section");
            group->set_owner(root.get());
            ++count;
        }
        auto *body = group->create_child<StaticBody3D>("Piece");
        body->set_owner(root.get());
        body->set_position({float(piece % 40) * 2.0f, float(piece / 40) * 0.5f, -float(piece)});
        body->add_to_group("pieces", true);
        body->set_meta("asset", "platform_straight");
        body->set_meta("index", piece);
        ++count;
        if (count >= 2000) break;
        auto *shape = body->create_child<CollisionShape3D>("Collider");
        shape->set_owner(root.get());
        shape->set_shape(std::make_shared<BoxShape3D>(Vector3(2.0f, 0.5f, 2.0f)));
        ++count;
        if (count >= 2000) break;
        auto *look = body->create_child<MeshInstance3D>("Look");
        look->set_owner(root.get());
        look->set_mesh(meshes[piece % 4]);
        ++count;
    }
    return root;
}

std::string bench_dir() {
    std::string dir = (std::filesystem::temp_directory_path() / "velmora-resource-bench").string();
    std::filesystem::create_directories(dir);
    return dir;
}

void BM_PackAndSave2000Nodes(benchmark::State &state) {
    auto course = build_course();
    const std::string path = bench_dir() + "/course.scn";
    std::size_t bytes = 0;
    for (auto _ : state) {
        PackedScene scene;
        if (scene.pack(course.get()) != OK || scene.save(path) != OK) {
            state.SkipWithError("pack or save failed");
            break;
        }
        bytes = std::filesystem::file_size(path);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PackAndSave2000Nodes)->Unit(benchmark::kMillisecond);

void BM_LoadAndInstance2000Nodes(benchmark::State &state) {
    auto course = build_course();
    const std::string path = bench_dir() + "/course.scn";
    PackedScene scene;
    if (scene.pack(course.get()) != OK || scene.save(path) != OK) {
        state.SkipWithError("pack or save failed");
        return;
    }
    for (auto _ : state) {
        auto loaded = ResourceLoader::instance().load_scene(path, CacheMode::IGNORE);
        std::unique_ptr<Node> instance(loaded ? loaded->instantiate() : nullptr);
        if (!instance) {
            state.SkipWithError("load or instance failed");
            break;
        }
        benchmark::DoNotOptimize(instance.get());
    }
}
BENCHMARK(BM_LoadAndInstance2000Nodes)->Unit(benchmark::kMillisecond);

// Each round requests every path at once, then takes the results in request order, so the
// workers' queue is full while the main thread waits on the first.
void load_all_in_background(benchmark::State &state, ResourceLoader &loader,
                            const std::vector<std::string> &paths) {
    for (auto _ : state) {
        for (const std::string &path : paths) loader.load_threaded_request(path, CacheMode::IGNORE);
        for (const std::string &path : paths) {
            if (!loader.load_threaded_get(path)) {
                state.SkipWithError("threaded load failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}

// A page of previews: 40 scenes of 50 nodes, requested together and taken as they come.
void BM_ThreadedLoad40Scenes(benchmark::State &state) {
    const std::string dir = bench_dir();
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        auto root = std::make_unique<Node3D>();
        root->set_name("Preview");
        for (int n = 0; n < 49; ++n) root->create_child<Node3D>("Piece")->set_owner(root.get());
        PackedScene scene;
        paths.push_back(dir + "/preview_" + std::to_string(i) + ".scn");
        if (scene.pack(root.get()) != OK || scene.save(paths.back()) != OK) {
            state.SkipWithError("pack or save failed");
            return;
        }
    }
    ResourceLoader loader;
    load_all_in_background(state, loader, paths);
}
BENCHMARK(BM_ThreadedLoad40Scenes)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 files that decode in no time: what remains is queueing, waking workers and taking results.
void BM_ThreadedRequests200SmallFiles(benchmark::State &state) {
    const std::string dir = bench_dir();
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        paths.push_back(dir + "/note_" + std::to_string(i) + ".note");
        if (write_file(paths.back(), "note " + std::to_string(i)) != OK) {
            state.SkipWithError("write failed");
            return;
        }
    }
    ResourceLoader loader;
    loader.add_format("note", [](std::string_view bytes, const std::string &, ResourceRef &out) {
        out = ResourceRef(std::make_shared<std::string>(bytes));
        return OK;
    });
    load_all_in_background(state, loader, paths);
}
BENCHMARK(BM_ThreadedRequests200SmallFiles)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
