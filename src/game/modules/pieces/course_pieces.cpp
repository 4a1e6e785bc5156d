#include "game/modules/pieces/course_pieces.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/node_3d.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/pieces/piece_kit.h"

namespace velmora {

namespace {

using engine::Vector3;
using Frame = PieceKit::Frame;
using Guides = PieceKit::Guides;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float TRACK_WIDTH = 4.0f;
constexpr float TURN_RADIUS = 8.0f;
constexpr float HALFPIPE_TURN_RADIUS = 10.0f;
constexpr float RAIL_WIDTH = 0.6f;
// Segments per quarter turn: enough that the outer edge of a 4 m deck shows no gaps.
constexpr int QUARTER_SEGMENTS = 12;
// The centre line of a bend is sampled at least this often.
constexpr float CENTRE_LINE_STEP = 1.0f;

engine::Node *straight(const std::string &name, float length, float width,
                       Guides guides = Guides::STANDARD) {
    engine::Node3D *root = PieceKit::root(name);
    const float half = length * 0.5f;
    if (width > TRACK_WIDTH) {
        // Wide pieces (the landing) are decks side by side, guarded only at the outer edges.
        const float lane = width * 0.5f;
        PieceKit::deck(root, "DeckLeft", Vector3(lane * 0.5f, 0, -half),
                       Vector3(lane * 0.5f, 0, half), lane, Guides::NONE);
        PieceKit::deck(root, "DeckRight", Vector3(-lane * 0.5f, 0, -half),
                       Vector3(-lane * 0.5f, 0, half), lane, Guides::NONE);
    } else {
        PieceKit::deck(root, "Deck", Vector3(0, 0, -half), Vector3(0, 0, half), width, guides);
    }
    PieceKit::markers(root, {Vector3(0, 0, -half), 0}, {Vector3(0, 0, half), 0});
    return root;
}

// 16 m long, rising (or falling) `rise` metres; level markers at both ends, so the next piece
// continues horizontally.
engine::Node *slope(const std::string &name, float rise) {
    engine::Node3D *root = PieceKit::root(name);
    PieceKit::deck(root, "Deck", Vector3(0, 0, -8), Vector3(0, rise, 8), TRACK_WIDTH);
    PieceKit::markers(root, {Vector3(0, 0, -8), 0}, {Vector3(0, rise, 8), 0});
    return root;
}

// A 2 m step down half way along 16 m: the ball rolls off the upper deck onto the lower one.
engine::Node *drop(const std::string &name, float height) {
    engine::Node3D *root = PieceKit::root(name);
    PieceKit::deck(root, "Upper", Vector3(0, 0, -8), Vector3(0, 0, 0), TRACK_WIDTH);
    PieceKit::deck(root, "Lower", Vector3(0, -height, -0.5f), Vector3(0, -height, 8), TRACK_WIDTH);
    PieceKit::markers(root, {Vector3(0, 0, -8), 0}, {Vector3(0, -height, 8), 0});
    return root;
}

// A run-up, a kicker and an empty gap of `gap` metres; the Exit is the landing point on the far
// side of the gap, where the next piece begins.
engine::Node *jump(const std::string &name, float gap) {
    constexpr float RUN_UP = 6.0f;
    constexpr float KICKER_LENGTH = 2.0f;
    constexpr float KICKER_RISE = 0.5f;
    engine::Node3D *root = PieceKit::root(name);
    PieceKit::deck(root, "RunUp", Vector3(0, 0, -RUN_UP - KICKER_LENGTH),
                   Vector3(0, 0, -KICKER_LENGTH + 0.05f), TRACK_WIDTH);
    PieceKit::deck(root, "Kicker", Vector3(0, 0, -KICKER_LENGTH), Vector3(0, KICKER_RISE, 0),
                   TRACK_WIDTH, Guides::NONE);
    PieceKit::markers(root, {Vector3(0, 0, -RUN_UP - KICKER_LENGTH), 0}, {Vector3(0, 0, gap), 0});
    return root;
}

std::vector<Vector3> points_of(const std::vector<Frame> &path) {
    std::vector<Vector3> points;
    for (const Frame &frame : path) points.push_back(frame.origin);
    return points;
}

int segments_for(float radius, float angle) {
    const int by_angle = int(std::ceil(QUARTER_SEGMENTS * angle / (PI * 0.5f)));
    const int by_length = int(std::ceil(radius * angle / CENTRE_LINE_STEP));
    return std::max(by_angle, by_length);
}

// A bend of `angle` radians and `radius`, to the left (`side` +1) or right (-1), from the Entry
// at the origin; the Exit marker is turned with the track.
engine::Node *bend(const std::string &name, float radius, float angle, float side, float width,
                   Guides guides) {
    engine::Node3D *root = PieceKit::root(name);
    const auto path = PieceKit::arc({}, radius, angle, side, segments_for(radius, angle));
    PieceKit::lay_along(root, path, width, guides);
    PieceKit::markers(root, path.front(), path.back());
    PieceKit::centre_line(root, points_of(path));
    return root;
}

// An S: an eighth turn to the left and one back to the right, leaving parallel to the Entry.
engine::Node *curve_s(const std::string &name) {
    engine::Node3D *root = PieceKit::root(name);
    const float angle = PI * 0.25f;
    const int segments = segments_for(TURN_RADIUS, angle);
    auto path = PieceKit::arc({}, TURN_RADIUS, angle, 1.0f, segments);
    const auto back = PieceKit::arc(path.back(), TURN_RADIUS, angle, -1.0f, segments);
    path.insert(path.end(), back.begin() + 1, back.end());
    PieceKit::lay_along(root, path, TRACK_WIDTH, Guides::STANDARD);
    PieceKit::markers(root, path.front(), path.back());
    PieceKit::centre_line(root, points_of(path));
    return root;
}

engine::Node *island(const std::string &name, float radius) {
    engine::Node3D *root = PieceKit::root(name);
    PieceKit::island(root, "Island", Vector3(0, 0, 0), radius);
    PieceKit::markers(root, {Vector3(0, 0, -radius), 0}, {Vector3(0, 0, radius), 0});
    return root;
}

engine::Node *halfpipe(const std::string &name, float fall) {
    engine::Node3D *root = PieceKit::root(name);
    PieceKit::halfpipe(root, "Bowl", Vector3(0, 0, -8), Vector3(0, -fall, 8));
    PieceKit::markers(root, {Vector3(0, 0, -8), 0}, {Vector3(0, -fall, 8), 0});
    return root;
}

engine::Node *halfpipe_turn(const std::string &name, float side) {
    engine::Node3D *root = PieceKit::root(name);
    const float angle = PI * 0.5f;
    const auto path = PieceKit::arc({}, HALFPIPE_TURN_RADIUS, angle, side,
                                    segments_for(HALFPIPE_TURN_RADIUS, angle));
    PieceKit::halfpipe_along(root, path);
    PieceKit::markers(root, path.front(), path.back());
    PieceKit::centre_line(root, points_of(path));
    return root;
}

}  // namespace

std::vector<CoursePieceDescription> course_pieces() {
    const float quarter = PI * 0.5f;
    const float eighth = PI * 0.25f;
    std::vector<CoursePieceDescription> pieces = {
        // Platforms
        {"module_clean_deck", [] { return straight("module_clean_deck", 16.0f, TRACK_WIDTH); }},
        {"module_clean_deck_short",
         [] { return straight("module_clean_deck_short", 8.0f, TRACK_WIDTH); }},
        {"module_clean_landing", [] { return straight("module_clean_landing", 8.0f, 8.0f); }},
        {"module_clean_narrow", [] { return straight("module_clean_narrow", 16.0f, 2.0f); }},
        {"module_clean_island", [] { return island("module_clean_island", 4.0f); }},
        // Turns
        {"module_clean_turn_90_left",
         [=] {
             return bend("module_clean_turn_90_left", TURN_RADIUS, quarter, 1.0f, TRACK_WIDTH,
                         Guides::STANDARD);
         }},
        {"module_clean_turn_90_right",
         [=] {
             return bend("module_clean_turn_90_right", TURN_RADIUS, quarter, -1.0f, TRACK_WIDTH,
                         Guides::STANDARD);
         }},
        {"module_clean_turn_45_left",
         [=] {
             return bend("module_clean_turn_45_left", TURN_RADIUS, eighth, 1.0f, TRACK_WIDTH,
                         Guides::STANDARD);
         }},
        {"module_clean_turn_45_right",
         [=] {
             return bend("module_clean_turn_45_right", TURN_RADIUS, eighth, -1.0f, TRACK_WIDTH,
                         Guides::STANDARD);
         }},
        {"module_clean_curve_s", [] { return curve_s("module_clean_curve_s"); }},
        // Ramps and drops
        {"module_clean_slope_up", [] { return slope("module_clean_slope_up", 4.0f); }},
        {"module_clean_slope_down", [] { return slope("module_clean_slope_down", -4.0f); }},
        {"module_clean_drop_2", [] { return drop("module_clean_drop_2", 2.0f); }},
        {"module_clean_jump_3", [] { return jump("module_clean_jump_3", 3.0f); }},
        {"module_clean_jump_5", [] { return jump("module_clean_jump_5", 5.0f); }},
        {"module_clean_jump_7", [] { return jump("module_clean_jump_7", 7.0f); }},
        // Rails and balance
        {"module_clean_rail",
         [] { return straight("module_clean_rail", 16.0f, RAIL_WIDTH, Guides::LOW); }},
        {"module_clean_rail_curve_left",
         [=] {
             return bend("module_clean_rail_curve_left", TURN_RADIUS, quarter, 1.0f, RAIL_WIDTH,
                         Guides::LOW);
         }},
        {"module_clean_rail_curve_right",
         [=] {
             return bend("module_clean_rail_curve_right", TURN_RADIUS, quarter, -1.0f, RAIL_WIDTH,
                         Guides::LOW);
         }},
        {"module_clean_beam",
         [] { return straight("module_clean_beam", 16.0f, 1.0f, Guides::NONE); }},
        // Half-pipes
        {"module_clean_halfpipe", [] { return halfpipe("module_clean_halfpipe", 0.0f); }},
        {"module_clean_halfpipe_turn_90_left",
         [] { return halfpipe_turn("module_clean_halfpipe_turn_90_left", 1.0f); }},
        {"module_clean_halfpipe_turn_90_right",
         [] { return halfpipe_turn("module_clean_halfpipe_turn_90_right", -1.0f); }},
        {"module_clean_halfpipe_drop", [] { return halfpipe("module_clean_halfpipe_drop", 4.0f); }},
    };
    for (CoursePieceDescription &trap : trap_pieces()) pieces.push_back(std::move(trap));
    // A course prepared for play is packed with its pieces' links to their scenes cleared, so
    // each piece's root owns everything below it and the copy keeps the whole piece.
    for (CoursePieceDescription &piece : pieces)
        piece.build_scene = [make = std::move(piece.build_scene)] {
            engine::Node *root = make();
            SceneParts::own_subtree(*root);
            return root;
        };
    return pieces;
}

}  // namespace velmora
