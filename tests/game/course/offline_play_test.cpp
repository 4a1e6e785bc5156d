// A downloaded level all the way: the game started against the local community server queues a
// seeded course, the download queue fetches it and background preparation stores its course in
// the prepared-scene cache; then, with the server gone, the level starts from that scene and is
// played to its Finish. Loopback I/O, the loader's workers and the preparation's worker are
// waited on with a deadline on the real clock; the game itself runs on the manual clock.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/node_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/resource/resource_loader.h"
#include "game/community/community_download_queue.h"
#include "game/level/community_level_runtime.h"
#include "game/level/prepared_level_cache.h"
#include "game/play/map_start_stop.h"
#include "game/support/seeded_server_game_fixture.h"

namespace velmora::test {
namespace {

using engine::Json;

class OfflinePlayTest : public SeededServerGameTest {
protected:
    std::string job_state(const std::string &job_id) {
        for (const DownloadJob &job : community->list_download_jobs())
            if (job.id == job_id) return job.state;
        return "gone";
    }
};

TEST_F(OfflinePlayTest, ADownloadPreparedInTheBackgroundPlaysWithTheServerStopped) {
    CommunityResult page = run(community->browse_levels("", 1, 30, "title"));
    ASSERT_TRUE(page.ok) << page.error;
    ASSERT_FALSE(page.value("levels").empty());
    const Json listed = page.value("levels")[0];
    const std::string level_id = listed["id"];

    CommunityResult queued = community->queue_download(listed);
    ASSERT_TRUE(queued.ok) << queued.error;
    const std::string job_id = queued.value("job_id").get<std::string>();
    ASSERT_TRUE(pump_until([&] {
        const std::string state = job_state(job_id);
        return state == "ready" || state == "error";
    }));
    ASSERT_EQ(job_state(job_id), "ready");
    EXPECT_TRUE(community->is_download_ready(level_id));
    const Json level = community->library().load_cached_level(level_id);
    ASSERT_FALSE(level.empty());
    ASSERT_TRUE(PreparedLevelCache::get_cached_scene(level).ok);

    server->stop();
    server.reset();

    ASSERT_EQ(community->start_community_level(level), engine::OK);
    ASSERT_TRUE(pump_until(
        [&] { return dynamic_cast<CommunityLevelRuntime *>(tree().current_scene()) != nullptr; }));
    auto *runtime = dynamic_cast<CommunityLevelRuntime *>(tree().current_scene());
    ASSERT_NE(runtime->course_root(), nullptr);
    // The course is the stored scene, not a build of the record.
    EXPECT_EQ(runtime->course_root()->scene_file_path(),
              engine::ResourceLoader::canonical_path(PreparedLevelCache::level_paths(level).scene));
    ASSERT_NE(runtime->player(), nullptr);
    EXPECT_TRUE(community->has_active_level());
    advance(0.5);
    EXPECT_GT(community->active_elapsed_seconds(), 0.4);

    // The ball dropped onto the Finish Portal's stone ends the run, and its time is kept with
    // the downloaded level.
    MapStartStop *finish = nullptr;
    for (auto *portal : runtime->course_root()->find_children_of_type<MapStartStop>())
        if (portal->is_finish()) finish = portal;
    ASSERT_NE(finish, nullptr);
    auto *ball = dynamic_cast<engine::RigidBody3D *>(runtime->player());
    ASSERT_NE(ball, nullptr);
    ball->set_linear_velocity({});
    ball->set_global_position(finish->global_position() +
                              finish->global_transform().basis.y * 1.0f);
    ASSERT_TRUE(step_until([&] { return finish->_run_completed_at >= 0.0; }, 600));
    ASSERT_TRUE(community->library_entry(level_id).has_value());
    EXPECT_GT(community->library_entry(level_id)->best_time, 0.4);
}

}  // namespace
}  // namespace velmora::test
