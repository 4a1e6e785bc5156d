// velmora_autopilot: plays course scenes as a player would, steering the ball only through the
// input model (the movement and camera actions a player's keys and sticks give), and reports
// how each run went. A test tool: it shows that a course can be finished with the game's own
// physics, and how fast.
//
//   velmora_autopilot [PATH...]        plays each course scene (default: the test course)
//   velmora_autopilot --all            plays the 37 fixed courses, each from its baked scene
//   velmora_autopilot --course N       plays fixed course N (may be given more than once)
//   --attempts K                       up to K tries per course (default 1)
//   --window                           plays in a 1280 x 720 window at real time, with sound
//   --ball-friction F                  sets the ball's friction first (a check of the physics)
//   --timeout SECONDS                  gives up on a try after that much game time (default 300)
//   --as-course N                      plays each scene as course N of the table: its lives,
//                                      run clock and HUD texts (the test course as course 1)
//   --language CODE                    the interface language (e.g. "ar", right to left)
//   --trace, --freeze-at S, --freeze-after-finish S, --pause-at S, --lose-lives-at S
//                                      for watching: the ball's state, a still picture, the
//                                      pause panel, every life lost and the failure panel
//
// The game's own HUD runs over every try, in an interface view of the window's size: a try that
// spends the last life ends on the HUD's failure panel, and the next try is the panel's restart,
// chosen as a player would with the accept action on the focused button.
//
// A course's route is its scene's "route_points" (with its "route_gaps": jumps flown, transits
// carried), else, for a level file, the chain of its pieces.
//
// Prints one JSON line per course, {"path", "finished", "time", "shown_time", "lives_lost",
// "attempts", "frames"} ("shown_time" as the results panel shows it), then
// "N finished, M failed"; exits 0 only when every course finished.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "course_pilot.h"
#include "engine/audio/audio_server.h"
#include "engine/core/clock.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/platform/allocator_setup.h"
#include "engine/platform/sdl_event_pump.h"
#include "engine/render/render_context.h"
#include "engine/render/sub_viewport.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/window_presenter.h"
#include "engine/ui/window_root.h"
#include "game/community/community_level_service.h"
#include "game/core/game_registration.h"
#include "game/core/game_settings.h"
#include "game/core/game_startup.h"
#include "game/core/level_manager.h"
#include "game/level/community_level_runtime.h"
#include "game/level/editor_course_tools.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "game/modules/motion/hit_arm.h"
#include "game/modules/motion/propeller_arm.h"
#include "game/play/ball.h"
#include "game/play/ball_camera.h"
#include "game/play/gameplay_hud.h"
#include "game/play/map_start_stop.h"
#include "game/play/play_scenes.h"
#include "game/play/results/level_complete_overlay.h"
#include "trap_watch.h"

namespace {

using engine::Vector3;
using velmora::Ball;

struct Options {
    std::vector<std::string> paths;
    bool all = false;
    std::vector<int> courses;
    int attempts = 1;
    bool window = false;
    bool set_friction = false;
    float friction = 0.0f;
    double timeout = 300.0;
    bool trace = false;
    double freeze_after_finish = -1.0;  // window only: seconds after the finish starts
    double freeze_at = -1.0;            // window only: seconds of game time into a try
    double pause_at = -1.0;             // window only: the pause key, that far into a try
    double lose_lives_at = -1.0;        // from then on a life is lost every LOSS_INTERVAL
    int as_course = 0;
    std::string language;
};

constexpr double LOSS_INTERVAL = 0.7;
constexpr double RESTART_WAIT = 10.0;  // seconds for the failure panel and its restart
constexpr double PATIENCE = 3.0;       // seconds waited at a trap before running it anyway
constexpr double DASH = 2.0;

void usage(FILE *out) {
    std::fprintf(out,
                 "usage: velmora_autopilot [PATH...] [--all] [--course N] [--attempts K]\n"
                 "                         [--window]\n"
                 "                         [--ball-friction F] [--timeout SECONDS]\n"
                 "  PATH               a course scene by resource path (default: %s), or a\n"
                 "                     .velmora level file, built as the community runtime does\n"
                 "  --all              the 37 fixed courses, each from its baked scene\n"
                 "  --course N         fixed course N (may be given more than once)\n"
                 "  --attempts K       up to K tries per course (default 1)\n"
                 "  --window           play in a 1280 x 720 window at real time, with sound\n"
                 "  --ball-friction F  set the ball's friction before each try\n"
                 "  --timeout SECONDS  give up on a try after that much game time (default 300)\n"
                 "  --trace            print the ball's state twice a second to standard error\n"
                 "  --freeze-after-finish SECONDS\n"
                 "                     with --window: pause the game that long after the finish\n"
                 "                     starts and keep showing it until the window is closed\n"
                 "  --freeze-at SECONDS\n"
                 "                     with --window: the same that many seconds into a try\n"
                 "  --pause-at SECONDS with --window: press the pause key that far into a try and\n"
                 "                     keep showing the pause panel until the window is closed\n"
                 "  --lose-lives-at SECONDS\n"
                 "                     from then on lose a life every %.1f s; with --window the\n"
                 "                     last try's failure panel stays until the window is closed\n"
                 "  --as-course N      play each scene as course N of the course table\n"
                 "  --language CODE    the interface language\n"
                 "Prints one JSON line per course and a summary line; exits 0 only when every\n"
                 "course finished.\n",
                 velmora::PlayScenes::TEST_COURSE_SCENE, LOSS_INTERVAL);
}

// The course number `text` gives after `option`, from 1 to the last course of the table; 0, with
// the complaint printed, when there is none or it is not one.
int course_number(const std::string &option, const char *text) {
    char *end = nullptr;
    const long n = text ? std::strtol(text, &end, 10) : 0;
    if (!text || *end != '\0' || n < 1 || n > velmora::LevelManager::TOTAL_LEVELS) {
        std::fprintf(stderr, "%s needs a course number from 1 to %d\n", option.c_str(),
                     velmora::LevelManager::TOTAL_LEVELS);
        return 0;
    }
    return int(n);
}

// 0 to go on, else the exit code (-1: success, e.g. --help).
int parse(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char *what) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs %s\n", a.c_str(), what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return -1;
        } else if (a == "--all") {
            options.all = true;
        } else if (a == "--freeze-after-finish") {
            const char *v = value("seconds");
            char *end = nullptr;
            const double t = v ? std::strtod(v, &end) : -1.0;
            if (!v || *end != '\0' || !(t >= 0.0) || t > 60.0) {
                std::fprintf(stderr, "--freeze-after-finish needs seconds from 0 to 60\n");
                return 2;
            }
            options.freeze_after_finish = t;
        } else if (a == "--freeze-at") {
            const char *v = value("seconds");
            char *end = nullptr;
            const double t = v ? std::strtod(v, &end) : -1.0;
            if (!v || *end != '\0' || !(t >= 0.0) || t > 3600.0) {
                std::fprintf(stderr, "--freeze-at needs seconds from 0 to 3600\n");
                return 2;
            }
            options.freeze_at = t;
        } else if (a == "--pause-at" || a == "--lose-lives-at") {
            const char *v = value("seconds");
            char *end = nullptr;
            const double t = v ? std::strtod(v, &end) : -1.0;
            if (!v || *end != '\0' || !(t >= 0.0) || t > 3600.0) {
                std::fprintf(stderr, "%s needs seconds from 0 to 3600\n", a.c_str());
                return 2;
            }
            (a == "--pause-at" ? options.pause_at : options.lose_lives_at) = t;
        } else if (a == "--as-course" || a == "--course") {
            const int n = course_number(a, value("a course number"));
            if (n == 0) return 2;
            if (a == "--as-course")
                options.as_course = n;
            else
                options.courses.push_back(n);
        } else if (a == "--language") {
            const char *v = value("a language code");
            if (!v) return 2;
            options.language = v;
        } else if (a == "--trace") {
            options.trace = true;
        } else if (a == "--window") {
            options.window = true;
        } else if (a == "--attempts") {
            const char *v = value("a count");
            char *end = nullptr;
            const long n = v ? std::strtol(v, &end, 10) : 0;
            if (!v || *end != '\0' || n < 1 || n > 1000) {
                std::fprintf(stderr, "--attempts needs a count from 1 to 1000\n");
                return 2;
            }
            options.attempts = int(n);
        } else if (a == "--ball-friction") {
            const char *v = value("a number");
            char *end = nullptr;
            const double f = v ? std::strtod(v, &end) : -1.0;
            if (!v || *end != '\0' || f < 0.0 || f > 10.0) {
                std::fprintf(stderr, "--ball-friction needs a number from 0 to 10\n");
                return 2;
            }
            options.set_friction = true;
            options.friction = float(f);
        } else if (a == "--timeout") {
            const char *v = value("seconds");
            char *end = nullptr;
            const double t = v ? std::strtod(v, &end) : -1.0;
            if (!v || *end != '\0' || !(t > 0.0) || t > 3600.0) {
                std::fprintf(stderr, "--timeout needs seconds from 0 to 3600\n");
                return 2;
            }
            options.timeout = t;
        } else if (a.starts_with("--")) {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        } else {
            options.paths.push_back(a);
        }
    }
    for (int level : options.courses)
        options.paths.push_back(velmora::LevelManager::scene_path(level));
    if (options.all)
        for (int level = 1; level <= velmora::LevelManager::TOTAL_LEVELS; ++level)
            options.paths.push_back(velmora::LevelManager::scene_path(level));
    if (options.paths.empty()) options.paths.push_back(velmora::PlayScenes::TEST_COURSE_SCENE);
    return 0;
}

// The route of a level record: along the connector chain of its pieces where it has one (each
// piece from its Entry to its Exit on a curve that leaves and arrives along their directions),
// else from the Start through each checkpoint to the Finish.
std::vector<Vector3> level_route(const engine::Json &level) {
    using velmora::LevelAssetCatalog;
    using Level = velmora::VelmoraLevelDefinition;
    constexpr int SAMPLES = 8;
    std::vector<Vector3> start, checkpoints, finish, chain;
    for (const engine::Json &record : level.value("objects", engine::Json::array())) {
        if (!record.is_object()) continue;
        const std::string asset = engine::json_text(record, "asset_id");
        const engine::Transform3D place = Level::object_transform(record);
        if (asset == LevelAssetCatalog::START_ID)
            start = {place.origin};
        else if (asset == LevelAssetCatalog::FINISH_ID)
            finish = {place.origin};
        else if (asset == LevelAssetCatalog::CHECKPOINT_ID)
            checkpoints.push_back(place.origin);
        const velmora::ConnectorFrames frames = velmora::EditorCourseTools::connectors(asset);
        if (!frames.entry || !frames.exit || !frames.kind.empty()) continue;
        const engine::Transform3D in = place * *frames.entry, out = place * *frames.exit;
        const float length = (out.origin - in.origin).length();
        const Vector3 t0 = in.basis.z.normalized() * length, t1 = out.basis.z.normalized() * length;
        for (int i = 0; i <= SAMPLES; ++i) {
            const float t = float(i) / SAMPLES, t2 = t * t, t3 = t2 * t;
            chain.push_back(in.origin * (2 * t3 - 3 * t2 + 1) + t0 * (t3 - 2 * t2 + t) +
                            out.origin * (-2 * t3 + 3 * t2) + t1 * (t3 - t2));
        }
    }
    std::vector<Vector3> route = start;
    if (chain.empty()) route.insert(route.end(), checkpoints.begin(), checkpoints.end());
    route.insert(route.end(), chain.begin(), chain.end());
    route.insert(route.end(), finish.begin(), finish.end());
    return route;
}

// The moving traps the pilot passes with care. A propeller's blades sweep nearly the whole deck:
// it is passed slowly, on the side where the blades move along with the ball, so a touch pushes
// it on rather than back or over the edge. A hit arm reaches only to the middle of the deck: it
// is passed on the far half.
std::vector<velmora::autopilot::CoursePilot::Hazard> trap_hazards(
    engine::Node *page, const velmora::autopilot::CoursePilot &pilot) {
    constexpr float PROPELLER_REACH = 3.0f, PROPELLER_SPEED = 4.0f, PROPELLER_LEAN = 0.6f;
    constexpr float ARM_REACH = 4.5f, ARM_LEAN = 1.0f;
    std::vector<velmora::autopilot::CoursePilot::Hazard> hazards;
    for (auto *arm : page->find_children_of_type<velmora::PropellerArm>()) {
        engine::Node3D *blades = arm->moving_body();
        if (!blades) continue;
        const Vector3 along = pilot.direction_near(blades->global_position());
        // Blades turning about +y (counter-clockwise seen from above) move along the travel on
        // its right; turning the other way, on its left.
        const Vector3 spin_axis = arm->global_transform().basis.y;
        const float sense = arm->blade_turns_per_second * spin_axis.y >= 0.0 ? 1.0f : -1.0f;
        const Vector3 right = along.cross(Vector3(0, 1, 0));
        hazards.push_back({blades->global_position(), right * (PROPELLER_LEAN * sense),
                           PROPELLER_REACH, PROPELLER_SPEED});
    }
    for (auto *arm : page->find_children_of_type<velmora::HitArm>()) {
        engine::Node3D *body = arm->moving_body();
        if (!body) continue;
        Vector3 away = arm->global_transform().basis.xform(arm->hit_direction);
        away.y = 0.0f;
        if (away.length() < 1e-3f) continue;
        // The body rests off the deck on the side opposite its punch; the deck's middle lies
        // its reach along the punch.
        const Vector3 middle =
            body->global_position() + away.normalized() * float(arm->hit_distance);
        hazards.push_back({middle, away.normalized() * ARM_LEAN, ARM_REACH});
    }
    return hazards;
}

struct RunReport {
    bool finished = false;
    double time = -1.0;
    std::string shown_time;  // the results panel's time, as the player reads it
    int lives_lost = 0;
    int attempts = 0;
    std::uint64_t frames = 0;
};

class Autopilot {
public:
    Autopilot(const Options &options, engine::Clock &clock, std::unique_ptr<engine::Node> root)
        : _options(options), _tree(clock, std::move(root)), _input(_tree, &_map) {
        _map.add_default_interface_actions();
        if (auto *window_root = dynamic_cast<engine::WindowRoot *>(_tree.root()))
            window_root->gui()->set_input_map(&_map);
        engine::use_resource_loader_for_scenes(_tree);
        if (options.as_course > 0) _play_as_course();
        velmora::register_game_resources();
        velmora::GameStartupOptions startup;
        startup.input_map = &_map;
        if (options.window) {
            if (!_audio.open_device()) engine::log_warning("No audio device; sound is silent");
            startup.audio = &_audio;
        }
        _audio.attach(_tree);
        _pump = std::make_unique<engine::SdlEventPump>(_tree, _input);
        velmora::GameStartup::start(_tree, startup);
        if (!options.language.empty())
            if (auto *settings = _tree.services().find<velmora::GameSettings>())
                settings->set_language(options.language, false);
    }

    engine::SceneTree &tree() { return _tree; }
    void set_window(engine::WindowPresenter *window, engine::SubViewport *root) {
        _window = window;
        _root_viewport = root;
    }

    // Up to the option's number of tries at one course. A try that spends the last life is
    // followed by the restart of the HUD's failure panel; any other unfinished try by a fresh
    // load of the course.
    RunReport play(const std::string &path) {
        if (path.ends_with(velmora::VelmoraLevelDefinition::FILE_EXTENSION))
            return _play_level_file(path);
        RunReport report;
        _scene_path = path;
        const std::string load =
            _options.as_course > 0 ? velmora::LevelManager::scene_path(_options.as_course) : path;
        if (_tree.change_scene_to_file(load) != engine::OK) return report;
        _frame();  // the swap happens at the end of the frame
        for (int attempt = 0; attempt < _options.attempts && !_tree.quit_requested(); ++attempt) {
            const bool last = attempt + 1 == _options.attempts;
            const Try outcome = _try(report, last);
            if (outcome == Try::Finished || outcome == Try::Stopped || last) break;
            if (outcome == Try::Failed) {
                if (!_restart_from_failure_panel()) break;
            } else {
                if (_tree.change_scene_to_file(load) != engine::OK) break;
                _frame();
            }
        }
        return report;
    }

private:
    enum class Try { Finished, Failed, TimedOut, Stopped };

    // A level file played as a test of the level from its Start, on the community runtime page,
    // which builds it as it builds every community course.
    RunReport _play_level_file(const std::string &path) {
        RunReport report;
        const engine::Json level = velmora::VelmoraLevelDefinition::load_file(path);
        auto *service = _tree.services().find<velmora::CommunityLevelService>();
        if (level.empty() || !service) {
            std::fprintf(stderr, "%s: not a level file\n", path.c_str());
            return report;
        }
        _level_route = level_route(level);
        engine::WeakRef<engine::Node> previous = _tree.current_scene();
        if (service->test_editor_level(level, {{"return_to", "library"}}) != engine::OK) {
            std::fprintf(stderr, "%s: the level cannot be tested\n", path.c_str());
            return report;
        }
        for (int attempt = 0; attempt < _options.attempts && !_tree.quit_requested(); ++attempt) {
            if (!_wait_for_runtime(previous)) break;
            previous.reset();
            const bool last = attempt + 1 == _options.attempts;
            const Try outcome = _try(report, last);
            if (outcome == Try::Finished || outcome == Try::Stopped || last) break;
            if (outcome == Try::Failed) {
                if (!_restart_from_failure_panel()) break;
            } else {
                previous = _tree.current_scene();
                if (_tree.change_scene_to_file(velmora::CommunityLevelService::RUNTIME_SCENE) !=
                    engine::OK)
                    break;
            }
        }
        _level_route.clear();
        return report;
    }

    // Until a runtime page other than `previous` (the page being left) is shown.
    bool _wait_for_runtime(const engine::WeakRef<engine::Node> &previous) {
        const double began = _tree.clock().seconds();
        while ((previous && _tree.current_scene() == previous.get()) ||
               !dynamic_cast<velmora::CommunityLevelRuntime *>(_tree.current_scene())) {
            if (_tree.quit_requested() || _tree.clock().seconds() - began > RESTART_WAIT)
                return false;
            _frame();
        }
        _frame();
        return true;
    }

    // Makes the course path of `--as-course` load the scene being played, named as that course
    // (so its number, lives, run clock and texts are the course's), also on a restart.
    void _play_as_course() {
        const std::string course(velmora::LevelManager::LEVEL_SCENE_PATHS[_options.as_course]);
        const std::string short_path = velmora::LevelManager::scene_path(_options.as_course);
        _tree.set_scene_loader([this, course, short_path](const std::string &path,
                                                          std::unique_ptr<engine::Node> &scene) {
            const bool as_course = path == course || path == short_path;
            engine::Error error = engine::OK;
            auto packed = engine::ResourceLoader::instance().load_scene(
                as_course ? _scene_path : path, engine::CacheMode::REUSE, &error);
            if (!packed) return error == engine::OK ? engine::FAILED : error;
            scene.reset(packed->instantiate());
            if (!scene) return engine::FAILED;
            if (as_course) scene->set_scene_file_path(course);
            return engine::OK;
        });
    }

    Try _try(RunReport &report, bool last) {
        engine::Node *page = _tree.current_scene();
        auto *ball = page ? page->find_child_of_type<Ball>() : nullptr;
        if (!ball) return Try::Stopped;
        if (_options.set_friction) ball->set_friction(_options.friction);
        using velmora::autopilot::CoursePilot;
        std::vector<Vector3> route = CoursePilot::route_of(page);
        std::vector<velmora::autopilot::RouteGap> gaps = CoursePilot::gaps_of(page);
        if (route.empty()) route = _level_route;
        CoursePilot pilot(route, gaps);
        pilot.set_hazards(trap_hazards(page, pilot));
        velmora::autopilot::TrapWatch traps(page);
        double waited = 0.0, dash_until = -1.0;
        float trap_limit = velmora::autopilot::TrapWatch::TOP_SPEED;
        ++report.attempts;
        std::vector<velmora::MapStartStop *> portals =
            page->find_children_of_type<velmora::MapStartStop>();

        const std::uint64_t first_frame = _tree.process_frames();
        const double started = _tree.clock().seconds();
        velmora::MapStartStop *finish = nullptr;
        for (auto *portal : portals)
            if (portal->is_finish()) finish = portal;
        double finish_seen = -1.0;
        double last_loss = -1.0;
        bool pause_pressed = false;
        Try outcome = Try::TimedOut;
        while (!_tree.quit_requested()) {
            const double into = _tree.clock().seconds() - started;
            if (_window && finish && finish->_finish_started && finish_seen < 0.0)
                finish_seen = _tree.clock().seconds();
            const bool freeze_finish =
                _options.freeze_after_finish >= 0.0 && finish_seen >= 0.0 &&
                _tree.clock().seconds() - finish_seen >= _options.freeze_after_finish;
            const bool freeze_time = _options.freeze_at >= 0.0 && into >= _options.freeze_at;
            if (_window && (freeze_finish || freeze_time)) {
                // A still picture of the finish for a person (or a screenshot) to look at.
                _tree.set_pause(true);
                _hold();
                outcome = Try::Stopped;
                break;
            }
            if (_window && _options.pause_at >= 0.0 && into >= _options.pause_at &&
                !pause_pressed) {
                // The player's pause key; the HUD's pause panel then stays up to be looked at.
                pause_pressed = true;
                _apply({});
                _action(velmora::GameSettings::ACTION_MENU);
                _hold();
                outcome = Try::Stopped;
                break;
            }
            if (into > _options.timeout) break;
            if (ball->_awaiting_retry) {
                outcome = Try::Failed;
                break;
            }
            if (finish && finish->_run_completed_at >= 0.0) {
                outcome = Try::Finished;
                break;
            }
            if (_options.lose_lives_at >= 0.0 && into >= _options.lose_lives_at &&
                !ball->_finishing && _tree.clock().seconds() - last_loss >= LOSS_INTERVAL) {
                last_loss = _tree.clock().seconds();
                ball->die();
            }
            if (_options.trace && (_tree.process_frames() - first_frame) % 30 == 0) {
                const Vector3 p = ball->global_position(), v = ball->linear_velocity();
                std::fprintf(stderr,
                             "t %6.2f  pos %7.2f %6.2f %7.2f  speed %5.2f  segment %d  ground %d  "
                             "lives lost %d  trap limit %.1f\n",
                             into, p.x, p.y, p.z, v.length(), pilot.segment(),
                             ball->is_on_ground() ? 1 : 0, ball->lives_lost(), trap_limit);
            }
            if (!ball->_finishing && !traps.empty()) {
                const Vector3 at = ball->global_position(), v = ball->linear_velocity();
                const float speed = Vector3(v.x, 0, v.z).length();
                float limit = traps.safe_speed(at, speed, Ball::RADIUS, [&](float distance) {
                    return pilot.point_ahead(at, distance);
                });
                // A trap whose free phase never seems long enough is run at full pace rather
                // than waited for until the try times out.
                waited =
                    limit < 1.0f && speed < 1.0f ? waited + engine::SceneTree::PHYSICS_STEP : 0.0;
                if (waited > PATIENCE) {
                    dash_until = into + DASH;
                    waited = 0.0;
                }
                if (into < dash_until) limit = velmora::autopilot::TrapWatch::TOP_SPEED;
                pilot.set_speed_limit(limit);
                trap_limit = limit;
            }
            if (!ball->_finishing) {
                velmora::BallCamera *camera = ball->camera();
                const Vector3 forward = camera ? camera->flat_forward() : Vector3(0, 0, -1);
                const Vector3 right = camera ? camera->flat_right() : Vector3(1, 0, 0);
                _apply(
                    pilot.steer(ball->global_position(), ball->linear_velocity(), forward, right));
            } else {
                _apply({});
            }
            _frame();
        }
        _apply({});
        report.frames += _tree.process_frames() - first_frame;
        report.lives_lost += ball->lives_lost();
        if (outcome == Try::Failed && last && _window && _options.lose_lives_at >= 0.0) {
            _hold();  // the failure panel, for a person (or a screenshot) to look at
            return Try::Stopped;
        }
        if (outcome == Try::Finished) {
            report.finished = true;
            double begun = -1.0;
            for (auto *portal : portals)
                if (!portal->is_finish() && portal->_run_started_at >= 0.0)
                    begun = portal->_run_started_at;
            // The course table's own clock where it kept one, else the portals' moments.
            if (finish->_result.elapsed > 0.0)
                report.time = finish->_result.elapsed;
            else if (begun >= 0.0)
                report.time = finish->_run_completed_at - begun;
            report.shown_time = _results_time();
        }
        return outcome;
    }

    // The time the results panel shows once it has opened after the finish, or "" when none
    // opens within a few seconds.
    std::string _results_time() {
        for (int frame = 0; frame < 6 * engine::SceneTree::PHYSICS_TICKS_PER_SECOND; ++frame) {
            if (auto *panel = _find<velmora::LevelCompleteOverlay>(_tree.root())) {
                const engine::Label *value = panel->label("TimeValue");
                if (value && !value->text().empty()) return value->text();
            }
            _frame();
        }
        return "";
    }

    template <class T>
    static T *_find(engine::Node *node) {
        if (auto *found = dynamic_cast<T *>(node)) return found;
        for (int i = 0; i < node->child_count(); ++i)
            if (T *found = _find<T>(node->child(i))) return found;
        return nullptr;
    }

    // The failure panel opens over the lost run; its focused button (restart) is chosen with
    // the accept action, and the HUD has the course table reload the course.
    bool _restart_from_failure_panel() {
        engine::Node *page = _tree.current_scene();
        auto *ball = page ? page->find_child_of_type<Ball>() : nullptr;
        velmora::GameplayHud *hud = ball ? ball->hud() : nullptr;
        if (!hud) return false;
        const double began = _tree.clock().seconds();
        using State = velmora::GameplayHudModel::State;
        while (hud->model().state() != State::Failed) {
            if (_tree.quit_requested() || _tree.clock().seconds() - began > RESTART_WAIT)
                return false;
            _frame();
        }
        _action(engine::InputMap::UI_ACCEPT);
        while (_tree.current_scene() == page) {
            if (_tree.quit_requested() || _tree.clock().seconds() - began > RESTART_WAIT)
                return false;
            _frame();
        }
        _frame();
        return _tree.current_scene() != nullptr;
    }

    // Keeps drawing until the window is closed.
    void _hold() {
        while (!_tree.quit_requested()) _frame();
    }

    // A press and release of `action`, as a key gives them.
    void _action(std::string_view action) {
        engine::InputEventAction event;
        event.action = std::string(action);
        event.pressed = true;
        _tree.dispatch_input(event);
        _frame();
        event.pressed = false;
        _tree.dispatch_input(event);
        _frame();
    }

    void _press(const std::string &negative, const std::string &positive, float value) {
        auto set = [&](const std::string &action, float strength) {
            if (strength > 0.001f)
                _input.action_press(action, std::min(strength, 1.0f));
            else if (_input.is_action_pressed(action) || _input.get_action_raw_strength(action) > 0)
                _input.action_release(action);
        };
        set(positive, value > 0.0f ? value : 0.0f);
        set(negative, value < 0.0f ? -value : 0.0f);
    }

    void _apply(const velmora::autopilot::PilotCommand &command) {
        using S = velmora::GameSettings;
        _press(std::string(S::ACTION_MOVE_LEFT), std::string(S::ACTION_MOVE_RIGHT), command.move.x);
        _press(std::string(S::ACTION_MOVE_BACK), std::string(S::ACTION_MOVE_FORWARD),
               command.move.y);
        _press(std::string(S::ACTION_CAMERA_RIGHT), std::string(S::ACTION_CAMERA_LEFT),
               float(command.camera));
    }

    void _frame() {
        if (_window) {
            _tree.run_frame();
            _window->fit(*_root_viewport);
            _window->present(*_root_viewport);
            _pacer.wait();
        } else {
            static_cast<engine::ManualClock &>(_tree.clock())
                .advance(engine::SceneTree::PHYSICS_STEP);
            _tree.iterate(engine::SceneTree::PHYSICS_STEP);
        }
    }

    const Options &_options;
    engine::InputMap _map;
    engine::SceneTree _tree;
    engine::Input _input;
    engine::AudioServer _audio;
    std::unique_ptr<engine::SdlEventPump> _pump;
    std::string _scene_path;            // the scene being played
    std::vector<Vector3> _level_route;  // the route of the level file being played
    engine::WindowPresenter *_window = nullptr;
    engine::SubViewport *_root_viewport = nullptr;
    engine::FramePacer _pacer;
};

}  // namespace

int main(int argc, char **argv) {
    engine::set_up_allocator_for_frames();
    Options options;
    if (int code = parse(argc, argv, options); code != 0) return code < 0 ? 0 : code;

    // A user folder of its own: the runs never touch the player's settings or progress.
    std::string user_dir =
        (std::filesystem::temp_directory_path() / "velmora_autopilot_XXXXXX").string();
    if (!mkdtemp(user_dir.data())) {
        std::fprintf(stderr, "cannot make a temporary user folder\n");
        return 1;
    }
    setenv("VELMORA_USER_DIR", user_dir.c_str(), 1);

    std::unique_ptr<engine::WindowPresenter> window;
    if (options.window) {
        engine::RenderContextOptions window_options;
        window_options.title = "Velmora autopilot";
        window_options.width = 1280;
        window_options.height = 720;
        window_options.resizable = false;
        std::string error;
        window = engine::WindowPresenter::open(window_options, error);
        if (!window) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            return 1;
        }
    }
    int finished = 0, failed = 0;
    {
        engine::SystemClock system_clock;
        engine::ManualClock manual_clock;
        // A window's root in both modes: the HUD is laid out, focused and keyed as in the game.
        auto window_root = std::make_unique<engine::WindowRoot>();
        window_root->set_size(1280, 720);
        engine::SubViewport *viewport = nullptr;
        if (options.window) {
            window_root->set_update_mode(engine::SubViewport::UpdateMode::Always);
            viewport = window_root.get();
        }
        std::unique_ptr<engine::Node> root = std::move(window_root);
        engine::Clock &clock = options.window ? static_cast<engine::Clock &>(system_clock)
                                              : static_cast<engine::Clock &>(manual_clock);
        Autopilot pilot(options, clock, std::move(root));
        pilot.set_window(window.get(), viewport);
        for (const std::string &path : options.paths) {
            const RunReport report = pilot.play(path);
            engine::Json line = {{"path", path},
                                 {"finished", report.finished},
                                 {"time", report.time},
                                 {"shown_time", report.shown_time},
                                 {"lives_lost", report.lives_lost},
                                 {"attempts", report.attempts},
                                 {"frames", report.frames}};
            std::printf("%s\n", engine::canonical_json(line).c_str());
            std::fflush(stdout);
            (report.finished ? finished : failed) += 1;
            if (pilot.tree().quit_requested()) break;
        }
    }
    std::printf("%d finished, %d failed\n", finished, failed);
    std::filesystem::remove_all(user_dir);
    return failed == 0 && finished > 0 ? 0 : 1;
}
