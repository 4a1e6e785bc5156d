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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/translation_server.h"
#include "engine/platform/sdl_event_pump.h"
#include "engine/render/canvas_command.h"
#include "engine/render/canvas_frame.h"
#include "engine/render/canvas_renderer.h"
#include "engine/render/render_context.h"
#include "engine/render/render_target.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/window_root.h"
#include "game/core/community_votes.h"
#include "game/core/game_settings.h"
#include "game/core/game_startup.h"
#include "game/core/level_manager.h"
#include "game/core/loading_panel.h"
#include "game/play/play_scenes.h"
#include "game/play/results/level_complete_overlay.h"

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
    if (!std::getenv("VELMORA_USER_DIR")) {
        char folder[] = "/tmp/velmora-course-panels-XXXXXX";
        if (!mkdtemp(folder)) {
            std::fprintf(stderr, "No temporary user folder\n");
            return 1;
        }
        setenv("VELMORA_USER_DIR", folder, 1);
    }

    engine::RenderContextOptions window_options;
    window_options.title = "Velmora course panels";
    window_options.width = options.width;
    window_options.height = options.height;
    window_options.resizable = false;
    std::string error;
    auto context = engine::RenderContext::create(window_options, &error);
    if (!context) {
        std::fprintf(stderr, "No window: %s\n", error.c_str());
        return 1;
    }

    engine::InputMap input_map;
    input_map.add_default_interface_actions();
    engine::SystemClock clock;
    auto window_root = std::make_unique<engine::WindowRoot>();
    engine::WindowRoot &root = *window_root;
    root.gui()->set_input_map(&input_map);
    engine::SceneTree tree(clock, std::move(window_root));
    engine::use_resource_loader_for_scenes(tree);
    engine::Input input(tree, &input_map);
    engine::AudioServer audio;
    audio.attach(tree);
    engine::SdlEventPump events(tree, input);
    velmora::PlayScenes::register_all();
    velmora::GameStartupOptions startup;
    startup.input_map = &input_map;
    startup.audio = &audio;
    velmora::GameStartup::start(tree, startup);
    if (auto *settings = tree.services().find<velmora::GameSettings>())
        settings->set_language(options.locale, false);
    engine::TranslationServer::process().set_locale(options.locale);

    if (tree.change_scene_to_file(velmora::PlayScenes::TEST_COURSE_SCENE) != engine::OK) {
        std::fprintf(stderr, "The test course did not load\n");
        return 1;
    }
    tree.iterate(0.0);  // the swap happens at the end of the frame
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

    engine::RenderTarget screen;
    const auto frame_length =
        std::chrono::microseconds(1000000 / engine::SceneTree::PHYSICS_TICKS_PER_SECOND);
    auto next_frame = std::chrono::steady_clock::now();
    double next_failure = 2.0;
    while (!tree.quit_requested()) {
        // A failure message fades after a while; shown again now and then, it stays to be seen.
        if (options.panel == "load-failed" && clock.seconds() >= next_failure) {
            next_failure = clock.seconds() + 2.0;
            if (velmora::LoadingPanel *loading = levels ? levels->loading_panel() : nullptr)
                loading->show_error(engine::tr("Level file not found."));
        }
        const int width = context->drawable_width(), height = context->drawable_height();
        if (width > 0 && height > 0 && (root.get_width() != width || root.get_height() != height))
            root.set_size(width, height);
        tree.run_frame();
        if (width > 0 && height > 0 && screen.configure(width, height, 0, false)) {
            context->make_current();
            std::vector<engine::CanvasCommand> picture(1);
            picture[0].kind = engine::CanvasCommand::Kind::Texture;
            picture[0].texture = root.get_texture();
            picture[0].rect = engine::Rect2(0, 0, float(width), float(height));
            std::vector<engine::CanvasRenderer::Item> items(1);
            items[0].commands = &picture;
            for (const auto &item :
                 engine::CanvasFrame::render_items(engine::CanvasFrame::collect(&root)))
                items.push_back(item);
            context->canvas().render(items, screen, engine::Color(0, 0, 0, 1));
            context->present(screen);
            context->swap_buffers();
        }
        next_frame += frame_length;
        const auto now = std::chrono::steady_clock::now();
        if (next_frame < now) next_frame = now;
        std::this_thread::sleep_until(next_frame);
    }
    return EXIT_SUCCESS;
}
