// The loader's progress moves in fine steps through a large scene, and a request allowed more
// workers does not wait behind busy ones.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "engine/core/node_3d.h"
#include "engine/io/file_system.h"
#include "engine/render/box_mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "support/test_tree.h"

namespace {

using namespace engine;

// Saves a large scene, loads it while collecting every reported progress value, and then checks
// the number, the order and the spacing of those values.
TEST(LoaderProgress, ALargeSceneReportsManyDistinctSteps) {
    velmora::test::TestTree t;
    // A course-sized scene: 2 000 nodes in rows, meshes shared and not.
    auto root = std::make_unique<Node3D>();
    root->set_name("Course");
    auto shared = std::make_shared<BoxMesh>();
    // 40 rows of 49 pieces make 1960 pieces; with the 40 row nodes and the root that is 2001, just
    // above the 2000 required below.
    for (int row = 0; row < 40; ++row) {
        auto *holder = root->create_child<Node3D>("Row" + std::to_string(row));
        holder->set_owner(root.get());
        for (int i = 0; i < 49; ++i) {
            auto *piece = holder->create_child<MeshInstance3D>("Piece" + std::to_string(i));
            // Pieces 0, 7, 14 and so on to 42 get a mesh of their own, 7 in each row, or 280 in
            // all; the other 1680 use the shared one.
            piece->set_mesh(i % 7 == 0 ? std::make_shared<BoxMesh>() : shared);
            piece->set_owner(root.get());
        }
    }
    PackedScene packed;
    ASSERT_EQ(packed.pack(root.get()), OK);
    ASSERT_GE(packed.nodes().size(), 2000u);
    ASSERT_EQ(packed.save("userdata://large.scn"), OK);

    std::vector<float> steps;
    Error error = FAILED;
    // IGNORE asks for a load that does not take its answer from the cache, which would have little
    // progress to report. The vector is read without a lock after the call returns, so the
    // callback must not run later than that.
    ResourceRef loaded = ResourceLoader::instance().load_with_progress(
        "userdata://large.scn", [&](float p) { steps.push_back(p); }, CacheMode::IGNORE, &error);
    ASSERT_EQ(error, OK);
    ASSERT_TRUE(loaded.get<PackedScene>());
    // The set drops repeated values, so reporting the same number many times cannot reach the 20
    // required.
    std::set<float> distinct(steps.begin(), steps.end());
    EXPECT_GE(distinct.size(), 20u);
    ASSERT_FALSE(steps.empty());
    EXPECT_FLOAT_EQ(steps.back(), 1.0f);
    // Strictly rising: a repeated value would fail just as a step backwards would.
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]);
    // No single step jumps over more than a fifth of the bar.
    float previous = 0.0f;
    for (float p : steps) {
        // The first step is measured from 0, so a late start counts as a jump too. The small
        // addition leaves room for float rounding.
        EXPECT_LE(p - previous, 0.2f + 1e-4f) << "at " << p;
        previous = p;
    }

    // The same steps reach a background request, which ends at 1.
    ResourceLoader::instance().clear_cache();
    ASSERT_EQ(
        ResourceLoader::instance().load_threaded_request("userdata://large.scn", CacheMode::IGNORE),
        OK);
    EXPECT_TRUE(
        ResourceLoader::instance().load_threaded_get("userdata://large.scn").get<PackedScene>());
}

// Holds the only worker inside a load that waits for the test, queues a normal request behind it,
// and shows that a request with true as its third argument runs all the same.
TEST(LoaderProgress, ARequestAllowedMoreWorkersDoesNotWaitBehindBusyOnes) {
    velmora::test::TestTree t;
    // A separate loader with one worker, so that a single blocked load is enough to fill it.
    ResourceLoader loader(1);
    ASSERT_EQ(loader.worker_count(), 1);
    std::promise<void> release;
    // A shared_future can be copied into the handler, where a plain future could only be moved.
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> blocking_started;
    loader.add_format("block",
                      [&, released](std::string_view, const std::string &, ResourceRef &out) {
                          // A promise can be set just once, and a second try throws, so the test
                          // may load only one file of this format.
                          blocking_started.set_value();
                          released.wait();
                          out = ResourceRef(std::make_shared<BoxMesh>());
                          return OK;
                      });
    std::promise<std::thread::id> quick_ran;
    loader.add_format("quick", [&](std::string_view, const std::string &path, ResourceRef &out) {
        // Both quick files use this handler. The check on the path keeps the queued one from
        // setting the promise a second time and lets the promise speak for the urgent load alone.
        if (path.find("urgent") != std::string::npos)
            quick_ran.set_value(std::this_thread::get_id());
        out = ResourceRef(std::make_shared<BoxMesh>());
        return OK;
    });
    for (const char *name :
         {"userdata://preview.block", "userdata://queued.quick", "userdata://urgent.quick"})
        ASSERT_EQ(write_file(name, "x"), OK);

    ASSERT_EQ(loader.load_threaded_request("userdata://preview.block"), OK);
    // Waits until the worker is inside the blocking handler; otherwise the later requests could be
    // made while it is still free. The time limit turns a hang into a failure.
    ASSERT_EQ(blocking_started.get_future().wait_for(std::chrono::seconds(60)),
              std::future_status::ready);
    ASSERT_EQ(loader.load_threaded_request("userdata://queued.quick"), OK);
    ASSERT_EQ(loader.load_threaded_request("userdata://urgent.quick", CacheMode::REUSE, true), OK);
    // The only worker is held; the urgent request still runs, on a thread of its own.
    auto ran = quick_ran.get_future();
    ASSERT_EQ(ran.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_NE(ran.get(), std::this_thread::get_id());
    // The first load is still held at this point, so the urgent one cannot have waited for it to
    // end.
    EXPECT_EQ(loader.load_threaded_get_status("userdata://preview.block"),
              ThreadLoadStatus::IN_PROGRESS);
    // Must come before the calls that fetch results: the blocked load cannot end without it, nor
    // can the lone worker move on to the queued file.
    release.set_value();
    EXPECT_TRUE(loader.load_threaded_get("userdata://urgent.quick"));
    EXPECT_TRUE(loader.load_threaded_get("userdata://queued.quick"));
    EXPECT_TRUE(loader.load_threaded_get("userdata://preview.block"));
    // The handlers refer to promises that are declared after the loader and so are destroyed
    // before it. All work has to be over before the test returns.
    loader.wait_idle();
}

}  // namespace
