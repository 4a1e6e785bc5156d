/*
 * Exercises ResourceLoader through blocking loads, background requests and scenes registered in
 * code, and checks the objects, error codes, load counts and cache state that come back. The two
 * formats added by the fixture turn file bytes into a Payload, whose live count shows when a
 * result is freed. Loads of the "gate" format stop inside a Gate: a test requests one, waits until
 * a worker has entered, acts while the load is held, and then releases it. Payload::alive is
 * shared by the whole process, so the tests compare it with a value taken earlier and not with
 * zero.
 */
#include "engine/resource/resource_loader.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/worker_pool.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"
#include "scene_fixture.h"
#include "support/test_tree.h"

namespace {

using namespace engine;
using velmora::test::TreeTest;

// A format whose loads wait until the test opens the gate, so "in flight" is a state the test
// holds rather than a race it hopes to win.
struct Gate {
    // Guards open and entered, which the test thread and the loading threads both touch.
    std::mutex mutex;
    // Serves two kinds of waiter, loads waiting for open and the test waiting for entered. That is
    // why notify_all is used: notify_one could wake the wrong kind and leave the other asleep.
    std::condition_variable changed;
    // Goes from false to true once and never back, so a load that arrives after release() passes
    // straight through.
    bool open = false;
    // Counts arrivals and is never lowered, so wait_entered(1) still returns at once after that
    // load has moved on.
    int entered = 0;

    // Called on the loading thread. The arrival is announced before the wait begins, otherwise
    // wait_entered() could never see a load that is being held.
    void wait_open() {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    // Has no timeout: if fewer than n loads ever reach the gate, the test hangs here instead of
    // failing.
    void wait_entered(int n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered >= n; });
    }
    // May be called more than once; TearDown repeats it after tests that have already opened the
    // gate.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

struct Payload {
    // Atomic because payloads are made on worker threads while the test thread reads the count.
    static inline std::atomic<int> alive{0};
    std::string text;
    // Only this constructor adds to the count, while the destructor always subtracts. Payloads are
    // therefore built in place with make_shared and shared by pointer, never copied.
    explicit Payload(std::string t) : text(std::move(t)) { ++alive; }
    ~Payload() { --alive; }
};

class ResourceLoaderTest : public TreeTest {
protected:
    void SetUp() override {
        velmora::test::register_test_classes();
        // The callback captures the fixture and uses its gate, so no such load may still be
        // running when the fixture is destroyed. TearDown sees to that.
        loader.add_format("gate",
                          [this](std::string_view bytes, const std::string &, ResourceRef &out) {
                              gate.wait_open();
                              out = ResourceRef(std::make_shared<Payload>(std::string(bytes)));
                              return OK;
                          });
        loader.add_format("txt", [](std::string_view bytes, const std::string &, ResourceRef &out) {
            out = ResourceRef(std::make_shared<Payload>(std::string(bytes)));
            return OK;
        });
    }
    // The gate has to open before the wait. In the other order a load still held at the gate would
    // keep wait_idle() from ever returning.
    void TearDown() override {
        gate.release();
        loader.wait_idle();
    }

    // A small packed scene with `name` as its root's name.
    static std::string save_scene(const std::string &name) {
        auto root = std::make_unique<Node3D>();
        root->set_name(name);
        // The five owned pieces are what the forty-scene test counts again after instantiating the
        // saved file.
        for (int i = 0; i < 5; ++i) root->create_child<Node3D>("Piece")->set_owner(root.get());
        PackedScene scene;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function returns a string.
        EXPECT_EQ(scene.pack(root.get()), OK);
        // The root's name is also the file name, so two calls with the same name write to the same
        // path.
        std::string path = "userdata://previews/" + name + ".scn";
        make_folder("userdata://previews");
        EXPECT_EQ(scene.save(path), OK);
        return path;
    }

    // Declared before the loader and so destroyed after it, since members go in reverse order.
    Gate gate;
    ResourceLoader loader{3};
};

TEST_F(ResourceLoaderTest, ScenesBuiltInCodeAreFoundLikeFiles) {
    loader.register_scene("Menu/loading_overlay", [] {
        auto *overlay = new Node();
        overlay->set_name("LoadingOverlay");
        return overlay;
    });
    EXPECT_TRUE(loader.exists("Menu/loading_overlay"));
    EXPECT_TRUE(loader.exists("assets://Menu/loading_overlay"));
    EXPECT_FALSE(loader.exists("Menu/other_overlay"));
    EXPECT_TRUE(loader.exists("project.cfg"));  // a packaged file
    EXPECT_TRUE(loader.is_scene_path("Menu/loading_overlay"));
    // The extension counts in upper case too. In the next check project.cfg exists but is no
    // scene, so existence alone does not decide.
    EXPECT_TRUE(loader.is_scene_path("Scene/level_1.SCN"));
    EXPECT_FALSE(loader.is_scene_path("project.cfg"));

    // Starts as FAILED so that the OK expected below can only come from the call itself.
    Error error = FAILED;
    auto scene = loader.load_scene("Menu/loading_overlay", CacheMode::REUSE, &error);
    ASSERT_TRUE(scene);
    EXPECT_EQ(error, OK);
    EXPECT_TRUE(scene->can_instantiate());
    // instantiate() gives back a raw pointer that the test must free, hence the unique_ptr.
    std::unique_ptr<Node> overlay(scene->instantiate());
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->name(), "LoadingOverlay");
    // The scene was registered without scheme or extension, yet the instance reports the full form
    // with both.
    EXPECT_EQ(overlay->scene_file_path(), "assets://Menu/loading_overlay.scn");

    // Through the background loader as well.
    ASSERT_EQ(loader.load_threaded_request("Menu/loading_overlay"), OK);
    EXPECT_EQ(loader.load_threaded_get("Menu/loading_overlay").get<PackedScene>(), scene);

    loader.unregister_scene("Menu/loading_overlay");
    // The scene object is still held by this test, so it is the registration and not a living copy
    // that makes the path exist.
    EXPECT_FALSE(loader.exists("Menu/loading_overlay"));
}

TEST_F(ResourceLoaderTest, TheCacheKeepsOneCopyWhileHeldAndCanBeBypassed) {
    ASSERT_EQ(write_file("userdata://note.txt", "hello"), OK);
    ResourceRef first = loader.load("userdata://note.txt");
    ASSERT_TRUE(first.is<Payload>());
    EXPECT_EQ(loader.load("userdata://note.txt"), first);
    EXPECT_EQ(loader.path_of(first), "userdata://note.txt");
    // Two loads have been asked for so far, but the second was answered from the cache and does
    // not count.
    EXPECT_EQ(loader.load_count(), 1u);

    // IGNORE neither takes the cached copy nor stores the new one, which is why the fresh copy has
    // no path below.
    ResourceRef fresh = loader.load("userdata://note.txt", CacheMode::IGNORE);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(loader.load("userdata://note.txt"), first);  // the cache was left alone
    EXPECT_EQ(loader.path_of(fresh), "");

    // REPLACE reads the file again and puts the result in the cache. The old object lives on only
    // through the handle in first.
    ResourceRef replaced = loader.load("userdata://note.txt", CacheMode::REPLACE);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(loader.load("userdata://note.txt"), replaced);

    // Nobody holds it any more: it is freed, not kept by the cache.
    int alive_before = Payload::alive;
    // The three handles hold three different payloads, so clearing them all lowers the count by
    // exactly three, for example from 3 to 0.
    first = fresh = replaced = ResourceRef();
    EXPECT_EQ(Payload::alive, alive_before - 3);
    EXPECT_FALSE(loader.has_cached("userdata://note.txt"));
}

TEST_F(ResourceLoaderTest, FailuresAreErrorCodes) {
    struct Case {
        const char *path;
        Error error;
    };
    // This file exists, so its error is about the unknown extension and not about a missing file.
    ASSERT_EQ(write_file("userdata://odd.unknown", "x"), OK);
    // The right header, then bytes that are no compressed body.
    ASSERT_EQ(write_file("userdata://bad.scn",
                         std::string("VSCN\x01\0\0\0\x10\0\0\0\0\0\0\0garbage", 23)),
              OK);
    const Case cases[] = {
        {"userdata://missing.scn", ERR_FILE_NOT_FOUND},
        {"userdata://../escape.scn", ERR_FILE_BAD_PATH},
        {"../escape.scn", ERR_FILE_BAD_PATH},
        {"userdata://odd.unknown", ERR_FILE_UNRECOGNIZED},
        {"userdata://bad.scn", ERR_FILE_CORRUPT},
    };
    for (const Case &c : cases) {
        Error error = OK;
        EXPECT_FALSE(loader.load(c.path, CacheMode::REUSE, &error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;

        Error request = loader.load_threaded_request(c.path);
        // A bad path is refused when it is requested, so there is no background result to look at.
        // The other cases are accepted and fail only once a worker has tried them.
        if (c.error == ERR_FILE_BAD_PATH) {
            EXPECT_EQ(request, ERR_FILE_BAD_PATH);
            continue;
        }
        ASSERT_EQ(request, OK);
        loader.wait_idle();
        float progress = 0;
        EXPECT_EQ(loader.load_threaded_get_status(c.path, &progress), ThreadLoadStatus::FAILED);
        // A failed load is finished too, so its progress is 1 and a loading bar would not stick.
        EXPECT_EQ(progress, 1.0f);
        Error got = OK;
        EXPECT_FALSE(loader.load_threaded_get(c.path, &got));
        EXPECT_EQ(got, c.error) << c.path;
        // Fetching the result used up the request, even though it had failed, so the path is
        // unknown again.
        EXPECT_EQ(loader.load_threaded_get_status(c.path), ThreadLoadStatus::INVALID_RESOURCE);
    }
}

TEST_F(ResourceLoaderTest, AFailedRequestIsTriedAgainWhenRequestedAgain) {
    // The file does not exist yet, but the request itself is accepted; the failure shows up in the
    // status.
    ASSERT_EQ(loader.load_threaded_request("userdata://later.txt"), OK);
    loader.wait_idle();
    ASSERT_EQ(loader.load_threaded_get_status("userdata://later.txt"), ThreadLoadStatus::FAILED);
    ASSERT_EQ(write_file("userdata://later.txt", "here now"), OK);
    // The failed result was never fetched. The new request must start another load and not hand
    // back the old failure.
    ASSERT_EQ(loader.load_threaded_request("userdata://later.txt"), OK);
    loader.wait_idle();
    EXPECT_EQ(loader.load_threaded_get_status("userdata://later.txt"), ThreadLoadStatus::LOADED);
    EXPECT_EQ(loader.load_threaded_get("userdata://later.txt").get<Payload>()->text, "here now");
}

TEST_F(ResourceLoaderTest, FortyScenesLoadAtOnceWithRisingProgress) {
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) paths.push_back(save_scene("Preview" + std::to_string(i)));
    for (const std::string &path : paths) ASSERT_EQ(loader.load_threaded_request(path), OK);
    // The same page again: joined, not loaded twice.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(loader.load_threaded_request(paths[i]), OK);

    // A path not seen before starts at 0, so the first poll must already report at least 0. The -1
    // set before each poll would fail that check if the call left progress unwritten.
    std::map<std::string, float> last;
    int loaded = 0;
    // Polled as a screen would each frame; each poll is bounded work, and the loop ends when the
    // workers finish (wait_idle below is the backstop that never sleeps).
    for (int round = 0; round < 100000 && loaded < 40; ++round) {
        // Counted afresh in every round, so the loop ends only when a single pass finds all 40
        // loaded.
        loaded = 0;
        for (const std::string &path : paths) {
            float progress = -1;
            ThreadLoadStatus status = loader.load_threaded_get_status(path, &progress);
            ASSERT_TRUE(status == ThreadLoadStatus::IN_PROGRESS ||
                        status == ThreadLoadStatus::LOADED);
            ASSERT_GE(progress, last[path]) << path;
            last[path] = progress;
            if (status == ThreadLoadStatus::LOADED) {
                EXPECT_EQ(progress, 1.0f);
                ++loaded;
            }
        }
        std::this_thread::yield();
    }
    loader.wait_idle();
    // 45 requests were made, 40 first ones and 5 repeats, and the repeats add no load.
    EXPECT_EQ(loader.load_count(), 40u);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Asked before the fetch, because load_threaded_get() uses up the request.
        EXPECT_TRUE(loader.is_loading_or_loaded(paths[i]));
        auto scene = loader.load_threaded_get(paths[i]).get<PackedScene>();
        ASSERT_TRUE(scene) << paths[i];
        std::unique_ptr<Node> preview(scene->instantiate());
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->name(), "Preview" + std::to_string(i));
        EXPECT_EQ(preview->child_count(), 5);
    }
}

TEST_F(ResourceLoaderTest, ARepeatedRequestAndABlockingLoadJoinTheOneInFlight) {
    ASSERT_EQ(write_file("userdata://slow.gate", "payload"), OK);
    ASSERT_EQ(loader.load_threaded_request("userdata://slow.gate"), OK);
    // From here the load is certainly running and held, so the repeated request below has
    // something to join.
    gate.wait_entered(1);
    ASSERT_EQ(loader.load_threaded_request("userdata://slow.gate"), OK);
    EXPECT_EQ(loader.load_threaded_get_status("userdata://slow.gate"),
              ThreadLoadStatus::IN_PROGRESS);
    EXPECT_TRUE(loader.is_loading_or_loaded("userdata://slow.gate"));

    ResourceRef blocking;
    // Needs a thread of its own: a blocking load on this thread would wait for a gate that only
    // this thread opens. Whether it starts before or after the release, it must end with the same
    // payload. The result is read only after join().
    std::thread other([&] { blocking = loader.load("userdata://slow.gate"); });
    gate.release();
    other.join();
    ResourceRef threaded = loader.load_threaded_get("userdata://slow.gate");
    ASSERT_TRUE(threaded.is<Payload>());
    EXPECT_EQ(threaded.get<Payload>()->text, "payload");
    EXPECT_EQ(blocking, threaded);
    EXPECT_EQ(loader.load_count(), 1u);
}

TEST_F(ResourceLoaderTest, AnAbandonedRequestsResultIsFreed) {
    ASSERT_EQ(write_file("userdata://dropped.gate", "x"), OK);
    int alive_before = Payload::alive;
    ASSERT_EQ(loader.load_threaded_request("userdata://dropped.gate"), OK);
    gate.wait_entered(1);
    // The request is dropped while its load is held at the gate, so the payload is made only
    // afterwards, when nobody wants it. The count goes up by one and must come down again.
    loader.load_threaded_release("userdata://dropped.gate");
    gate.release();
    loader.wait_idle();
    EXPECT_EQ(loader.load_threaded_get_status("userdata://dropped.gate"),
              ThreadLoadStatus::INVALID_RESOURCE);
    EXPECT_EQ(Payload::alive, alive_before);
    EXPECT_FALSE(loader.is_loading_or_loaded("userdata://dropped.gate"));
}

// Opens its gate as the tree frees it: the loads it holds are still running while the tree goes.
class OpensGateWhenFreed : public Node {
public:
    explicit OpensGateWhenFreed(Gate &gate) : _gate(gate) {}
    ~OpensGateWhenFreed() override { _gate.release(); }

private:
    // A reference, so the gate must outlive the tree that owns this node.
    Gate &_gate;
};

// The threads of this process now (Linux keeps one entry per thread).
int thread_count() {
    // The calling thread is included, so the number is useful only when compared with an earlier
    // one.
    int count = 0;
    for ([[maybe_unused]] const auto &entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST(ResourceLoaderJobs, RequestsStillRunningOrQueuedWhenTheTreeGoesFinishWithIt) {
    // Taken before the loader and the tree exist, so a worker left behind later shows up as a
    // difference.
    const int threads_before = thread_count();
    // Gate and loader are declared outside the tree's block: the node opens the gate while the
    // tree is being freed, and the results are fetched after it is gone.
    Gate gate;
    ResourceLoader loader(1);
    loader.add_format("gate", [&](std::string_view bytes, const std::string &, ResourceRef &out) {
        gate.wait_open();
        out = ResourceRef(std::make_shared<Payload>(std::string(bytes)));
        return OK;
    });
    const char *running = "userdata://running.gate";
    const char *queued = "userdata://queued.gate";
    {
        velmora::test::TestTree t;
        ASSERT_EQ(write_file(running, "first"), OK);
        ASSERT_EQ(write_file(queued, "second"), OK);
        ASSERT_EQ(loader.load_threaded_request(running), OK);
        gate.wait_entered(1);
        // One request at a time: this one waits behind the first.
        ASSERT_EQ(loader.load_threaded_request(queued), OK);
        // The tree owns this node and frees it at the end of the block. That opens the gate for
        // the running load, and the queued one then passes without stopping.
        t.root()->add_child(new OpensGateWhenFreed(gate));
    }
    // Nothing waited for the loader: the tree's going did, and took every worker with it.
    EXPECT_EQ(WorkerPool::shared().worker_count(WorkerPool::Priority::Normal), 0);
    EXPECT_EQ(thread_count(), threads_before);
    for (auto [path, text] : {std::pair{running, "first"}, std::pair{queued, "second"}}) {
        float progress = 0.0f;
        EXPECT_EQ(loader.load_threaded_get_status(path, &progress), ThreadLoadStatus::LOADED)
            << path;
        EXPECT_EQ(progress, 1.0f) << path;
        ResourceRef loaded = loader.load_threaded_get(path);
        ASSERT_TRUE(loaded.is<Payload>()) << path;
        EXPECT_EQ(loaded.get<Payload>()->text, text);
    }
}

}  // namespace

namespace {

TEST_F(ResourceLoaderTest, TheTreeChangesToScenesByPath) {
    std::string path = save_scene("Menu");
    ASSERT_EQ(tree().change_scene_to_file(path), OK);
    // The new scene is looked at only after a step, as it is after the reload below.
    step();
    ASSERT_NE(tree().current_scene(), nullptr);
    EXPECT_EQ(tree().current_scene()->name(), "Menu");
    EXPECT_EQ(tree().current_scene()->scene_file_path(), path);
    // A failed change reports its error directly and leaves the current scene in place, so the
    // reload that follows still has Menu to work on.
    EXPECT_EQ(tree().change_scene_to_file("userdata://previews/none.scn"), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(tree().reload_current_scene(), OK);
    step();
    EXPECT_EQ(tree().current_scene()->name(), "Menu");
}

TEST_F(ResourceLoaderTest, PicturesLoadAsTextures) {
    // Width and height differ so that a mix-up of the two would be noticed.
    Image picture(3, 2, 0x41e9ffff);
    ASSERT_EQ(write_file("userdata://cover.png", picture.encode_png()), OK);
    auto texture = loader.load("userdata://cover.png").get<Texture>();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->get_width(), 3);
    EXPECT_EQ(texture->get_height(), 2);
    // The PNG signature is correct but what follows is not, so the file is reported as corrupt and
    // not as an unrecognized format.
    ASSERT_EQ(write_file("userdata://broken.png", "\x89PNG\r\n\x1a\nnot really"), OK);
    Error error = OK;
    EXPECT_FALSE(loader.load("userdata://broken.png", CacheMode::REUSE, &error));
    EXPECT_EQ(error, ERR_FILE_CORRUPT);
}

}  // namespace
