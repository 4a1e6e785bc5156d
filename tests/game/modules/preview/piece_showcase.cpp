// Shows the course pieces live in a real window, for a look or a screenshot under Xvfb: a
// chained run of track pieces in the sky (decks, turns, slopes, a jump, rails, a beam and
// half-pipes) with a ball rolling on it, or with `--set traps` a row of trap pieces side by side,
// each moving on its own clock.
//
// `--look EX EY EZ TX TY TZ` puts the camera at E looking at T, for a closer look.
//
//   velmora_piece_showcase [--seconds N] [--set traps] [--look EX EY EZ TX TY TZ]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/play/play_scenes.h"
#include "showcase_stage.h"

namespace {

using engine::Transform3D;
using engine::Vector3;

engine::Node3D *instance(const std::string &name) {
    auto scene = engine::ResourceLoader::instance().load_scene("Module/" + name);
    if (!scene) {
        std::fprintf(stderr, "No piece %s\n", name.c_str());
        std::exit(1);
    }
    return dynamic_cast<engine::Node3D *>(scene->instantiate());
}

Transform3D marker(engine::Node3D &piece, const char *name) {
    return dynamic_cast<engine::Node3D *>(piece.get_node(name))->transform();
}

// Places the pieces one after the other, each Entry on the Exit before it; returns the last Exit.
Transform3D chain(engine::Node *course, const Transform3D &start,
                  const std::vector<std::string> &names) {
    Transform3D exit = start;
    for (const std::string &name : names) {
        engine::Node3D *piece = instance(name);
        const Transform3D at = exit * marker(*piece, "Entry").affine_inverse();
        piece->set_transform(at);
        exit = at * marker(*piece, "Exit");
        course->add_child(piece);
    }
    return exit;
}

}  // namespace

int main(int argc, char **argv) {
    using velmora::showcase::Stage;
    const velmora::showcase::Options options = velmora::showcase::read_options(argc, argv, 8.0);
    const bool traps = options.set == "traps";
    auto stage = Stage::open("Velmora course pieces", "Showcase", Stage::Entry::WithTheFirstFrame);
    if (!stage) return 1;
    engine::Node3D *course = stage->course();
    course->add_child(velmora::PlayScenes::build_world_environment());

    auto *camera = stage->camera(55.0f, 400.0f);
    if (traps) {
        const char *names[] = {"arm1",        "arm2",         "arm_sweeper", "arm_slider",
                               "arm_piston",  "arm_pendulum", "arm_dropper", "arm_flipper",
                               "arm_wobbler", "arm_orbiter",  "arm_spinner"};
        float x = -30.0f;
        for (const char *name : names) {
            engine::Node3D *piece = instance(name);
            piece->set_position({x, 0, 0});
            course->add_child(piece);
            x += 6.0f;
        }
        camera->set_position({0, 11.0f, 24.0f});
        camera->look_at({0, 0.5f, -2.0f});
    } else {
        const Transform3D end =
            chain(course, {},
                  {"module_clean_deck", "module_clean_turn_90_right", "module_clean_slope_down",
                   "module_clean_curve_s", "module_clean_jump_5", "module_clean_landing",
                   "module_clean_turn_45_left", "module_clean_rail", "module_clean_island",
                   "module_clean_beam", "module_clean_turn_90_left", "module_clean_drop_2",
                   "module_clean_halfpipe", "module_clean_halfpipe_turn_90_left",
                   "module_clean_halfpipe_drop", "module_clean_narrow"});
        (void)end;
        velmora::showcase::ball(course, {0, 0.6f, 3.0f}, {0, 0, 3.0f});
        camera->set_position({-26.0f, 22.0f, -14.0f});
        camera->look_at({-8.0f, -2.0f, 22.0f});
    }
    return stage->run(camera, options);
}
