// Shows the built special modules side by side in one lit course scene, live, in a real window,
// for a look or a screenshot under Xvfb: a ball is fired from the cannon, one bounces on the
// trampoline, one rides the fan's column, one rolls over the accelerator and one rests on the
// full-stop zone. With `--set linked` it shows the linked modules instead: a pressure switch
// held down by a ball with its door open beside a closed pair, a teleporter pair with a ball on
// its way in, and the three size gates with a shrunk and a grown ball. With `--set all` it shows
// the other special modules together: the linked set, the blocks, the fragile tile, the tilting
// platform, the unfolding bridge, the tube pieces and floating text.
//
// `--look EX EY EZ TX TY TZ` puts the camera at E looking at T, for a closer look.
//
//   velmora_module_showcase [--seconds N] [--set linked|all] [--look EX EY EZ TX TY TZ]
#include <cmath>
#include <string>

#include "engine/math/basis.h"
#include "engine/resource/class_db.h"
#include "game/modules/kit/box_geometry.h"
#include "game/modules/kit/workshop_visuals.h"
#include "showcase_stage.h"

namespace {

using engine::Vector3;
using velmora::showcase::ball;
using velmora::showcase::place;
using velmora::showcase::yawed;

void place_linked_modules(engine::Node *course, engine::Camera3D *camera) {
    auto text = [](const char *value) { return engine::Variant(std::string(value)); };
    auto set_text = [&](engine::Node3D *module, const char *key, const char *value) {
        engine::ClassDB::instance().set(*module, key, text(value));
    };
    // A switch held down with its door up, and a pair of another name at rest.
    place(course, "Module/Special/pressure_switch", yawed(0.0f, {-14.0f, 0, 4.0f}));
    place(course, "Module/Special/switch_door", yawed(0.25f, {-14.0f, 0, -3.5f}));
    set_text(place(course, "Module/Special/pressure_switch", yawed(0.0f, {-8.5f, 0, 5.0f})),
             "link_id", "door-b");
    set_text(place(course, "Module/Special/switch_door", yawed(0.1f, {-8.0f, 0, -3.0f})), "link_id",
             "door-b");
    ball(course, {-14.0f, 0.6f, 4.0f});
    // A teleporter pair, a ball rolling into the first.
    place(course, "Module/Special/teleporter", yawed(0.2f, {-1.5f, 0, -1.5f}));
    place(course, "Module/Special/teleporter", yawed(-0.45f, {5.0f, 0, -4.0f}));
    ball(course, {-0.6f, 0.56f, 5.0f}, {-0.2f, 0, -4.0f});
    // The three size gates, a shrunk ball in the miniature one and a grown one in the giant.
    place(course, "Module/Special/size_gate_miniature", yawed(0.0f, {-7.0f, 0, -11.0f}));
    place(course, "Module/Special/size_gate_normal", yawed(0.0f, {1.5f, 0, -11.0f}));
    place(course, "Module/Special/size_gate_giant", yawed(0.0f, {10.0f, 0, -11.0f}),
          {{"target_size", 2.0}});
    ball(course, {-7.0f, 0.56f, -11.0f});
    ball(course, {10.0f, 0.56f, -11.0f});
    camera->set_perspective(58.0f, 0.1f, 200.0f);
    camera->set_position({-1.0f, 9.5f, 17.0f});
    camera->look_at({-1.0f, 2.2f, -4.5f});
}

// The linked set in front, and behind it a row of the blocks, the tile, the tilting platform
// and the bridge, and a row of the tube pieces under a floating message.
void place_all_modules(engine::Node *course, engine::Camera3D *camera) {
    place_linked_modules(course, camera);
    place(course, "Module/Special/destructible_block", yawed(0.3f, {-15.0f, 0.75f, -19.0f}));
    place(course, "Module/Special/pushable_cube", yawed(-0.2f, {-12.0f, 0.75f, -19.0f}));
    place(course, "Module/Special/simple_cube", yawed(0.1f, {-9.0f, 0.75f, -19.0f}));
    place(course, "Module/Special/fragile_tile", yawed(0.0f, {-5.0f, 0.01f, -19.0f}));
    place(course, "Module/Special/tilting_maze", yawed(0.0f, {2.0f, 1.35f, -20.0f}),
          {{"width", 6.0}, {"depth", 6.0}});
    place(course, "Module/Special/unfolding_bridge", yawed(-1.5707964f, {10.0f, 0.0f, -19.0f}),
          {{"panel_count", 6.0}});
    const char *tubes[] = {"pneumatic_intake", "pneumatic_straight", "pneumatic_elbow_90",
                           "pneumatic_elbow_45"};
    float x = -14.0f;
    for (const char *tube : tubes) {
        place(course, (std::string("Module/Special/") + tube).c_str(),
              yawed(-1.5707964f, {x, 1.12f, -27.0f}));
        x += 8.0f;
    }
    place(course, "Module/Special/floating_text", yawed(0.0f, {0.0f, 4.5f, -27.0f}),
          {{"text_content", engine::Variant(std::string("Every module, one course"))}});
    camera->set_position({-1.0f, 18.0f, 19.0f});
    camera->look_at({-1.0f, 0.0f, -11.0f});
}

}  // namespace

int main(int argc, char **argv) {
    using velmora::showcase::Stage;
    const velmora::showcase::Options options = velmora::showcase::read_options(argc, argv, 8.0);
    const bool linked = options.set == "linked";
    const bool all = options.set == "all";
    auto stage = Stage::open("Velmora modules", "Showcase", Stage::Entry::WithTheFirstFrame);
    if (!stage) return 1;
    engine::Node3D *course = stage->course();
    stage->light(60.0f);
    // A wooden deck to stand the modules on.
    if (all)
        stage->deck({48, 1, 50}, {44, 1, 46}, {0, -0.5f, -10.0f});
    else
        stage->deck({48, 1, 30}, {44, 1, 26});

    auto *camera = stage->camera(52.0f, 200.0f);
    if (all) {
        place_all_modules(course, camera);
    } else if (linked) {
        place_linked_modules(course, camera);
    } else {
        // Seen from its side, firing to the right over the row.
        const float cannon_yaw = -1.5707964f;
        place(course, "Module/Special/cannon", yawed(cannon_yaw, {-13.0f, 0, 1.0f}),
              {{"elevation_degrees", 35.0}, {"launch_speed", 14.0}});
        place(course, "Module/Special/trampoline", yawed(0.2f, {-6.0f, 0, -1.5f}));
        place(course, "Module/Special/fan", yawed(0.0f, {1.0f, 0.45f, -3.5f}));
        place(course, "Module/Special/accelerator", yawed(-0.35f, {7.0f, 0, 0.5f}));
        place(course, "Module/Special/brake_zone", yawed(0.15f, {13.5f, 0, -1.0f}));
        // The workshop kit beside them: an arch and a trimmed block.
        auto *arch = velmora::WorkshopVisuals::mesh(
            course, "Arch", velmora::WorkshopVisuals::arch_mesh(1.5f, 0.34f, 0.5f, 0.045f),
            {1.0f, 0, -9.0f}, velmora::WorkshopVisuals::wood());
        (void)arch;
        auto *block = course->create_child<engine::Node3D>("Block");
        block->set_position({-2.0f, 0.75f, 5.0f});
        block->set_rotation({0, 0.5f, 0});
        velmora::WorkshopVisuals::box(block, "Wood", {}, {1.5f, 1.5f, 1.5f},
                                      velmora::WorkshopVisuals::wood());
        velmora::BoxGeometry::update_straps(
            *block->create_child<engine::Node3D>("Straps"), {1.5f, 1.5f, 1.5f},
            velmora::WorkshopVisuals::material(velmora::WorkshopVisuals::BRASS, 0.8f), true);

        // Balls at work.
        const engine::Basis cannon_turn = engine::Basis::from_axis_angle(Vector3::up(), cannon_yaw);
        ball(course, Vector3(-13.0f, 0.56f, 1.0f) + cannon_turn.xform({0, 0, 4.5f}),
             cannon_turn.xform({0, 0, -5.0f}));
        ball(course, {-6.0f, 4.5f, -1.5f});
        ball(course, {1.0f, 1.2f, -3.5f});
        ball(course, {7.0f + 2.8f * std::sin(-0.35f), 0.56f, 0.5f + 3.6f * std::cos(-0.35f)});
        ball(course, {13.5f, 3.0f, -1.0f});

        camera->set_position({0, 8.5f, 17.5f});
        camera->look_at({0, 1.2f, -1.0f});
    }
    return stage->run(camera, options);
}
