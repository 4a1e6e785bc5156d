/*
 * Shows a text setting as a 3D label and, in preview, puts a flat pick box around it. Each setter
 * stores its value and calls _refresh, which does nothing until _ready has made the label and then
 * applies text, colour and font together. The pick box depends on the label's bounds, so a
 * deferred call replaces it after the changes are in.
 */
#include "game/modules/floating_text/floating_text.h"

#include <algorithm>
#include <memory>

#include "engine/core/object.h"
#include "engine/io/unicode.h"
#include "engine/math/color.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/label_3d.h"
#include "game/core/language_fonts.h"
#include "game/modules/kit/scene_parts.h"

namespace velmora {

// The first entry is also the fallback face in _refresh, so the order matters.
const std::array<FloatingText::Font, 4> FloatingText::FONTS = {{
    {"sans", "Module/Special/Fonts/notosans.ttf", "Sans serif"},
    {"serif", "Module/Special/Fonts/notoserif.ttf", "Serif"},
    {"mono", "Module/Special/Fonts/robotomono.ttf", "Monospace"},
    {"display", "Module/Special/Fonts/orbitron.ttf", "Display"},
}};

namespace {

const FloatingText::Font *find_font(std::string_view id) {
    for (const FloatingText::Font &font : FloatingText::FONTS)
        if (font.id == id) return &font;
    return nullptr;
}

std::shared_ptr<const engine::Font> load_font(std::string_view file) {
    // The faces and their fallback chains are built once for the process, at start-up in the
    // game; a module made before that (a tool, a test) builds them on first use.
    if (LanguageFonts::build_count() == 0) LanguageFonts::install();
    return LanguageFonts::font(file);
}

}  // namespace

void FloatingText::set_text_content(const std::string &text) {
    // The cut text is what is stored, so get_setting returns the shortened form.
    _text = engine::utf8_cut(text, MAX_CHARACTERS);
    _refresh();
}

void FloatingText::set_text_color(const std::string &color) {
    // Kept as given even if it is no valid colour; the fallback applies only when drawing. An
    // unknown font id, by contrast, is replaced before it is stored.
    _color = color;
    _refresh();
}

void FloatingText::set_font_id(const std::string &id) {
    _font = find_font(id) ? id : DEFAULT_FONT;
    _refresh();
}

engine::Area3D *FloatingText::pick_box() const {
    return dynamic_cast<engine::Area3D *>(get_node(PICK_BOX_NAME));
}

bool FloatingText::set_setting(std::string_view key, const engine::Variant &value) {
    if (!value.is<std::string>()) return false;
    if (key == "text_content")
        set_text_content(value.as_string());
    else if (key == "text_color")
        set_text_color(value.as_string());
    else if (key == "font_id")
        set_font_id(value.as_string());
    else
        return false;
    return true;
}

engine::Variant FloatingText::get_setting(std::string_view key) const {
    if (key == "text_content") return _text;
    if (key == "text_color") return _color;
    if (key == "font_id") return _font;
    return {};
}

void FloatingText::_ready() {
    _label = new engine::Label3D();
    _label->set_name(LABEL_NAME);
    _label->set_font_size(FONT_SIZE);
    _label->set_pixel_size(PIXEL_SIZE);
    _label->set_outline_size(OUTLINE_SIZE);
    // The result is dereferenced unchecked, so OUTLINE_COLOR must be a colour that parses.
    _label->set_outline_modulate(*engine::Color::from_html(OUTLINE_COLOR));
    _label->set_double_sided(true);
    _label->set_billboard_mode(engine::Label3D::BillboardMode::Disabled);
    add_child(_label, engine::Node::InternalMode::BACK);
    // Applies the settings that arrived before the label existed.
    _refresh();
    finish_setup();
}

void FloatingText::_apply_mode() {
    _refresh();
}

void FloatingText::_refresh() {
    if (!_label) return;
    _label->set_text(_text);
    // The argument of value_or is evaluated even when _color parses, so FALLBACK_COLOR must be
    // valid in every case.
    _label->set_modulate(
        engine::Color::from_html(_color).value_or(*engine::Color::from_html(FALLBACK_COLOR)));
    const Font *font = find_font(_font);
    _label->set_font(load_font(font ? font->file : FONTS[0].file));
    // Several changes before the deferred call runs share one rebuild: three setters update the
    // label three times but queue one box. The flag is cleared first in the call, so later changes
    // can queue another.
    if (_pick_box_queued) return;
    _pick_box_queued = true;
    call_deferred([this] {
        _pick_box_queued = false;
        _refresh_pick_box();
    });
}

void FloatingText::_refresh_pick_box() {
    // The node may have left the tree between queueing and this call.
    if (!is_inside_tree() || !_label) return;
    // Runs at the end of the frame, outside any physics callback, so the old box can go at once.
    if (engine::Area3D *old = pick_box()) old->free();
    // Tested after the old box is removed, so leaving preview also takes the box away.
    if (!is_preview()) return;
    const engine::AABB box = _label->get_aabb();
    auto *area = new engine::Area3D();
    area->set_name(PICK_BOX_NAME);
    // The box can be found on the course layer but, with no mask and monitoring off, detects
    // nothing itself.
    area->set_collision_layer(SceneParts::COURSE_LAYER);
    area->set_collision_mask(0);
    area->set_monitoring(false);
    area->set_monitorable(false);
    auto shape = std::make_shared<engine::BoxShape3D>();
    // The minimum width and height keep an empty or very short text selectable.
    shape->set_size(
        {std::max(box.size.x, MIN_PICK_WIDTH), std::max(box.size.y, MIN_PICK_HEIGHT), PICK_DEPTH});
    auto *holder = area->create_child<engine::CollisionShape3D>("Shape");
    holder->set_shape(shape);
    // The label's bounds need not be centred on the node, so the box moves to their centre.
    area->set_position(box.get_center());
    add_child(area, engine::Node::InternalMode::BACK);
}

}  // namespace velmora
