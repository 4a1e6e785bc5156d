// velmora_course_panels: shows the course table's loading panel or the results panel in a real
// window over the test course, for a look or a screenshot under Xvfb, in any interface language.
//
//   velmora_course_panels [--panel NAME] [--locale CODE] [--size WIDTHxHEIGHT]
//
// Panels: "loading" (course 12 loading, part-way), "load-failed" (its failure message),
// "results" (course 12 finished with a new best), "results-community" (a downloaded community
// level finished, its vote offered), "results-voted" (the same after an accepted vote),
// "results-test" (an editor test started part-way). Settings are kept in a fresh temporary user
// folder unless VELMORA_USER_DIR names one. The vote service here is a stand-in that accepts.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/io/translation_server.h"
#include "engine/render/render_context.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "game/core/community_votes.h"
#include "game/core/level_manager.h"
#include "game/core/loading_panel.h"
#include "game/play/results/level_complete_overlay.h"
#include "preview_window.h"

namespace {

struct Options {
    std::string panel = "results";
    std::string locale = "en";
    int width = 1280;
    int height = 720;
};

bool parse(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--panel" && has_value) {
            options.panel = argv[++i];
        } else if (argument == "--locale" && has_value) {
            options.locale = argv[++i];
        } else if (argument == "--size" && has_value) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 ||
                options.width < 64 || options.height < 64) {
                std::fprintf(stderr, "--size needs WIDTHxHEIGHT\n");
                return false;
            }
        } else {
            std::fprintf(stderr,
                         "velmora_course_panels [--panel NAME] [--locale CODE] [--size WxH]\n");
            return false;
        }
    }
    return true;
}

// Stands in for the community service's vote: the level may be voted on, and a vote is taken.
class PreviewVotes final : public engine::Node, public velmora::CommunityVotes {
public:
    explicit PreviewVotes(bool voted) : _voted(voted) {}
    engine::Json completed_level_vote_state(const std::string &) const override {
        return {{"eligible", true}, {"voted", _voted}, {"votes", _voted ? 129 : 128}};
    }
    engine::Task<velmora::CommunityResult> vote_for_level(std::string) override {
        _voted = true;
        co_return velmora::CommunityResult::success();
    }

private:
    bool _voted;
};

velmora::RunResult result_for(const std::string &panel) {
    velmora::RunResult result;
    if (panel == "results") {
        result.level = 12;
        result.elapsed = 83.456;
        result.best = 83.456;
        result.improved = true;
        result.has_next = true;
        return result;
    }
    result.community = true;
    result.elapsed = 47.318;
    result.best = 45.902;
    if (panel == "results-test") {
        result.editor_test = true;
        result.return_to_editor = true;
        result.section_test = true;
        result.title = "Sunset Switchbacks";
    } else {
        result.community_level_id = "preview-level";
        result.title = "Cloud Steps over the Old Harbour";
    }
    return result;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    auto window =
        velmora::PreviewWindow::over_test_course("Velmora course panels", "velmora-course-panels",
                                                 options.width, options.height, options.locale);
    if (!window) return 1;
    engine::SceneTree &tree = window->tree();
    engine::Node *page = tree.current_scene();
    auto *levels = tree.services().find<velmora::LevelManager>();

    if (options.panel == "loading" || options.panel == "load-failed") {
        velmora::LoadingPanel *loading = levels ? levels->loading_panel() : nullptr;
        if (!loading) {
            std::fprintf(stderr, "No loading panel\n");
            return 1;
        }
        loading->show_loading(12, velmora::LevelManager::level_title(12));
        loading->set_progress(0.56);
        if (options.panel == "load-failed")
            loading->show_error(engine::tr("Level file not found."));
    } else if (options.panel.rfind("results", 0) == 0) {
        if (options.panel == "results-community" || options.panel == "results-voted") {
            auto *votes = new PreviewVotes(options.panel == "results-voted");
            votes->set_name("PreviewVotes");
            tree.root()->add_child(votes);
            tree.services().add(velmora::CommunityVotes::SERVICE_NAME, votes);
        }
        auto scene =
            engine::ResourceLoader::instance().load_scene(velmora::LevelCompleteOverlay::PATH);
        auto *panel =
            dynamic_cast<velmora::LevelCompleteOverlay *>(scene ? scene->instantiate() : nullptr);
        if (!panel) {
            std::fprintf(stderr, "No results panel\n");
            return 1;
        }
        page->add_child(panel);
        panel->setup(result_for(options.panel));
        if (options.panel == "results-voted") panel->vote_button()->pressed.emit();
    } else {
        std::fprintf(stderr, "Unknown panel: %s\n", options.panel.c_str());
        return 2;
    }

    // A failure message fades after a while; shown again now and then, it stays to be seen.
    double next_failure = 2.0;
    window->run({.before_frame = [&] {
        if (options.panel != "load-failed" || tree.clock().seconds() < next_failure) return;
        next_failure = tree.clock().seconds() + 2.0;
        if (velmora::LoadingPanel *loading = levels ? levels->loading_panel() : nullptr)
            loading->show_error(engine::tr("Level file not found."));
    }});
    return EXIT_SUCCESS;
}
