/*
 * Covers the screen while a course loads, with titles, a status line, a spinner and a progress
 * bar. `show_loading` resets and fades it in, `set_progress` moves only the target and the status,
 * `_process` brings the shown value after it frame by frame, and `finish_loading` or `show_error`
 * ends with a delayed fade-out. `_generation` ties this together: showing, finishing and failing
 * each raise it, and a delayed step that carries an older number does nothing.
 */
#include "game/play/loading_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/style_box_flat.h"

namespace velmora {

namespace {

const engine::Color BACKDROP(0.02f, 0.06f, 0.11f, 0.94f);
const engine::Color TEXT(0.94f, 0.97f, 1.0f, 1.0f);
const engine::Color MUTED(0.66f, 0.76f, 0.86f, 1.0f);
const engine::Color ERROR_COLOUR(1.0f, 0.392f, 0.471f, 1.0f);  // ff6478
const engine::Color SHADOW(0.0f, 0.0f, 0.0f, 0.55f);

engine::Color accent(bool bonus) {
    return engine::Color::from_rgb24(bonus ? 0xffd166 : 0x41e9ff);
}

// `_process` takes its index modulo 4, which must match the number of entries here.
constexpr const char *SPINNER[] = {"|", "/", "-", "\\"};

// Goes by the raw progress: 0.34 is still geometry, 0.35 already building, and 0.8 the final
// checks. The result is a text key that the caller translates.
const char *status_for(double raw) {
    if (raw < 0.35) return "LOADING GEOMETRY";
    if (raw < 0.8) return "BUILDING COURSE";
    return "FINAL CHECKS";
}

engine::Label *make_label(engine::Control *parent, const char *name, engine::Color colour,
                          int font_size) {
    auto *label = new engine::Label();
    label->set_name(name);
    label->set_unique_name_in_owner(true);
    label->set_mouse_filter(engine::Control::MouseFilter::Ignore);
    label->add_theme_color_override("font_color", colour);
    label->add_theme_color_override("font_shadow_color", SHADOW);
    label->add_theme_constant_override("shadow_offset_x", 1);
    label->add_theme_constant_override("shadow_offset_y", 2);
    label->add_theme_font_size_override("font_size", font_size);
    // Texts are set already translated (some are filled in after translation).
    label->set_auto_translate(false);
    parent->add_child(label);
    // `_root` already has the overlay as its owner when the labels are made, so they get the same
    // owner, and `label` can find them by unique name from the overlay.
    label->set_owner(parent->owner() ? parent->owner() : parent);
    return label;
}

}  // namespace

LoadingOverlay::LoadingOverlay() {
    set_name("LoadingOverlay");
    set_layer(DRAW_ORDER);
    set_process_mode(ProcessMode::ALWAYS);
}

void LoadingOverlay::_ready() {
    // The nodes are already there if a showing call came first. The overlay starts hidden and
    // without per-frame work; `show_loading` turns both on.
    if (!_root) _build();
    set_visible(false);
    set_process(false);
}

void LoadingOverlay::_build() {
    _root = new engine::Control();
    _root->set_name("Root");
    _root->set_unique_name_in_owner(true);
    _root->set_anchors_preset(engine::Control::PRESET_FULL_RECT);
    // While a course loads nothing beneath may be clicked.
    _root->set_mouse_filter(engine::Control::MouseFilter::Stop);
    add_child(_root);
    _root->set_owner(this);

    auto *backdrop = new engine::ColorRect(BACKDROP);
    backdrop->set_name("Backdrop");
    backdrop->set_anchors_preset(engine::Control::PRESET_FULL_RECT);
    backdrop->set_mouse_filter(engine::Control::MouseFilter::Ignore);
    _root->add_child(backdrop);

    _eyebrow = make_label(_root, "Eyebrow", accent(false), 14);
    _level = make_label(_root, "LevelLabel", MUTED, 20);
    _title = make_label(_root, "TitleLabel", TEXT, 52);
    _status = make_label(_root, "StatusLabel", TEXT, 15);
    _spinner = make_label(_root, "SpinnerLabel", accent(false), 15);
    _percent = make_label(_root, "PercentLabel", TEXT, 15);
    _percent->set_horizontal_alignment(engine::HorizontalAlignment::Right);
    _error = make_label(_root, "ErrorLabel", ERROR_COLOUR, 16);
    _error->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    _error->set_visible(false);

    _bar = new engine::ProgressBar();
    _bar->set_name("ProgressBar");
    _bar->set_unique_name_in_owner(true);
    _bar->set_min(0.0);
    _bar->set_max(100.0);
    _bar->set_show_percentage(false);
    auto track = std::make_shared<engine::StyleBoxFlat>();
    track->bg_color = engine::Color(1.0f, 1.0f, 1.0f, 0.14f);
    auto fill = std::make_shared<engine::StyleBoxFlat>();
    fill->bg_color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    _bar->add_theme_stylebox_override("background", track);
    _bar->add_theme_stylebox_override("fill", fill);
    _root->add_child(_bar);
    _bar->set_owner(this);

    _root->resized.connect(this, &LoadingOverlay::_layout);
    _layout();
}

void LoadingOverlay::_layout() {
    const engine::Vector2 size = _root->size();
    // The smaller ratio to 1280 x 720 counts, kept within 0.6 and 1.8: 1920 x 1080 gives 1.5, a
    // margin of 108 and a width of min(1704, 1140) = 1140.
    const float scale = std::clamp(std::min(size.x / 1280.0f, size.y / 720.0f), 0.6f, 1.8f);
    const float margin = 72.0f * scale;
    const float width = std::max(0.0f, std::min(size.x - 2.0f * margin, 760.0f * scale));
    // Measured from the start side: the left, or the right in a language read right to left,
    // where the whole column and its status row are mirrored.
    const bool rtl = _root->is_layout_rtl();
    auto place = [&](engine::Control *control, float x, float y, float w, float h) {
        // Mirrors the whole box, not just its corner: on a width of 1280, a bar at 72 that is 760
        // wide goes to 1280 - 72 - 760 = 448.
        control->set_position({rtl ? size.x - x - w : x, y});
        control->set_size({w, h});
    };
    struct Line {
        engine::Label *label;
        int font_size;
        float gap;
    };
    // A column in the lower start corner: series, course, title, then the status row and the bar.
    float y = size.y * 0.5f - 70.0f * scale;
    for (const Line &line :
         std::initializer_list<Line>{{_eyebrow, 14, 10}, {_level, 20, 2}, {_title, 52, 18}}) {
        // Heights follow the rounded font size, which is at least 8. At 1280 x 720 the three lines
        // start at y = 290, 318.9 and 347.9, and the status row at 436.1.
        const int font_size = std::max(8, static_cast<int>(std::lround(line.font_size * scale)));
        line.label->add_theme_font_size_override("font_size", font_size);
        const float height = font_size * 1.35f;
        place(line.label, margin, y, width, height);
        y += height + line.gap * scale;
    }
    const int small = std::max(8, static_cast<int>(std::lround(15 * scale)));
    const float row = small * 1.4f;
    for (engine::Label *label : {_spinner, _status, _percent})
        label->add_theme_font_size_override("font_size", small);
    place(_spinner, margin, y, small * 1.2f, row);
    place(_status, margin + small * 1.6f, y, width * 0.7f, row);
    // Ends flush with the bar: at scale 1, 72 + 532 + 228 = 832 = 72 + 760.
    place(_percent, margin + width * 0.7f, y, width * 0.3f, row);
    y += row + 8.0f * scale;
    place(_bar, margin, y, width, std::max(2.0f, 5.0f * scale));
    y += 24.0f * scale;
    _error->add_theme_font_size_override("font_size", std::max(8, static_cast<int>(16 * scale)));
    place(_error, margin, y, width, 60.0f * scale);
}

engine::Label *LoadingOverlay::label(const char *name) const {
    return dynamic_cast<engine::Label *>(get_node(std::string("%") + name));
}

float LoadingOverlay::root_opacity() const {
    return _opacity;
}

// `_opacity` is kept beside the node's colour because `_fade_to` starts from it, so a fade broken
// off halfway goes on from where it stood.
void LoadingOverlay::_set_opacity(float opacity) {
    _opacity = opacity;
    if (_root) _root->set_modulate(engine::Color(1.0f, 1.0f, 1.0f, opacity));
}

void LoadingOverlay::_fill_course_texts() {
    // A level of 0 or below leaves the three labels as they are.
    if (_localized_level <= 0) return;
    _eyebrow->set_text(
        engine::tr(_localized_bonus ? "CELVANE  /  BONUS COURSE" : "CELVANE  /  COURSE LOAD"));
    // Bonus courses are counted from 36 on, so level 37 shows as B1. An ordinary level 7 shows as
    // 07.
    _level->set_text(_localized_bonus
                         ? engine::safe_format(engine::tr("BONUS B%d"), {_localized_level - 36})
                         : engine::safe_format(engine::tr("LEVEL %02d"), {_localized_level}));
    // Upper case depends on the language (a Turkish i becomes İ), so it is applied after
    // translation and with the current locale. `_localized_title` stays untranslated so that a
    // language change can translate it anew.
    _title->set_text(engine::to_upper(engine::tr(_localized_title),
                                      engine::TranslationServer::process().get_locale()));
}

void LoadingOverlay::show_loading(int level, const std::string &title, bool bonus) {
    if (!_root) _build();
    _localized_level = level;
    _localized_title = title;
    _localized_bonus = bonus;
    // Voids a fade-out still waiting from an earlier finish or error, which would otherwise hide
    // the new load.
    ++_generation;
    set_visible(true);
    set_process(true);
    _set_opacity(0.0f);
    _fill_course_texts();
    _status->set_text(engine::tr(bonus ? "PREPARING BONUS COURSE" : "PREPARING COURSE"));
    const engine::Color colour = accent(bonus);
    _eyebrow->add_theme_color_override("font_color", colour);
    _spinner->add_theme_color_override("font_color", colour);
    // The scene's own fill stays as it is; the bar gets a recoloured copy.
    auto fill = std::make_shared<engine::StyleBoxFlat>();
    fill->bg_color = colour;
    _bar->add_theme_stylebox_override("fill", fill);
    _error->set_visible(false);
    _error->set_text("");
    _display_progress = 0.0;
    _target_progress = 0.02;
    _bar->set_value(0.0);
    _percent->set_text("0%");
    _spinner->set_text(SPINNER[0]);
    _fade_to(1.0f, 0.16);
}

void LoadingOverlay::set_progress(double progress) {
    // NaN and infinity count as 0. The target stays within 0.02 and 0.98, so the bar does not
    // reach 100 % before `finish_loading`; the status goes by the unclamped value.
    const double raw = std::isfinite(progress) ? progress : 0.0;
    _target_progress = std::clamp(raw, 0.02, 0.98);
    if (_status) _status->set_text(engine::tr(status_for(raw)));
}

void LoadingOverlay::_process(double delta) {
    _animation_time += delta;
    const double step = FILL_RATE * delta;
    // Moves by at most one step either way and lands on the target without overshooting: with a
    // target of 0.50 and a step of 0.05, 0.30 goes to 0.35, but 0.48 straight to 0.50.
    _display_progress += std::clamp(_target_progress - _display_progress, -step, step);
    _bar->set_value(_display_progress * 100.0);
    _percent->set_text(
        engine::safe_format("%d%%", {static_cast<int>(std::lround(_display_progress * 100.0))}));
    _spinner->set_text(SPINNER[static_cast<int>(_animation_time * 8.0) % 4]);
}

void LoadingOverlay::finish_loading() {
    if (!_root) return;
    // Both are set, or `_process` would pull the bar away from 100 again.
    _target_progress = _display_progress = 1.0;
    _bar->set_value(100.0);
    _percent->set_text("100%");
    _status->set_text(engine::tr("READY"));
    const int generation = ++_generation;
    _fade_out_if_current(generation, 0.12, 0.22);
}

void LoadingOverlay::show_error(const std::string &message) {
    if (!_root) _build();
    const int generation = ++_generation;
    // Stopped before the opacity is set, since a running fade would overwrite it on its next step.
    if (_fade) _fade->kill();
    set_visible(true);
    _set_opacity(1.0f);
    set_process(false);  // the spinner stops
    _status->set_text(engine::tr("LOAD FAILED"));
    // This and the empty percentage last because `_process` is off; it would write over both.
    _spinner->set_text("!");
    _percent->set_text("");
    _error->set_text(message);
    _error->set_visible(true);
    _fade_out_if_current(generation, 2.4, 0.2);
}

// Checks the number twice, after the wait and after the fade. If a finish raises it to 5 and a new
// show raises it to 6 within the 0.12 s, the timer finds 5 != 6 and fades nothing. Outside the
// tree no timer is made and the overlay stays as it is.
void LoadingOverlay::_fade_out_if_current(int generation, double after, double over) {
    if (!is_inside_tree()) return;
    tree()->create_timer(after)->timeout.connect(this, [this, generation, over] {
        if (generation != _generation) return;
        _fade_to(0.0f, over)->tween_callback([this, generation] {
            if (generation != _generation) return;
            set_visible(false);
            set_process(false);
        });
    });
}

engine::Tween *LoadingOverlay::_fade_to(float opacity, double seconds) {
    // One fade at a time: a new show must not be dimmed by the fade-out of the last one.
    if (_fade) _fade->kill();
    _fade = create_tween();
    _fade->tween_method<float>(
        this, [this](const float &a) { _set_opacity(a); }, _opacity, opacity, seconds);
    // `_fade` keeps the tween; the returned pointer is for adding a step right away, not for
    // storing, since the next fade replaces the tween.
    return _fade.get();
}

void LoadingOverlay::_notification(int what) {
    if (what != engine::NOTIFICATION_TRANSLATION_CHANGED || !_root) return;
    _fill_course_texts();
    _layout();  // a language of the other direction mirrors the column
}

}  // namespace velmora
