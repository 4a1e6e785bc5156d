/*
 * Hides the change from one page to the next behind a full-screen cover. change_scene starts the
 * threaded loads and the fade-in, and _process then polls the loads each frame and moves the bar.
 * Once everything is settled and the cover is opaque, _switch swaps the page underneath, waits
 * until the new one has been drawn, fades the cover out and resets. A failure of the page itself
 * goes to _fail instead, which leaves the cover up with a Back button until _go_back resets. _busy
 * spans all of this, while _installing and _failed stop the polling.
 */
#include "game/core/scene_transition.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/io/image.h"
#include "engine/io/translation_server.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/control.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/style_box_flat.h"
#include "engine/ui/texture_rect.h"
#include "game/core/level_manager.h"
#include "game/setup/device_setup.h"

namespace velmora {

namespace {

// The block on DeviceSetup is set and released under this one reason, so change_scene and _reset
// must use the same string.
constexpr const char *BLOCK_REASON = "scene_transition";
constexpr const char *EYEBROW = "VELMORA  /  NIMBARA";
constexpr const char *GETTING_READY = "GETTING READY";
constexpr const char *READY = "READY";

const engine::Color BASE(0.02f, 0.05f, 0.09f, 1.0f);
const engine::Color TEXT(0.94f, 0.97f, 1.0f, 1.0f);
const engine::Color SUBTLE(0.78f, 0.86f, 0.93f, 1.0f);
const engine::Color SHADOW(0.0f, 0.0f, 0.0f, 0.6f);

// The parent takes the label as its child. Labels ignore the mouse, so a press on the text falls
// through to what lies below.
engine::Label *make_label(engine::Control *parent, const char *name, engine::Color colour) {
    auto *label = new engine::Label();
    label->set_name(name);
    label->set_mouse_filter(engine::Control::MouseFilter::Ignore);
    label->add_theme_color_override("font_color", colour);
    label->add_theme_color_override("font_shadow_color", SHADOW);
    label->add_theme_constant_override("shadow_offset_x", 1);
    label->add_theme_constant_override("shadow_offset_y", 2);
    parent->add_child(label);
    return label;
}

// Darkens toward the bottom, where the texts stand, and leaves the sky's top clear.
std::shared_ptr<engine::Texture> shade_texture() {
    // One pixel wide, because the shade is stretched over the whole cover and varies only from top
    // to bottom.
    engine::Image image(1, 64);
    for (int y = 0; y < 64; ++y) {
        const double t = y / 63.0;
        // The square keeps the upper half light: row 0 gives 0, row 31 gives 56 (235 * 0.242, cut
        // to a whole number) and row 63 gives 235.
        const auto alpha = static_cast<std::uint32_t>(std::clamp(235.0 * t * t, 0.0, 255.0));
        image.set_pixel(0, y, 0x02080f00u | alpha);  // RGBA
    }
    return engine::Texture::from_image(image);
}

}  // namespace

SceneTransition::SceneTransition() {
    set_name(SERVICE_NAME);
    set_layer(DRAW_ORDER);
    // The cover has to go on polling, fading and taking input while the tree is paused.
    set_process_mode(ProcessMode::ALWAYS);
    set_visible(false);
}

void SceneTransition::_ready() {
    // change_scene may already have built the cover; a second build would leave two in the tree.
    if (!_cover) _build_cover();
}

// Children draw in the order they are added, so the base, sky and shade must come before the
// texts, the bar and the button.
void SceneTransition::_build_cover() {
    _cover = new engine::Control();
    _cover->set_name("TransitionCover");
    _cover->set_anchors_preset(engine::Control::PRESET_FULL_RECT);
    _cover->set_mouse_filter(engine::Control::MouseFilter::Stop);
    // The cover must be focusable so that change_scene can pull the focus away from the old page.
    _cover->set_focus_mode(engine::Control::FocusMode::All);
    add_child(_cover);

    auto *base = new engine::ColorRect(BASE);
    base->set_name("Base");
    base->set_anchors_preset(engine::Control::PRESET_FULL_RECT);
    base->set_mouse_filter(engine::Control::MouseFilter::Ignore);
    _cover->add_child(base);

    _sky = new engine::TextureRect();
    _sky->set_name("Sky");
    _sky->set_mouse_filter(engine::Control::MouseFilter::Ignore);
    _sky->set_expand_mode(engine::TextureRect::ExpandMode::IgnoreSize);
    _sky->set_stretch_mode(engine::TextureRect::StretchMode::KeepAspectCovered);
    engine::Error error = engine::OK;
    auto &loader = engine::ResourceLoader::instance();
    // The sky picture is optional: without it the opaque base colour shows through under the
    // shade.
    if (loader.exists(SKY))
        _sky->set_texture(
            loader.load(SKY, engine::CacheMode::REUSE, &error).get<engine::Texture>());
    _cover->add_child(_sky);

    auto *shade = new engine::TextureRect();
    shade->set_name("Shade");
    shade->set_mouse_filter(engine::Control::MouseFilter::Ignore);
    shade->set_expand_mode(engine::TextureRect::ExpandMode::IgnoreSize);
    shade->set_stretch_mode(engine::TextureRect::StretchMode::Scale);
    shade->set_anchors_preset(engine::Control::PRESET_FULL_RECT);
    shade->set_texture(shade_texture());
    _cover->add_child(shade);
    _shade = shade;

    _eyebrow = make_label(_cover, "Eyebrow", SceneTransition::ACCENT);
    _eyebrow->set_text(EYEBROW);
    _eyebrow->set_auto_translate(false);  // the studio line is a name
    _title = make_label(_cover, "Title", TEXT);
    _subtitle = make_label(_cover, "Subtitle", SUBTLE);
    _status = make_label(_cover, "Status", SceneTransition::ACCENT);
    _status->set_auto_translate(false);  // set already translated, with its dots

    _bar = new engine::ProgressBar();
    _bar->set_name("Progress");
    _bar->set_min(0.0);
    _bar->set_max(1.0);
    _bar->set_show_percentage(false);
    auto track = std::make_shared<engine::StyleBoxFlat>();
    track->bg_color = engine::Color(1.0f, 1.0f, 1.0f, 0.18f);
    auto fill = std::make_shared<engine::StyleBoxFlat>();
    fill->bg_color = SceneTransition::ACCENT;
    _bar->add_theme_stylebox_override("background", track);
    _bar->add_theme_stylebox_override("fill", fill);
    _cover->add_child(_bar);

    _back = new engine::Button("BACK");
    _back->set_name("BackButton");
    _back->set_visible(false);
    _back->pressed.connect(this, &SceneTransition::_go_back);
    _cover->add_child(_back);

    // Sizes and font sizes are computed by hand in _layout, so they have to be worked out again
    // whenever the cover's size changes.
    _cover->resized.connect(this, &SceneTransition::_layout);
    _set_opacity(0.0f);
}

// Places everything from the cover's current size, measured against 1280 x 720. A 1920 x 1080
// cover gives scale 1.5 and a margin of 81; a 640 x 360 one would give 0.5 and is held at 0.6.
void SceneTransition::_layout() {
    if (!_cover) return;
    const engine::Vector2 size = _cover->size();
    const float scale = std::clamp(std::min(size.x / 1280.0f, size.y / 720.0f), 0.6f, 1.8f);
    const float margin = 54.0f * scale;
    const float width = std::max(0.0f, size.x - 2.0f * margin);

    struct Line {
        engine::Label *label;
        int font_size;
    };
    // From the bottom up: the bar, the status, the subtitle, the title, the eyebrow.
    const float bar_height = std::max(1.0f, 3.0f * scale);
    _bar->set_position({0.0f, size.y - bar_height});
    _bar->set_size({size.x, bar_height});
    float bottom = size.y - margin;
    // Each line sits on top of the one before. At 1280 x 720 the status is 16.2 high and starts at
    // 649.8, which leaves bottom at 666 - 16.2 - 14 = 635.8 for the subtitle.
    for (const Line &line : std::initializer_list<Line>{
             {_status, 12}, {_subtitle, 18}, {_title, 54}, {_eyebrow, 13}}) {
        const int font_size = std::max(8, static_cast<int>(std::lround(line.font_size * scale)));
        line.label->add_theme_font_size_override("font_size", font_size);
        const float height = font_size * 1.35f;
        line.label->set_position({margin, bottom - height});
        // Using 70% of the width keeps the texts clear of the Back button: at 1280 x 720 they end
        // near 874 and the button starts at 1086.
        line.label->set_size({width * 0.7f, height});
        bottom -= height + (line.label == _status ? 14.0f * scale : 4.0f * scale);
    }
    const engine::Vector2 button(140.0f * scale, 50.0f * scale);
    _back->add_theme_font_size_override("font_size", std::max(8, static_cast<int>(15 * scale)));
    _back->set_position({size.x - margin - button.x, size.y - margin - button.y});
    _back->set_size(button);
}

float SceneTransition::cover_opacity() const {
    return _opacity;
}

// The value is kept as well as applied, because _process reads it to learn when the cover is
// opaque. The modulate colour fades the cover together with its children.
void SceneTransition::_set_opacity(float opacity) {
    _opacity = opacity;
    if (_cover) _cover->set_modulate(engine::Color(1.0f, 1.0f, 1.0f, opacity));
}

std::string SceneTransition::status_text() const {
    return _status ? _status->text() : std::string();
}
double SceneTransition::bar_value() const {
    return _bar ? _bar->value() : 0.0;
}
bool SceneTransition::is_back_shown() const {
    return _back && _back->is_visible();
}

// OK means only that the load has begun; the outcome arrives through transition_finished or
// transition_failed. The early returns come before any member of the transition is changed, so a
// refused call leaves a running transition as it was.
engine::Error SceneTransition::change_scene(const std::string &path, const std::string &title,
                                            const std::string &subtitle) {
    if (_busy) return engine::ERR_BUSY;
    auto &loader = engine::ResourceLoader::instance();
    if (!loader.exists(path) || !loader.is_scene_path(path)) return engine::ERR_FILE_NOT_FOUND;
    const engine::Error requested = loader.load_threaded_request(path);
    if (requested != engine::OK) return requested;
    if (!_cover) _build_cover();

    _path = path;
    _requests = {path};
    _resources.clear();
    _packed.reset();
    _installing = false;
    _failed = false;
    _busy = true;
    _time = 0.0;
    engine::GuiViewport *viewport = _cover->gui_viewport();
    // Must be read before the cover grabs the focus below, or _go_back would have nothing on the
    // old page to return to.
    _previous_focus = viewport ? viewport->focus_owner() : nullptr;
    if (auto *setup = services().find<DeviceSetup>())
        setup->set_blocked(BLOCK_REASON, true);

    _title->set_text(title);
    _subtitle->set_text(subtitle);
    _status->set_text(engine::tr(GETTING_READY));
    _bar->set_value(0.0);
    _bar->set_visible(true);
    _back->set_visible(false);
    _set_opacity(0.0f);
    set_visible(true);
    set_process(true);
    set_process_input(true);
    _cover->grab_focus();
    _layout();
    create_tween()->tween_method<float>(
        this, [this](const float &a) { _set_opacity(a); }, 0.0f, 1.0f, FADE_IN_SECONDS);

    // Comparing canonical paths as well lets another spelling of the same page path match.
    if (path == SOLO || engine::ResourceLoader::canonical_path(path) ==
                            engine::ResourceLoader::canonical_path(SOLO))
        _request_previews();
    return engine::OK;
}

// Adds the course pictures to the page's own requests, so they are loaded before the cover lifts.
// Pictures are a bonus: one that is missing or cannot be requested is left out and does not stop
// the transition.
void SceneTransition::_request_previews() {
    auto *levels = services().find<LevelManager>();
    if (!levels) return;
    auto &loader = engine::ResourceLoader::instance();
    const int last = levels->bonus_levels_visible() ? 37 : 36;
    for (int level = 1; level <= last; ++level) {
        std::string preview = LevelManager::screenshot_path(level);
        if (!loader.exists(preview)) preview = LevelManager::fallback_thumbnail_path(level);
        if (preview.empty() || !loader.exists(preview)) continue;
        // A picture shared by several courses is requested once, so it also counts once in the
        // bar's total.
        if (std::find(_requests.begin(), _requests.end(), preview) != _requests.end()) continue;
        if (loader.load_threaded_request(preview) == engine::OK) _requests.push_back(preview);
    }
}

void SceneTransition::_process(double delta) {
    if (!_busy) return;
    _time += delta;
    // The sky is drawn slightly larger than the cover so that its drift shows no edge. At 1280 x
    // 720 the smallest scale, 1.027, leaves about 17 pixels spare at each side and 9.7 above and
    // below, against a drift of at most 4 and 3.
    if (_sky && _cover) {
        const engine::Vector2 size = _cover->size();
        const float scale = static_cast<float>(1.03 + 0.003 * std::sin(0.22 * _time));
        const engine::Vector2 drift(static_cast<float>(4.0 * std::sin(0.13 * _time)),
                                    static_cast<float>(3.0 * std::cos(0.18 * _time)));
        const engine::Vector2 sky_size = size * scale;
        _sky->set_position((size - sky_size) * 0.5f + drift);
        _sky->set_size(sky_size);
    }
    // The sky goes on moving in both states, but the loads are no longer polled: the results are
    // already collected, or the page has failed.
    if (_installing || _failed) return;

    auto &loader = engine::ResourceLoader::instance();
    double weights = 0.0;
    bool complete = true;
    for (const std::string &request : _requests) {
        // A request with an entry here is settled, so its result is not fetched from the loader
        // again. An empty entry stands for a picture that failed and adds nothing to the bar.
        if (_resources.count(request)) {
            weights += _resources[request] ? 1.0 : 0.0;
            continue;
        }
        float progress = 0.0f;
        const bool page = request == _path;
        switch (loader.load_threaded_get_status(request, &progress)) {
            case engine::ThreadLoadStatus::LOADED: {
                engine::ResourceRef loaded = loader.load_threaded_get(request);
                // A page that loads but is no scene cannot be shown, so it fails here, before the
                // old page is touched.
                if (page && !loaded.get<engine::PackedScene>()) {
                    _fail(engine::tr(OPEN_FAILED));
                    return;
                }
                _resources[request] = loaded;
                weights += 1.0;
                break;
            }
            case engine::ThreadLoadStatus::FAILED:
            case engine::ThreadLoadStatus::INVALID_RESOURCE:
                // Only the page is essential. A failed picture is marked as settled, otherwise it
                // would be polled again each frame.
                if (page) {
                    _fail(engine::tr(LOAD_FAILED));
                    return;
                }
                _resources[request] = engine::ResourceRef();  // passed over: done, adds nothing
                break;
            case engine::ThreadLoadStatus::IN_PROGRESS:
                complete = false;
                weights += std::clamp(static_cast<double>(progress), 0.0, 1.0);
                break;
        }
    }
    // The mean over all requests: a page at 0.5 with three loaded pictures gives 3.5 / 4 = 0.875.
    // If one of four requests fails, the bar stops at 0.75 until _switch fills it.
    _bar->set_value(weights / static_cast<double>(std::max<std::size_t>(1, _requests.size())));
    // One more dot every half second, from none to three and round again: 1.7 s gives 3 dots, 2.0
    // s gives none.
    const int dots = static_cast<int>(2.0 * _time) % 4;
    _status->set_text(engine::tr(GETTING_READY) + std::string(static_cast<std::size_t>(dots), '.'));

    // Loads that finish early wait here for the fade-in, otherwise the swap would be visible
    // through the cover. The limit sits just under 1 to allow for rounding.
    if (complete && _opacity >= 0.999f) {
        // Set before the deferred call, so the next frame's _process cannot queue a second
        // _switch.
        _installing = true;
        _packed = _resources[_path].get<engine::PackedScene>();
        call_deferred([this] { _switch(); });
    }
}

engine::Task<> SceneTransition::_switch() {
    // The cover must be on screen before the old page goes.
    co_await tree()->next_drawn_frame();
    // Other code ran during the wait, so the state is checked again before it is used.
    if (!_busy || !_packed) co_return;
    engine::Node *page = _packed->instantiate();
    if (!page || tree()->change_scene_to_node(page) != engine::OK) {
        _fail(engine::tr(OPEN_FAILED));
        co_return;
    }
    // The new page needs to be in place, processed for a frame and drawn once before the cover
    // fades, or the player would see it unfinished.
    co_await tree()->scene_changed;
    co_await tree()->next_frame();
    co_await tree()->next_drawn_frame();
    if (!_busy) co_return;
    _status->set_text(engine::tr(READY));
    _bar->set_value(1.0);
    auto fade = create_tween();
    fade->tween_method<float>(
        this, [this](const float &a) { _set_opacity(a); }, _opacity, 0.0f, FADE_OUT_SECONDS);
    co_await fade->finished;
    // Copied because _reset clears _path. The signal comes after the reset, so a listener can call
    // change_scene at once without getting ERR_BUSY.
    const std::string path = _path;
    _reset();
    transition_finished.emit(path);
}

// Leaves _busy set, so the cover stays up and change_scene answers ERR_BUSY until the player goes
// back. The old page is still there under the cover when the load itself failed.
void SceneTransition::_fail(const std::string &message) {
    _failed = true;
    _installing = false;
    _status->set_text(message);
    _bar->set_visible(false);
    _back->set_visible(true);
    // With the focus on the button, a player without a pointer can confirm it directly.
    _back->grab_focus();
    _layout();
    transition_failed.emit(_path, message);
}

void SceneTransition::_go_back() {
    // Taken before _reset, which clears the member. The reference is weak and the control may be
    // gone or hidden by now, hence the check before it gets the focus.
    engine::WeakRef<engine::Control> previous = _previous_focus;
    _reset();
    if (previous && previous->is_visible_in_tree()) previous->grab_focus();
}

// The shared end of a finished and an abandoned transition. The opacity is left alone, since
// change_scene sets it to 0 before it shows the cover again.
void SceneTransition::_reset() {
    set_visible(false);
    _busy = false;
    _installing = false;
    _failed = false;
    _path.clear();
    _requests.clear();
    _resources.clear();  // the menu's own references are the only ones left
    _packed.reset();
    _previous_focus = nullptr;
    set_process(false);
    set_process_input(false);
    if (auto *setup = services().find<DeviceSetup>())
        setup->set_blocked(BLOCK_REASON, false);
}

// While loading, input is swallowed here. After a failure events pass on so that the Back button
// can receive them, and only a pressed cancel action without a position, such as a key, is handled
// directly as going back.
void SceneTransition::_input(const engine::InputEvent &event) {
    if (!_busy) return;
    if (!_failed) {
        tree()->set_input_as_handled();  // neither page takes input under the cover
        return;
    }
    engine::GuiViewport *viewport = _cover ? _cover->gui_viewport() : nullptr;
    if (viewport && !event.has_position() && event.is_pressed() &&
        viewport->input_map().is_action_pressed(event, engine::InputMap::UI_CANCEL)) {
        tree()->set_input_as_handled();
        _go_back();
    }
}

}  // namespace velmora
