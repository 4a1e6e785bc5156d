// Shows the blocks, the fragile tile, the tilting platform and the unfolding bridge live in one
// lit course scene, in a real window, for a look or a screenshot under Xvfb: a ball shatters a
// destructible block, one shoves a movable block, one cracks a fragile tile, one balances on
// the tilting deck and one rolls over the bridge as its panels unfold ahead of it.
//
//   velmora_blocks_showcase [--seconds N] [--view all|blocks|tile|tilt|bridge] [--shatter
//   SECONDS_PER_SHOT]
#include <chrono>
#include <cstdlib>
#include <string>

#include "game/modules/special_module.h"
#include "showcase_stage.h"

namespace {

using engine::Vector3;
using velmora::showcase::ball;
using velmora::showcase::place;
using velmora::showcase::yawed;

struct View {
    const char *name;
    Vector3 eye, target;
};

const View VIEWS[] = {
    {"all", {5.0f, 19.0f, 29.0f}, {5.0f, 0.5f, -1.0f}},
    {"blocks", {-11.0f, 4.2f, 11.0f}, {-11.5f, 0.8f, 2.0f}},
    {"tile", {-1.0f, 5.0f, 9.5f}, {-1.0f, 0.0f, 1.5f}},
    {"tilt", {8.0f, 5.0f, 14.0f}, {8.0f, 0.2f, 0.0f}},
    {"bridge", {19.0f, 8.0f, 16.0f}, {23.0f, 1.0f, 0.0f}},
};

}  // namespace

int main(int argc, char **argv) {
    using velmora::showcase::Stage;
    const velmora::showcase::Options options = velmora::showcase::read_options(argc, argv, 10.0);
    const std::string shatter_text = velmora::showcase::option_value(argc, argv, "--shatter");
    const double shatter = shatter_text.empty() ? 1.5 : std::atof(shatter_text.c_str());
    const std::string view_name = velmora::showcase::option_value(argc, argv, "--view");
    const View *view = &VIEWS[0];
    for (const View &v : VIEWS)
        if (view_name == v.name) view = &v;

    auto stage = Stage::open("Velmora blocks", "BlocksShowcase", Stage::Entry::AtOnce);
    if (!stage) return 1;
    engine::Node3D *course = stage->course();
    stage->light(70.0f);
    // The deck: everything but the bridge, which spans a gap to its right.
    stage->deck({34, 1, 30}, {34, 1, 30}, {-2, -0.5f, 0});

    // Blocks: a destructible wall, a plain wooden block, a destructible cube that a ball
    // shatters, and a movable block the ball shoves.
    place(course, "Module/Special/destructible_block",
          yawed(0.3f, {-14.5f, 1.5f, 0}, {2, 2, 0.6f}));
    place(course, "Module/Special/simple_cube", yawed(-0.2f, {-9.0f, 0.75f, -1.0f}, {1.6f, 1, 1}));
    auto *target = dynamic_cast<velmora::SpecialModule *>(
        place(course, "Module/Special/destructible_block", yawed(0.0f, {-12.5f, 0.75f, 4.0f})));
    place(course, "Module/Special/pushable_cube", yawed(0.4f, {-8.5f, 0.75f, 4.0f}));
    ball(course, {-8.5f - 4.0f, 0.56f, 4.0f + 4.0f}, {2.5f, 0, -2.5f});

    // Fragile tiles sunk in the deck, top flush: one at rest, one cracking under a ball.
    place(course, "Module/Special/fragile_tile", yawed(0.0f, {-3.5f, 0.01f, 1.0f}));
    place(course, "Module/Special/fragile_tile", yawed(0.0f, {1.5f, 0.01f, 1.0f}),
          {{"break_delay", engine::Variant(5.0)}});
    ball(course, {1.5f, 2.0f, 1.5f});

    // The tilting platform on its joint, a ball near its +x, +z corner.
    auto *tilt = place(course, "Module/Special/tilting_maze", yawed(0.0f, {8.0f, 1.35f, 0}),
                       {{"width", engine::Variant(9.0)},
                        {"depth", engine::Variant(11.0)},
                        {"max_tilt_degrees", engine::Variant(12.0)}});
    (void)tilt;
    ball(course, {8.0f + 2.6f, 1.35f + 0.6f, 3.2f});

    // The bridge over the gap to the right of the deck, its span along +x; a ball rolls on.
    const float bridge_yaw = -1.5707964f;
    place(course, "Module/Special/unfolding_bridge", yawed(bridge_yaw, {17.0f, 2.0f, 0.0f}),
          {{"panel_count", engine::Variant(8.0)}});
    ball(course, {14.6f, 2.56f, 0.0f}, {2.2f, 0, 0});

    auto *camera = stage->camera(52.0f, 200.0f);
    camera->set_position(view->eye);
    camera->look_at(view->target);

    // Every cycle a fast ball shatters the destructible cube, which is then made whole again,
    // so that a screenshot taken at any moment most likely shows its fragments.
    const auto cycle = std::chrono::milliseconds(static_cast<long long>(shatter * 1000));
    auto next_shot = std::chrono::steady_clock::now() + cycle;
    velmora::Ball *shot = nullptr;

    return stage->run(camera, options, [&] {
        if (std::chrono::steady_clock::now() < next_shot) return;
        next_shot += cycle;
        if (shot) shot->queue_free();
        target->set_preview_mode(false);  // whole again, as at a new build of the course
        shot = ball(course, {-12.5f, 0.56f, 4.0f + 1.3f}, {0, 0, -9.0f});
    });
}
