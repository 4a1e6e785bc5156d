// The look and the shared handling of the platform-service screens: their colours and theme,
// labels and buttons in that theme, the focus ring that wraps at both ends, the fade-and-scale
// entrance, captions that shrink to fit, and the look-ups of the services they talk to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/math/color.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box_flat.h"
#include "engine/ui/theme.h"

namespace velmora::screen_style {

// The game's accents and the dark surfaces the screens are drawn on.
engine::Color accent();        // "41e9ff"
engine::Color accent_green();  // "63f0be"
engine::Color backdrop();      // "081725"
engine::Color panel_colour();
engine::Color text_colour();
engine::Color muted_colour();

// The screens' theme: dark rounded buttons with a cyan focus ring, a filled primary variation
// ("PrimaryButton"), and light text.
std::shared_ptr<const engine::Theme> theme();
std::shared_ptr<engine::StyleBoxFlat> panel_box(float radius = 18, float border = 2);

engine::Label *add_label(engine::Node *parent, const std::string &text, int font_size,
                         engine::Color colour, bool wrap = true);
engine::Button *add_button(engine::Node *parent, const std::string &text, float min_height,
                           bool primary = false);

// Links `ring` (null entries are left out) so that previous, next and the four neighbours of
// each control lead to its predecessor and successor, wrapping at both ends. Returns the ring
// as linked.
std::vector<engine::Control *> link_focus_ring(const std::vector<engine::Control *> &ring);

// Lays `root` out over the whole view in design units: the 1280 x 720 design size grows with
// the view by min(width / 1280, height / 720), clamped to `least`..`most`, and follows every
// change of the view's size. Smaller views keep real pixels (the screens' compact layouts).
void fit_to_view(engine::Control *root, float least = 1.0f, float most = 2.0f);

// Fades `control` in from transparent and lets it grow from 96 % to full size over `seconds`,
// also while the game is paused.
void fade_and_scale_in(engine::Control *control, double seconds);

// Keeps the caption of `label` on one line by shrinking its font from `largest` down to
// `smallest` whenever its size or text changes.
void shrink_to_fit(engine::Label *label, int largest, int smallest);

// Keeps the caption of `button` inside it by shrinking its font from `largest` down to
// `smallest` (then an ellipsis) whenever its size changes; call `fit_caption` again after a new
// caption.
void shrink_caption_to_fit(engine::Button *button, int largest = 18, int smallest = 12);
void fit_caption(engine::Button *button);

// The support address and the privacy page, settings of the build.
std::string support_address(const engine::Node &node);
std::string privacy_page_url(const engine::Node &node);
std::string build_version(const engine::Node &node);

// Sets or lifts `reason` on the device setup host, when there is one, so that no keyboard or
// controller setup sheet opens over the screen.
void hold_setup_sheets(const engine::Node &node, const std::string &reason, bool held);

// Whether `event` is a press of the cancel action for the viewport of `control`.
bool is_cancel(const engine::Control &control, const engine::InputEvent &event);

}  // namespace velmora::screen_style
