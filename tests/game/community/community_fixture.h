// Shared set-up of the community service tests: a tree with a fresh user folder, the service
// registered under its name, a scene-change service that answers what a test scripts, and
// levels that pass the checks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/io/file_system.h"
#include "engine/io/io_faults.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "catalog_fixture.h"
#include "community_levels.h"
#include "game/community/community_level_service.h"
#include "game/core/scene_transition.h"
#include "game/level/velmora_level_definition.h"
#include "support/test_tree.h"

namespace velmora::test {

class FakeSceneTransition final : public SceneTransition {
public:
    struct Request {
        std::string path, title, subtitle;
    };
    engine::Error answer = engine::OK;
    bool busy = false;
    std::vector<Request> requests;

    engine::Error change_scene(const std::string &path, const std::string &title,
                               const std::string &subtitle) override {
        requests.push_back({path, title, subtitle});
        return answer;
    }
    bool is_busy() const override { return busy; }
};

class CommunityTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        install_full_catalog();
    }
    void TearDown() override { engine::IoFaults::reset(); }

    // Creates the service (and, unless told otherwise, the scene-change service before it, as
    // the game's start-up does) and lets the deferred start-up run.
    CommunityLevelService *start(bool with_transition = true) {
        if (with_transition && !transition) {
            transition = new FakeSceneTransition();
            transition->set_name(SceneTransition::SERVICE_NAME);
            root()->add_child(transition);
            tree().services().add(transition);
        }
        service = new CommunityLevelService();
        root()->add_child(service);
        tree().services().add(service);
        step();
        return service;
    }
    // A new service over the same user folder, as after a restart of the game.
    CommunityLevelService *restart() {
        service->free();
        service = nullptr;
        return start();
    }

    static std::string file(const std::string &relative) {
        return engine::globalize_path(std::string(CommunityLevelService::ROOT_DIR) + "/" +
                                      relative);
    }
    static std::string read(const std::string &relative) {
        return engine::read_file(std::string(CommunityLevelService::ROOT_DIR) + "/" + relative)
            .bytes;
    }
    static void write(const std::string &relative, const std::string &bytes) {
        const std::string path = std::string(CommunityLevelService::ROOT_DIR) + "/" + relative;
        engine::make_folder(path.substr(0, path.rfind('/')));
        ASSERT_EQ(engine::write_file(std::string(CommunityLevelService::ROOT_DIR) + "/" + relative,
                                     bytes),
                  engine::OK);
    }

    FakeSceneTransition *transition = nullptr;
    CommunityLevelService *service = nullptr;
};

}  // namespace velmora::test
