// The course menu's shared look: its colours, the flat boxes of its panels and buttons, its
// labels, and the font fitting that keeps translated texts inside their boxes.
#pragma once

#include <memory>
#include <string>

#include "engine/math/color.h"

namespace engine {
class Control;
class Label;
class StyleBoxFlat;
}  // namespace engine

namespace velmora::menu_style {

inline const engine::Color TEXT(0.94f, 0.98f, 1.0f, 1.0f);
inline const engine::Color MUTED(0.62f, 0.73f, 0.77f, 1.0f);
inline const engine::Color GLASS(0.035f, 0.075f, 0.1f, 0.86f);
inline const engine::Color GLASS_EDGE(0.55f, 0.85f, 0.95f, 0.16f);
inline const engine::Color SHADOW(0.0f, 0.0f, 0.0f, 0.5f);

// Each channel moved `amount` of the way to full.
engine::Color lightened(engine::Color colour, float amount);
// Each channel scaled by 1 - `amount`.
engine::Color darkened(engine::Color colour, float amount);
engine::Color with_alpha(engine::Color colour, float alpha);

std::shared_ptr<engine::StyleBoxFlat> flat_box(engine::Color background, engine::Color border,
                                               float border_width, float radius);

// A label that ignores the mouse and shows its text as set (texts are translated by the screen,
// some before a number is filled in).
engine::Label *make_label(engine::Control *parent, const char *name, engine::Color colour,
                          int font_size);
// Shrinks the label's font one size at a time, from `font_size` down to `min_size`, until its
// text fits `width`.
void fit_font(engine::Label *label, int font_size, float width, int min_size = 9);

}  // namespace velmora::menu_style
