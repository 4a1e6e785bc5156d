// Shows the tube pieces and the floating text live in one lit course scene, in a real window,
// for a look or a screenshot under Xvfb: a route of linked pieces (intake, straight, bends and a
// rising custom curve on its pylons) through which a ball rides slowly, and messages in the four
// fonts hanging over the deck.
//
//   velmora_tube_showcase [--seconds N] [--close]
#include <chrono>
#include <cstdio>

#include "engine/math/basis.h"
#include "game/modules/pneumatic_tube/pneumatic_tube.h"
#include "showcase_stage.h"

int main(int argc, char **argv) {
    using engine::Vector3;
    using velmora::showcase::place;
    using velmora::showcase::Stage;
    using velmora::showcase::yawed;
    const velmora::showcase::Options options = velmora::showcase::read_options(argc, argv, 10.0);
    auto stage = Stage::open("Velmora tubes", "TubeShowcase", Stage::Entry::AtOnce);
    if (!stage) return 1;
    engine::Node3D *course = stage->course();
    stage->light(70.0f);
    stage->deck({60, 1, 40}, {56, 1, 36});

    // A route along +x: the intake, a straight, a bend to the
    // left, a straight away from the camera and a bend that sends the ball out to the right.
    // The pipe rests on the deck; a ball rolling on the deck rolls over the glass lip into it.
    const float axis = 1.12f;
    const engine::Variant slow(4.0);
    auto chain = [&](const char *scene, const engine::Transform3D &at) {
        return dynamic_cast<velmora::PneumaticTube *>(place(
            course, scene, at, {{"transit_speed", slow}, {"exit_speed", engine::Variant(7.0)}}));
    };
    const float east = -1.5707964f;
    auto *intake = chain("Module/Special/pneumatic_intake", yawed(east, {-16, axis, 2}));
    // The next piece starts where the last one ends, upright, facing its flow.
    auto after = [](velmora::PneumaticTube *piece) {
        const engine::Transform3D port = piece->get_output_port();
        return engine::Transform3D(engine::Basis::looking_at(-port.basis.z, Vector3::up()),
                                   port.origin);
    };
    auto *straight = chain("Module/Special/pneumatic_straight", after(intake));
    // The bend turns right; rolled half a turn about its axis it turns left.
    engine::Transform3D turn = after(straight);
    turn.basis = turn.basis * engine::Basis::from_axis_angle({0, 0, 1}, 3.14159265f);
    auto *bend = chain("Module/Special/pneumatic_elbow_90", turn);
    auto *back = chain("Module/Special/pneumatic_straight", after(bend));
    auto *last = chain("Module/Special/pneumatic_elbow_45", after(back));
    // When the ride starts and ends, for timing a screenshot.
    const auto started = std::chrono::steady_clock::now();
    auto note = [started](const char *what) {
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - started;
        std::printf("%s after %.2f s\n", what, since.count());
        std::fflush(stdout);
    };
    intake->capture_started.connect([note](engine::Node3D *) { note("caught"); });
    last->launched.connect([note](engine::Node3D *, Vector3) { note("launched"); });

    // A free-standing custom route on its pylons, rising to the right.
    auto *custom = dynamic_cast<velmora::PneumaticTube *>(
        place(course, "Module/Special/pneumatic_straight", yawed(0.0f, {8, 0, 6})));
    custom->set_piece_type(velmora::PneumaticTube::CUSTOM);

    // Floating text in the four fonts and colours of the catalog.
    struct Line {
        const char *text, *font, *color;
        Vector3 at;
    };
    for (Line line : {Line{"Roll into the tube!", "sans", "#51e3efff", {-11, 3.4f, -1}},
                      Line{"Serif welcome", "serif", "#ffd27aff", {-3, 4.6f, -6}},
                      Line{"mono: 00:42.117", "mono", "#b28affff", {5, 3.6f, -6}},
                      Line{"DISPLAY", "display", "#ff7a5aff", {12, 2.6f, -3}}}) {
        place(course, "Module/Special/floating_text", yawed(0.0f, line.at),
              {{"text_content", engine::Variant(std::string(line.text))},
               {"font_id", engine::Variant(std::string(line.font))},
               {"text_color", engine::Variant(std::string(line.color))}});
    }

    // A ball rolling into the intake.
    velmora::showcase::ball(course, {-19.0f, 0.56f, 2.0f}, {5.0f, 0, 0});

    auto *camera = stage->camera(52.0f, 200.0f);
    if (options.close) {
        camera->set_position({-9.5f, 3.6f, 8.0f});
        camera->look_at({-10.0f, 1.0f, 1.5f});
    } else {
        camera->set_position({-2.0f, 11.0f, 21.0f});
        camera->look_at({-2.0f, 1.2f, -1.0f});
    }
    return stage->run(camera, options);
}
