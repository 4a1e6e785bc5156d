// The look the setup and settings screens share: their colours, the layout factor from the
// 1280 x 720 design size, and the styled labels and buttons they are built from.
#pragma once

#include <memory>
#include <string>

#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/ui/style_box_flat.h"

namespace engine {
class Button;
class Label;
class StyleBoxFlat;
}  // namespace engine

namespace velmora::setup_style {

inline constexpr engine::Color ACCENT = engine::Color::from_rgb24(0x41e9ff);
inline constexpr engine::Color FOCUS_GOLD = engine::Color::from_rgb24(0xffe6a4);
inline constexpr engine::Color PAGE = engine::Color::from_rgb24(0x07131f);
inline constexpr engine::Color PANEL = engine::Color::from_rgb24(0x0d2232);
inline constexpr engine::Color TEXT = engine::Color::from_rgb24(0xe8f4fa);
inline constexpr engine::Color MUTED_TEXT = engine::Color::from_rgb24(0x9fb8c7);
inline constexpr engine::Color MUTED_EDGE = engine::Color::from_rgb24(0x2b4a5e);
inline constexpr engine::Color READY_GREEN = engine::Color::from_rgb24(0x5fe08a);
inline constexpr engine::Color ALERT_RED = engine::Color::from_rgb24(0xff6b6b);

// min(width / 1280, height / 720), clamped to lo..hi.
float layout_scale(engine::Vector2 size, float lo, float hi);
// A whole number of pixels for a design value at `scale`.
int scaled(float value, float scale);

std::shared_ptr<engine::StyleBoxFlat> box(const engine::Color &fill, const engine::Color &edge,
                                          float edge_width, float radius, float margin_x = 14,
                                          float margin_y = 8);

engine::Label *make_label(const std::string &text, int font_size,
                          const engine::Color &color = TEXT);
// A button in the setup look: `selected` gives the accent border and a lighter fill; hover and
// press a white border; focus a gold outline two units wide over a transparent fill.
void style_button(engine::Button &button, bool selected, int font_size, float radius = 10);
// The filled primary action of a screen.
void style_primary_button(engine::Button &button, int font_size, float radius = 10);

}  // namespace velmora::setup_style
