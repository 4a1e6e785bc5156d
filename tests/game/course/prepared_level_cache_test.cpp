/*
 * Exercises the prepared-scene cache on disk: how its signature is formed, how a level is built,
 * stored and served again, and when a stored entry is refused, removed or recovered. The tests
 * share the cache folder as their state: get_scene or a worker's store fills it, a test then
 * alters files there, and get_cached_scene or cache_valid judges what is left. Two tests need a
 * second process, one to compute the signature afresh and one to end in the middle of a store.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/node_3d.h"
#include "engine/io/file_system.h"
#include "engine/resource/packed_scene.h"
#include "game/community/download_cache_worker.h"
#include "game/core/game_registration.h"
#include "game/level/catalog_package.h"
#include "game/level/community_level_builder.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/prepared_level_cache.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

using Cache = PreparedLevelCache;
using Level = VelmoraLevelDefinition;
using Worker = DownloadCacheWorker;
using engine::Json;
using engine::Transform3D;

class CacheTest : public TreeTest {
protected:
    void SetUp() override {
        register_game_resources();
        LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    }
    // Only level_id depends on the argument. The object ids matter to the tests as well, since the
    // one called "arm" turns up in the built scene as the node "Placed_arm".
    static Json level(const std::string &id = "draft-1") {
        Json record = Level::create_empty("Cached");
        record["level_id"] = id;
        record["objects"] = Json::array(
            {Level::create_object("system:start", Transform3D::from_origin({0, 0.13f, -7.3f}),
                                  "start"),
             Level::create_object("module:module_clean_deck", Transform3D(), "deck"),
             Level::create_object("module:arm1", Transform3D::from_origin({0, 0, 16}), "arm"),
             Level::create_object("system:finish", Transform3D::from_origin({0, 0.13f, 22}),
                                  "finish")});
        return record;
    }
    // XOR with a nonzero value always changes the byte and leaves the file's length alone. A fatal
    // assertion in here returns from this helper only, so the calling test goes on.
    static void flip_byte(const std::string &path, std::size_t at) {
        std::string bytes = engine::read_file(path).bytes;
        ASSERT_GT(bytes.size(), at);
        bytes[at] = char(bytes[at] ^ 0x5a);
        ASSERT_EQ(engine::write_file(path, bytes), engine::OK);
    }
    // Packs the course without touching the cache folder. The nodes must be built before owners
    // can be assigned to them, and both steps come before pack. The check on pack is an EXPECT
    // because a fatal assertion cannot be used in a function that returns a value.
    static engine::PackedScene packed(const Json &record) {
        engine::Node3D root;
        root.set_name("CourseContent");
        CommunityLevelBuilder::build(&root, record, false, true, std::nullopt, false);
        Cache::_assign_owners(&root, &root);
        engine::PackedScene scene;
        EXPECT_EQ(scene.pack(&root), engine::OK);
        return scene;
    }
};

TEST_F(CacheTest, TheSignatureChangesWithTheVersionAndWithOneToken) {
    const auto tokens = Cache::signature_tokens("1.0.0");
    const std::string signature = Cache::signature_of(tokens);
    EXPECT_EQ(signature.size(), 24u);
    EXPECT_EQ(signature.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Cache::signature_of(Cache::signature_tokens("1.0.0")), signature);
    EXPECT_NE(Cache::signature_of(Cache::signature_tokens("1.0.1")), signature);
    EXPECT_EQ(tokens[0].text, "3");
    // A behaviour whose digest changes (here: its path token stands for other bytes).
    auto changed = tokens;
    // Replacing a single token, here the last one, must be enough to change the whole signature.
    changed.back() = {"Dev/other_checkpoint", true};
    EXPECT_NE(Cache::signature_of(changed), signature);
    // One packaged file's bytes: the digest of a real file follows its contents.
    const std::string file = "userdata://asset.bin";
    // Both contents are three bytes long, so a hash that looked only at the size would not tell
    // them apart.
    ASSERT_EQ(engine::write_file(file, "one"), engine::OK);
    const std::string first = Cache::_trusted_file_hash(file);
    ASSERT_EQ(engine::write_file(file, "two"), engine::OK);
    EXPECT_NE(Cache::_trusted_file_hash(file), first);
    // A file that cannot be found yields its own path in place of a digest.
    EXPECT_EQ(Cache::_trusted_file_hash("Nowhere/missing_file"), "Nowhere/missing_file");
}

// What a program started afresh prints (its first line), or "" when it could not be run.
std::string first_line_of_program(const char *program) {
    int out[2];
    if (pipe(out) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child's standard output is already a duplicate of the write end, so both original
    // descriptors can be closed there.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    char *argv[] = {const_cast<char *>(program), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end, or read would never see the end of the stream
    // after the child exits.
    close(out[1]);
    std::string text;
    char buffer[256];
    // Reads until end of stream, retrying when a signal interrupts the call. Nothing is read if
    // the spawn failed. Draining the pipe before waitpid keeps a child with much output from
    // blocking on a full pipe while the parent waits for it.
    for (ssize_t got; spawned == 0 && (got = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, std::size_t(got));
    }
    close(out[0]);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    // A program that cannot be executed may show up either as a spawn error or as a child with a
    // nonzero exit status; both give "", as does death by a signal.
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    // Without a newline find returns npos and the whole text is kept; "abc\nlog" gives "abc".
    return text.substr(0, text.find('\n'));
}

TEST_F(CacheTest, TheSignatureIsTheSameInAnotherProcess) {
    const std::string here = Cache::signature_of(Cache::signature_tokens());
    // Checking the length first keeps an empty signature from matching the "" that a failed
    // program run returns.
    ASSERT_EQ(here.size(), 24u);
    EXPECT_EQ(first_line_of_program(CATALOG_SIGNATURE_PROGRAM), here);
}

TEST_F(CacheTest, GetSceneBuildsAndStoresThenTheCacheServesIt) {
    const Json record = level();
    PreparedSceneResult built = Cache::get_scene(record);
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_FALSE(built.cached);
    EXPECT_TRUE(built.stored);
    PreparedSceneResult cached = Cache::get_cached_scene(record);
    ASSERT_TRUE(cached.ok);
    EXPECT_TRUE(cached.cached);
    // instantiate hands over a plain pointer, so the unique_ptr takes charge of freeing the
    // course.
    std::unique_ptr<engine::Node> course(cached.scene->instantiate());
    ASSERT_NE(course, nullptr);
    EXPECT_EQ(course->name(), "CourseContent");
    EXPECT_TRUE(course->get_meta("special_module_scope").as_bool());
    EXPECT_NE(course->get_node("CommunityEnvironment"), nullptr);
    EXPECT_NE(course->get_node("Placed_arm/arm1"), nullptr);
    // The stored course holds no player node.
    EXPECT_EQ(course->find_child("CommunityPlayer", true, false), nullptr);
    // Another id, date and cover marker: the same content, the same prepared scene.
    Json twin = record;
    twin["level_id"] = "draft-2";
    twin["thumbnail_hash"] = "ab";
    EXPECT_TRUE(Cache::get_cached_scene(twin).ok);
    Json invalid = record;
    invalid["objects"] = Json::array();
    EXPECT_EQ(Cache::get_scene(invalid).error, "The level cannot be prepared.");
}

TEST_F(CacheTest, AFlippedByteOrAnEmptyDigestIsRefusedAndTheLevelIsBuiltAgain) {
    const Json record = level();
    ASSERT_TRUE(Cache::get_scene(record).stored);
    const PreparedPaths paths = Cache::level_paths(record);
    // The manifest is left as it was, so the scene no longer agrees with it, and both the cache
    // and the worker's own check must notice.
    flip_byte(paths.scene, 40);
    PreparedSceneResult refused = Cache::get_cached_scene(record);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "The level could not be prepared. Please try again.");
    EXPECT_FALSE(Worker::cache_valid(paths));
    // get_scene does not stop at the refused entry: it builds the level and stores it over the
    // damaged one.
    PreparedSceneResult rebuilt = Cache::get_scene(record);
    EXPECT_FALSE(rebuilt.cached);
    EXPECT_TRUE(Cache::get_cached_scene(record).ok);

    // This time the scene file is intact and only the manifest lacks a digest, which must count as
    // a mismatch and not as nothing to compare.
    ASSERT_TRUE(Cache::write_manifest(paths.manifest, ""));
    EXPECT_FALSE(Cache::get_cached_scene(record).ok);
    EXPECT_FALSE(Worker::cache_valid(paths));
}

TEST_F(CacheTest, RemoveForLevelDeletesEverySignatureButLeavesOthers) {
    const Json record = level();
    Cache::remove_for_level(record);  // never prepared: nothing happens
    ASSERT_TRUE(Cache::get_scene(record).stored);
    const std::string id = VelmoraLevelPackage::content_id(record);
    const std::string dir = Cache::CACHE_DIR;
    // Removal goes by the content id in front and the ending .scn or .cfg. So "-x.queue.tmp.scn"
    // is deleted, while "-x.cfg.queue.tmp" stays because it ends in .tmp.
    for (const char *name :
         {"-oldsignature.scn", "-oldsignature.cfg", "-x.queue.tmp.scn", "-x.cfg.queue.tmp"})
        ASSERT_EQ(engine::write_file(dir + "/" + id + name, "x"), engine::OK);
    ASSERT_EQ(engine::write_file(dir + "/import-other-x.scn", "x"), engine::OK);
    Cache::remove_for_level(record);
    EXPECT_EQ(engine::list_files(dir),
              (std::vector<std::string>{id + "-x.cfg.queue.tmp", "import-other-x.scn"}));
}

// The store is cut short by the process ending after each of its steps; the next check then
// completes it or refuses it, and never vouches for a wrong scene.
TEST_F(CacheTest, AStoreInterruptedAtEachStepRecovers) {
    using Step = Worker::StoreStep;
    struct Case {
        Step last;
        bool valid;
    };
    // The turning point is the written manifest. Before it nothing on disk vouches for the scene,
    // so the entry is refused; from then on the check can finish the remaining steps itself.
    const Case cases[] = {{Step::FOLDER, false},          {Step::SCENE_WRITTEN, false},
                          {Step::MANIFEST_WRITTEN, true}, {Step::SCENE_RENAMED, true},
                          {Step::MANIFEST_RENAMED, true}, {Step::CLEANED, true}};
    const Json record = level();
    const engine::PackedScene scene = packed(record);
    const PreparedPaths paths = Worker::level_paths(record, "feedfacefeedfacefeedface");
    for (const Case &c : cases) {
        // Each case starts from an empty cache, so files left by the previous case cannot make an
        // entry look valid.
        engine::remove_folder_recursive(Cache::CACHE_DIR);
        const pid_t child = fork();
        if (child == 0) {
            Worker worker;
            // _exit ends the child on the spot, without destructors or exit handlers, so the files
            // stay just as the step left them.
            worker.on_store_step = [&](Step done) {
                if (done == c.last) _exit(0);
            };
            worker.store(scene, paths);
            // Reached only if the chosen step was never announced; the nonzero status then fails
            // the parent's assertion.
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << int(c.last);
        // This call also does the recovery, so it has to come before the file checks below. After
        // MANIFEST_WRITTEN, for example, the scene has not been renamed yet, but afterwards it
        // lies at its final path, matches its manifest and no pending manifest remains.
        EXPECT_EQ(Worker::cache_valid(paths), c.valid) << int(c.last);
        if (c.valid) {
            EXPECT_EQ(Cache::manifest_digest(paths.manifest), Cache::file_digest(paths.scene));
            EXPECT_FALSE(engine::file_exists(Worker::pending_manifest_path(paths)));
        }
    }
}

}  // namespace
}  // namespace velmora::test
