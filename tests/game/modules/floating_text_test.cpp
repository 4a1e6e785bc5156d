/*
 * Checks a text module: how it limits and styles what was typed, when it has a pick box for the
 * editor, and that it never stands in a ball's way. Settings go in either through place, before
 * the module is in use, or through setters on the live module, and the results are read from its
 * label. The pick box is brought up to date during a step, so the tests step the world after a
 * change before measuring it.
 */
#include "game/modules/floating_text/floating_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/math/color.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/label_3d.h"
#include "engine/resource/class_db.h"
#include "game/core/language_fonts.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/floating_text";

FloatingText *place(test::ModuleWorld &world, bool preview,
                    std::map<std::string, engine::Variant> settings = {}) {
    return dynamic_cast<FloatingText *>(world.add_module(SCENE, preview, settings));
}

// A zero size stands for no box as well as for a shape that is not a box, so a test that must tell
// them apart checks pick_box() itself.
Vector3 pick_size(const FloatingText &text) {
    engine::Area3D *box = text.pick_box();
    if (!box) return {};
    auto *holder = dynamic_cast<engine::CollisionShape3D *>(box->get_node("Shape"));
    auto shape = std::dynamic_pointer_cast<const engine::BoxShape3D>(holder->shape());
    return shape ? shape->size() : Vector3();
}

TEST(FloatingText, KeepsTheFirst500CharactersLineBreaksIncluded) {
    test::ModuleWorld world;
    // The first part is 11 characters with its line break, so 11 + 490 = 501, exactly one too
    // many.
    const std::string typed = "first line\n" + std::string(490, 'x');
    ASSERT_EQ(typed.size(), 501u);
    FloatingText *text = place(world, false, {{"text_content", engine::Variant(typed)}});
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text_content(), typed.substr(0, 500));
    EXPECT_EQ(text->label()->get_text(), typed.substr(0, 500));

    // Counted in characters, not bytes: 501 two-byte letters keep 500.
    std::string accents;
    // Each letter takes two bytes in UTF-8, so 500 kept letters make 1000 bytes. A limit counted
    // in bytes would leave 500.
    for (int i = 0; i < 501; ++i) accents += "é";
    text->set_text_content(accents);
    EXPECT_EQ(text->text_content().size(), 1000u);
}

TEST(FloatingText, AnUnknownFontBecomesSansAndAnUnreadableColourShowsTheDefault) {
    test::ModuleWorld world;
    FloatingText *text = place(world, false,
                               {{"font_id", engine::Variant(std::string("gothic"))},
                                {"text_color", engine::Variant(std::string("#zz00aa"))}});
    engine::Variant font;
    ASSERT_TRUE(engine::ClassDB::instance().get(*text, "font_id", font));
    EXPECT_EQ(font.as_string(), "sans");
    // The colour is kept as typed and only the label falls back, unlike the font, whose stored id
    // itself is replaced.
    EXPECT_EQ(text->text_color(), "#zz00aa");
    EXPECT_EQ(text->label()->get_modulate(), *engine::Color::from_html("51e3efff"));
    EXPECT_EQ(text->label()->get_font(), LanguageFonts::font("Module/Special/Fonts/notosans.ttf"));

    text->set_text_color("#ff8000c0");
    EXPECT_EQ(text->label()->get_modulate(), *engine::Color::from_html("ff8000c0"));
    text->set_font_id("mono");
    EXPECT_EQ(text->label()->get_font(),
              LanguageFonts::font("Module/Special/Fonts/robotomono.ttf"));
    // These values hold after the font and colour changes above, so neither setter may reset them.
    EXPECT_EQ(text->label()->get_font_size(), 80);
    EXPECT_FLOAT_EQ(text->label()->get_pixel_size(), 0.012f);
    EXPECT_EQ(text->label()->get_outline_size(), 10);
    EXPECT_EQ(text->label()->get_outline_modulate(), *engine::Color::from_html("10252fff"));
    EXPECT_TRUE(text->label()->get_double_sided());
}

TEST(FloatingText, ThePickBoxExistsOnlyInTheEditorsViewAndFollowsTheLetters) {
    test::ModuleWorld world;
    // With no letters to measure, the box takes a fixed smallest size, so an empty text can still
    // be picked.
    FloatingText *empty = place(world, true, {{"text_content", engine::Variant(std::string())}});
    world.step();
    ASSERT_NE(empty->pick_box(), nullptr);
    EXPECT_EQ(pick_size(*empty), Vector3(0.3f, 0.5f, 0.12f));
    engine::Area3D *box = empty->pick_box();
    // On layer 1 a query can find the box, while the empty mask and both flags being off keep it
    // from taking part in area overlaps.
    EXPECT_EQ(box->collision_layer(), 1u);
    EXPECT_EQ(box->collision_mask(), 0u);
    EXPECT_FALSE(box->is_monitoring());
    EXPECT_FALSE(box->is_monitorable());

    FloatingText *text =
        place(world, true, {{"text_content", engine::Variant(std::string("Welcome aboard"))}});
    world.step();
    const Vector3 short_size = pick_size(*text);
    const engine::AABB letters = text->label()->get_aabb();
    // Depth is left out of the comparison; only width and height are expected to match the
    // letters.
    EXPECT_NEAR(short_size.x, letters.size.x, 1e-4);
    EXPECT_NEAR(short_size.y, letters.size.y, 1e-4);
    EXPECT_GT(short_size.y, 0.5f);  // one line of 80 px at 0.012 m
    EXPECT_LT(text->pick_box()->position().distance_to(letters.get_center()), 1e-4);

    text->set_text_content("Welcome aboard\nand mind the gap");
    world.step();
    // A second line must make the box clearly taller, which shows it is measured again after a
    // change of text.
    EXPECT_GT(pick_size(*text).y, short_size.y * 1.5f);

    // Leaving the editor's view drops the box at the end of that frame; coming back adds one.
    text->set_preview_mode(false);
    // Still there right after the call, because removal waits for the end of the frame. Code that
    // leaves preview must not take the box to be gone at once.
    EXPECT_NE(text->pick_box(), nullptr);
    world.step();
    EXPECT_EQ(text->pick_box(), nullptr);
    text->set_preview_mode(true);
    world.step();
    EXPECT_NE(text->pick_box(), nullptr);

    // Placed without settings, so this also pins the default text.
    FloatingText *in_play = place(world, false);
    world.step();
    EXPECT_EQ(in_play->pick_box(), nullptr);
    EXPECT_EQ(in_play->label()->get_text(), "Your text");
}

TEST(FloatingText, TheBallRollsThroughTheLetters) {
    test::ModuleWorld world;
    world.add_floor();
    engine::Node3D *text =
        world.add_module(SCENE, false, {{"text_content", engine::Variant(std::string("THROUGH"))}},
                         {engine::Basis(), {0, 0.5f, 0}});
    ASSERT_NE(text, nullptr);
    auto *ball = world.add_probe_ball({0, 0.5f, 4.0f});
    ball->set_friction(0.0f);
    // Without friction the ball should cover 6 × 1.5 = 9 m, from z = 4 to about -5, passing the
    // letters at z = 0. The limit of -4 leaves 1 m of slack, and the speed check catches a ball
    // that was merely slowed.
    ball->set_linear_velocity({0, 0, -6.0f});
    world.advance(1.5);
    EXPECT_LT(ball->global_position().z, -4.0f);
    EXPECT_NEAR(ball->linear_velocity().z, -6.0f, 0.2f);
}

}  // namespace
}  // namespace velmora
