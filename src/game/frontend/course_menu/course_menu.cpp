#include "game/frontend/course_menu/course_menu.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/core/tween.h"
#include "engine/core/variant.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/resources.h"
#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "engine/platform/platform.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box_flat.h"
#include "engine/ui/texture_rect.h"
#include "game/core/audio_manager.h"
#include "game/core/game_settings.h"
#include "game/core/level_manager.h"
#include "game/core/scene_transition.h"
#include "game/frontend/course_menu/course_placeholder_art.h"
#include "game/frontend/course_menu/level_card.h"
#include "game/frontend/course_menu/menu_style.h"
#include "game/frontend/sky_backdrop.h"
#include "game/setup/control_settings_overlay.h"
#include "game/setup/control_setup_overlay.h"

namespace velmora {

namespace {

using namespace menu_style;

constexpr float DESIGN_WIDTH = 1280.0f;
constexpr float DESIGN_HEIGHT = 720.0f;
constexpr float MARKER_HEIGHT = 3.0f;
// Room above and below the cards for their selected scale, inside the clipping view.
constexpr float CARD_TOP = 10.0f;
constexpr float SCROLL_HEIGHT = LevelCard::HEIGHT + 2 * CARD_TOP;

const engine::Color MARKER_BONUS(1.0f, 0.78f, 0.32f, 0.78f);
const engine::Color MARKER_BONUS_SOON(0.5f, 0.42f, 0.27f, 0.62f);
const engine::Color MARKER_UNLOCKED(0.52f, 0.63f, 0.66f, 0.7f);
const engine::Color MARKER_LOCKED(0.25f, 0.32f, 0.34f, 0.62f);

std::string upper(const std::string &text) {
    return engine::to_upper(text, engine::TranslationServer::process().get_locale());
}

template <class T>
T *named(engine::Control *parent, T *child, const char *name, engine::Node *owner) {
    child->set_name(name);
    parent->add_child(child);
    child->set_owner(owner);
    child->set_unique_name_in_owner(true);
    return child;
}

engine::Button *make_button(engine::Control *parent, const char *name, engine::Node *owner,
                            engine::Color background, engine::Color border) {
    auto *button = named(parent, new engine::Button(), name, owner);
    button->set_auto_translate(false);
    button->set_focus_mode(engine::Control::FocusMode::All);
    button->add_theme_stylebox_override("normal", flat_box(background, border, 1, 10));
    button->add_theme_stylebox_override("hover",
                                        flat_box(lightened(background, 0.12f), border, 1, 10));
    button->add_theme_stylebox_override("pressed",
                                        flat_box(darkened(background, 0.2f), border, 1, 10));
    button->add_theme_stylebox_override("disabled",
                                        flat_box(with_alpha(background, 0.6f), border, 1, 10));
    // Where a key or a controller moved the focus is always plain to see.
    auto focus = flat_box({0, 0, 0, 0}, {0.94f, 0.99f, 1.0f, 0.95f}, 2, 12);
    focus->draw_center = false;
    focus->expand_margin = {4, 4, 4, 4};
    button->add_theme_stylebox_override("focus", focus);
    button->add_theme_color_override("font_color", TEXT);
    button->add_theme_color_override("font_hover_color", TEXT);
    button->add_theme_color_override("font_pressed_color", TEXT);
    button->add_theme_color_override("font_focus_color", TEXT);
    button->add_theme_color_override("font_disabled_color", {0.6f, 0.68f, 0.7f, 1.0f});
    return button;
}

}  // namespace

const std::array<CourseMenu::Difficulty, 4> CourseMenu::DIFFICULTIES = {{
    {"EASY", 1, 12, engine::Color::from_rgb24(0x41e9ff), "FOUNDATIONS", "LEVELS 01 - 12"},
    {"MEDIUM", 13, 24, engine::Color::from_rgb24(0xffbd52), "MOMENTUM", "LEVELS 13 - 24"},
    {"HARD", 25, 36, engine::Color::from_rgb24(0xff6478), "MASTERY", "LEVELS 25 - 36"},
    {"BONUS", 37, 37, engine::Color::from_rgb24(0xffd166), "BONUS COURSE", "SPECIAL LEVEL"},
}};

CourseMenu::CourseMenu() {
    set_name("CourseMenu");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MouseFilter::Pass);
    _build();
}

CourseMenu::~CourseMenu() {
    for (auto *tween : {&_scroll_tween, &_launch_tween, &_fade_tween, &_intro_tween})
        if (*tween) (*tween)->kill();
}

// ---------------------------------------------------------------------------------------------
// The course table's arithmetic

int CourseMenu::_difficulty_for_level(int level) {
    if (level > MAIN_LEVEL_COUNT) return 3;
    return std::clamp((level - 1) / LEVELS_PER_DIFFICULTY, 0, 3);
}

engine::Color CourseMenu::accent_for_level(int level) {
    return DIFFICULTIES[std::size_t(_difficulty_for_level(level))].accent;
}

float CourseMenu::scroll_target(int level, int card_count, float view_width, float range) {
    const int index = std::clamp(level - 1, 0, std::max(0, card_count - 1));
    const float target = CARD_INSET + float(index) * CARD_STEP - (view_width - CARD_WIDTH) / 2.0f;
    return std::clamp(target, 0.0f, std::max(0.0f, range));
}

int CourseMenu::nearest_card(float scroll, float view_width, int card_count) {
    const float centre = scroll + view_width / 2.0f;
    // std::round takes halves away from zero: a centre exactly between two cards picks the
    // later one.
    const int index = int(std::round((centre - CARD_INSET - CARD_WIDTH / 2.0f) / CARD_STEP));
    return std::clamp(index, 0, std::max(0, card_count - 1));
}

// ---------------------------------------------------------------------------------------------
// Building the page

void CourseMenu::_build() {
    _background = named(this, new SkyBackdrop(SKY), "BackgroundArt", this);
    _background->set_mouse_filter(MouseFilter::Ignore);

    _layout_root = named(this, new engine::Control(), "Layout", this);
    _layout_root->set_mouse_filter(MouseFilter::Ignore);

    // The featured picture's stage, to the right of the detail panel.
    _hero = named(_layout_root, new engine::Control(), "HeroStage", this);
    _hero->set_mouse_filter(MouseFilter::Ignore);
    _hero->set_clip_contents(true);
    _hero_placeholder = named(_hero, new CoursePlaceholderArt(), "HeroPlaceholder", this);
    _hero_placeholder->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    for (auto **picture : {&_hero_back, &_hero_front}) {
        *picture = named(_hero, new engine::TextureRect(),
                         picture == &_hero_back ? "HeroBack" : "HeroFront", this);
        (*picture)->set_mouse_filter(MouseFilter::Ignore);
        (*picture)->set_expand_mode(engine::TextureRect::ExpandMode::IgnoreSize);
        (*picture)->set_stretch_mode(engine::TextureRect::StretchMode::KeepAspectCovered);
        (*picture)->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    }
    _hero_frame = named(_layout_root, new engine::Panel(), "HeroFrame", this);
    _hero_frame->set_mouse_filter(MouseFilter::Ignore);

    // The detail panel of the selected course.
    _detail = named(_layout_root, new engine::Panel(), "DetailPanel", this);
    _detail->set_mouse_filter(MouseFilter::Ignore);
    _detail->add_theme_stylebox_override("panel", flat_box(GLASS, GLASS_EDGE, 1, 16));
    _number = make_label(_detail, "SelectedNumber", TEXT, 58);
    _difficulty_badge = named(_detail, new engine::PanelContainer(), "DifficultyBadge", this);
    _difficulty_badge->set_mouse_filter(MouseFilter::Ignore);
    _difficulty = make_label(_difficulty_badge, "SelectedDifficulty", TEXT, 13);
    _difficulty->set_owner(this);
    _difficulty->set_unique_name_in_owner(true);
    _difficulty->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    _title = make_label(_detail, "SelectedTitle", TEXT, 34);
    _state = make_label(_detail, "SelectedState", TEXT, 14);
    _best_caption = make_label(_detail, "BestCaption", MUTED, 12);
    _best = make_label(_detail, "SelectedBest", TEXT, 24);
    for (engine::Label *label : {_number, _title, _state, _best_caption, _best}) {
        label->set_owner(this);
        label->set_unique_name_in_owner(true);
    }
    _play = make_button(_detail, "PlayButton", this, engine::Color::from_rgb24(0x41e9ff),
                        engine::Color::from_rgb24(0x41e9ff));
    _play->add_theme_font_size_override("font_size", 20);
    _play->add_theme_color_override("font_color", {0.02f, 0.06f, 0.08f, 1.0f});
    _play->add_theme_color_override("font_hover_color", {0.02f, 0.06f, 0.08f, 1.0f});
    _play->add_theme_color_override("font_focus_color", {0.02f, 0.06f, 0.08f, 1.0f});
    _play->add_theme_color_override("font_pressed_color", {0.02f, 0.06f, 0.08f, 1.0f});

    // The progress header and the two page buttons.
    _progress_caption = make_label(_layout_root, "ProgressCaption", MUTED, 12);
    _progress_count = make_label(_layout_root, "ProgressCount", TEXT, 30);
    _progress_hint =
        make_label(_layout_root, "ProgressHint", engine::Color::from_rgb24(0x6e878c), 12);
    for (engine::Label *label : {_progress_caption, _progress_count, _progress_hint}) {
        label->set_owner(this);
        label->set_unique_name_in_owner(true);
    }
    // Numbers and times read left to right in every language.
    for (engine::Label *label : {_number, _best, _progress_count})
        label->set_text_direction(engine::TextDirection::LeftToRight);
    _progress_bar = named(_layout_root, new engine::ProgressBar(), "ProgressBar", this);
    _progress_bar->set_mouse_filter(MouseFilter::Ignore);
    _progress_bar->set_min(0);
    _progress_bar->set_max(MAIN_LEVEL_COUNT);
    _progress_bar->set_show_percentage(false);
    _progress_bar->add_theme_stylebox_override("background",
                                               flat_box({1, 1, 1, 0.12f}, {0, 0, 0, 0}, 0, 3));
    _progress_bar->add_theme_stylebox_override(
        "fill", flat_box(engine::Color::from_rgb24(0x63f0be), {0, 0, 0, 0}, 0, 3));
    _settings_button =
        make_button(_layout_root, "SettingsButton", this, GLASS, {0.7f, 0.9f, 1.0f, 0.28f});
    _community_button =
        make_button(_layout_root, "CommunityButton", this, GLASS, {0.7f, 0.9f, 1.0f, 0.28f});
    for (engine::Button *button : {_settings_button, _community_button})
        button->add_theme_font_size_override("font_size", 15);

    // The carousel.
    _carousel_block = named(_layout_root, new engine::Control(), "CarouselBlock", this);
    _carousel_block->set_mouse_filter(MouseFilter::Ignore);
    _carousel_range = make_label(_carousel_block, "CarouselRange", MUTED, 13);
    // A count in words takes its direction from its words, so an untranslated "36 LEVELS"
    // does not read "LEVELS 36" on a right-to-left page.
    _carousel_range->set_text_direction(engine::TextDirection::Auto);
    _carousel_range->set_owner(this);
    _carousel_range->set_unique_name_in_owner(true);
    _scroll = named(_carousel_block, new engine::ScrollContainer(), "LevelsScroll", this);
    _scroll->set_vertical_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    _scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::ShowNever);
    // The cards stand on a number line: course 1 first whatever the reading direction, so
    // the scroll arithmetic holds in every language.
    _scroll->set_layout_direction(LayoutDirection::LeftToRight);
    _cards_row = named(_scroll, new engine::Control(), "CardsRow", this);
    _cards_row->set_mouse_filter(MouseFilter::Ignore);
    _markers = named(_carousel_block, new engine::Control(), "PageMarkers", this);
    _markers->set_mouse_filter(MouseFilter::Ignore);
    _markers->set_layout_direction(LayoutDirection::LeftToRight);

    _fade = named(this, new engine::ColorRect({0.01f, 0.03f, 0.05f, 1.0f}), "Fade", this);
    _fade->set_mouse_filter(MouseFilter::Ignore);
    _fade->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _fade->set_visible(false);

    auto &loader = engine::ResourceLoader::instance();
    if (auto scene = loader.load_scene(SETTINGS_OVERLAY)) {
        if (auto *overlay = dynamic_cast<engine::Control *>(scene->instantiate())) {
            overlay->set_name("ControlSettingsOverlay");
            add_child(overlay);
            overlay->set_visible(false);
            _settings_overlay = overlay;
        }
    }
}

void CourseMenu::_size_changed() {
    engine::Control::_size_changed();
    _layout();
}

void CourseMenu::_layout() {
    if (!_layout_root) return;
    const engine::Vector2 page = size();
    if (page.x <= 0 || page.y <= 0) return;
    _scale = std::clamp(std::min(page.x / DESIGN_WIDTH, page.y / DESIGN_HEIGHT), 0.5f, 2.0f);
    const float s = _scale;
    // The layout is made at the design size, widened to the window's shape, and drawn scaled.
    const float w = page.x / s, h = page.y / s;
    _layout_root->set_rect({{0, 0}, {w, h}});
    _layout_root->set_scale({s, s});
    _background->set_size(page + engine::Vector2(40, 28));

    // Placed for left-to-right reading; a right-to-left language sees the page mirrored, the
    // header and the detail panel on the right and the page buttons on the left. The card row
    // and its markers keep course 1 on the left (see `_build`).
    const bool rtl = is_layout_rtl();
    auto place = [rtl](engine::Control *control, engine::Rect2 rect, float across) {
        if (rtl) rect.position.x = across - rect.position.x - rect.size.x;
        control->set_rect(rect);
    };

    const float margin = 56.0f;
    const float top = 30.0f;
    // Text boxes are as tall as their lines, so each starts where the one above it ends.
    place(_progress_caption, {{margin, top - 2}, {300, 18}}, w);
    place(_progress_count, {{margin, top + 16}, {220, 40}}, w);
    place(_progress_bar, {{margin, top + 60}, {260, 5}}, w);
    place(_progress_hint, {{margin, top + 70}, {420, 18}}, w);
    const engine::Vector2 button_size(168, 46);
    place(_settings_button, {{w - margin - button_size.x, top + 8}, button_size}, w);
    place(_community_button, {{w - margin - 2 * button_size.x - 12, top + 8}, button_size}, w);
    for (engine::Button *button : {_settings_button, _community_button}) {
        button->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
        button->set_clip_text(true);
    }

    const float carousel_height = 22 + SCROLL_HEIGHT + 14;
    const float carousel_top = h - carousel_height - 14;
    const float body_top = top + 104;
    const float body_height = std::max(200.0f, carousel_top - body_top - 16);
    const float detail_width = 460.0f;
    place(_detail, {{margin, body_top}, {detail_width, body_height}}, w);
    const engine::Rect2 hero = {{margin + detail_width + 24, body_top},
                                {w - 2 * margin - detail_width - 24, body_height}};
    place(_hero, hero, w);
    _hero_home = _hero->position();
    _hero_frame->set_rect(_hero->rect());
    auto frame = flat_box({0, 0, 0, 0}, {1, 1, 1, 0.14f}, 1, 2);
    frame->draw_center = false;
    _hero_frame->add_theme_stylebox_override("panel", frame);

    const float inner = detail_width - 56;
    place(_number, {{28, 8}, {160, 80}}, detail_width);
    place(_title, {{28, 92}, {inner, 46}}, detail_width);
    place(_state, {{28, 142}, {inner, 22}}, detail_width);
    place(_best_caption, {{28, body_height - 132}, {inner, 18}}, detail_width);
    place(_best, {{28, body_height - 114}, {inner, 32}}, detail_width);
    place(_play, {{28, body_height - 74}, {inner, 52}}, detail_width);

    _carousel_block->set_rect({{0, carousel_top}, {w, carousel_height}});
    _carousel_range->set_rect({{margin, 0}, {w - 2 * margin, 20}});
    _scroll->set_rect(
        {{margin - CARD_INSET - 6, 20}, {w - 2 * (margin - CARD_INSET - 6), SCROLL_HEIGHT}});
    _markers->set_rect({{margin, 24 + SCROLL_HEIGHT}, {w - 2 * margin, MARKER_HEIGHT}});
    _update_page_markers();
    _update_focus_neighbours();
    _update_pivots();
    if (_cards_built) _fill_detail(_selected_level);
}

void CourseMenu::_update_pivots() {
    _hero->set_pivot_offset(_hero->size() * 0.5f);
    for (engine::TextureRect *picture : {_hero_back, _hero_front})
        picture->set_pivot_offset(_hero->size() * 0.5f);
    _hero_placeholder->set_pivot_offset(_hero->size() * 0.5f);
}

engine::AudioStreamPlayer *CourseMenu::_make_player(const char *name, const char *path) {
    auto *player = new engine::AudioStreamPlayer();
    player->set_name(name);
    player->set_bus("SFX");
    // No sound packaged: the player plays nothing.
    if (engine::resource_exists(path))
        player->set_stream(
            engine::ResourceLoader::instance().load(path).get<engine::AudioStream>());
    add_child(player);
    return player;
}

void CourseMenu::_play_sound(engine::AudioStreamPlayer *player) {
    if (!player) return;
    player->stop();
    player->play();
}

// ---------------------------------------------------------------------------------------------
// Entering the page

void CourseMenu::_ready() {
    _levels = services().find<LevelManager>();
    _game_settings = services().find<GameSettings>();
    if (auto *audio = services().find<AudioManager>()) audio->enter_menu();

    _scroll_sfx = _make_player("MenuScrollSfx", SCROLL_SOUND);
    _select_sfx = _make_player("MenuSelectSfx", SELECT_SOUND);
    if (engine::Node *template_card = find_child("LevelCardTemplate", true, false))
        template_card->queue_free();

    _connect();
    if (!_levels) {
        engine::log_error("Course menu opened without the course table");
        return;
    }
    _visible_count = _levels->bonus_levels_visible() ? TOTAL_LEVELS : MAIN_LEVEL_COUNT;
    _selected_level = _initial_selected_level();
    _refresh_progress();
    _render_level_cards();
    _select_level(_selected_level, false);
    _layout();
    _play_intro();
    _maybe_open_control_setup();
    set_process(true);
    set_process_input(true);
    set_process_unhandled_input(true);

    // Once the frame's layout has settled: the carousel glides from its start to the selected
    // card, then the focus goes where it belongs.
    engine::WeakRef<CourseMenu> self(this);
    tree()->call_deferred([self] {
        if (!self || !self->is_inside_tree()) return;
        self->_scroll_to_level(self->_selected_level);
        self->_focus_initial_control();
    });
}

void CourseMenu::_connect() {
    _play->pressed.connect([this] { _start_level(_selected_level); });
    _community_button->pressed.connect([this] { _open_home(); });
    _settings_button->pressed.connect([this] { _open_settings(); });
    _scroll->scroll_ended.connect([this] { _snap_carousel_to_nearest(); });
    resized.connect([this] { _update_pivots(); });
    if (_levels) {
        _levels->progress_changed.connect(this, &CourseMenu::_refresh_progress);
        _levels->best_time_changed.connect(this, &CourseMenu::_refresh_best_time);
        _levels->level_load_failed.connect(this, &CourseMenu::_on_level_load_failed);
    }
    if (engine::Input *input = engine::Input::get()) {
        engine::WeakRef<CourseMenu> self(this);
        input->joy_connection_changed.connect(this, [self](int, bool connected) {
            if (!connected || !self || !self->is_visible_in_tree()) return;
            self->tree()->call_deferred([self] {
                if (self && self->is_inside_tree()) self->_focus_initial_control();
            });
        });
    }
    if (auto *overlay = dynamic_cast<ControlSettingsOverlay *>(_settings_overlay))
        overlay->closed.connect(this, &CourseMenu::_on_settings_closed);
}

int CourseMenu::_initial_selected_level() const {
    if (!_levels) return 1;
    if (_levels->bonus_levels_visible()) {
        for (int level = LevelManager::BONUS_LEVEL_START; level <= LevelManager::BONUS_LEVEL_END;
             ++level)
            if (LevelManager::is_level_available(level) && !_levels->is_level_completed(level))
                return level;
        return LevelManager::BONUS_LEVEL_START;
    }
    return std::clamp(_levels->max_unlocked_level(), 1, MAIN_LEVEL_COUNT);
}

// ---------------------------------------------------------------------------------------------
// The carousel

std::shared_ptr<const engine::Texture> CourseMenu::_level_texture(int level) {
    std::string path = LevelManager::screenshot_path(level);
    if (!engine::resource_exists(path)) path = LevelManager::fallback_thumbnail_path(level);
    if (path.empty() || !engine::resource_exists(path)) return nullptr;
    auto found = _textures.find(path);
    if (found != _textures.end()) return found->second;
    auto texture = engine::ResourceLoader::instance().load(path).get<engine::Texture>();
    _textures[path] = texture;
    return texture;
}

void CourseMenu::_render_level_cards() {
    if (!_levels) return;
    _visible_count = _levels->bonus_levels_visible() ? TOTAL_LEVELS : MAIN_LEVEL_COUNT;
    // Everything goes before anything is added, so card and marker i stand for course i + 1.
    for (engine::Node *child : _cards_row->children()) {
        _cards_row->remove_child(child);
        child->queue_free();
    }
    for (engine::Node *child : _markers->children()) {
        _markers->remove_child(child);
        child->queue_free();
    }
    auto &loader = engine::ResourceLoader::instance();
    auto scene = loader.load_scene(LevelCard::PATH);
    for (int n = 1; n <= _visible_count; ++n) {
        auto *card = scene ? dynamic_cast<LevelCard *>(scene->instantiate()) : nullptr;
        if (!card) card = new LevelCard();
        card->set_name(engine::safe_format("Card%02d", {n}));
        const engine::Vector2 home(CARD_INSET + float(n - 1) * CARD_STEP, CARD_TOP);
        card->set_position(home + engine::Vector2(0, 12));
        card->set_modulate({1, 1, 1, 0});
        _cards_row->add_child(card);
        card->configure(n, LevelManager::level_title(n), _level_texture(n),
                        _levels->is_level_unlocked(n), _levels->is_level_completed(n),
                        LevelManager::format_time(_levels->best_time_seconds(n)),
                        LevelManager::difficulty_label(n), accent_for_level(n),
                        LevelManager::is_bonus_level(n), LevelManager::is_level_available(n));
        engine::WeakRef<LevelCard> weak(card);
        card->pressed.connect(this, [this, n] { _on_card_pressed(n); });
        card->highlighted.connect(this, &CourseMenu::_on_card_highlighted);
        auto entrance = card->create_tween();
        entrance->set_parallel(true);
        entrance->set_trans(engine::Tween::TRANS_QUAD)->set_ease(engine::Tween::EASE_OUT);
        const double delay = double(n - 1) * 0.012;
        entrance
            ->tween_method<float>(
                card,
                [weak](const float &a) {
                    if (weak) weak->set_modulate({1, 1, 1, a});
                },
                0.0f, 1.0f, 0.22)
            ->set_delay(delay);
        entrance
            ->tween_method<float>(
                card,
                [weak, home](const float &y) {
                    if (weak) weak->set_position({home.x, home.y + y});
                },
                12.0f, 0.0f, 0.24)
            ->set_delay(delay);

        auto *marker = new engine::ColorRect();
        marker->set_name(engine::safe_format("Marker%02d", {n}));
        marker->set_mouse_filter(MouseFilter::Ignore);
        _markers->add_child(marker);
    }
    const float content_width = CARD_INSET * 2 + float(_visible_count) * CARD_STEP - CARD_GAP;
    _cards_row->set_custom_minimum_size({content_width, SCROLL_HEIGHT});
    _cards_built = true;
    _update_card_frames();
    _update_page_markers();
    _update_focus_neighbours();
}

std::vector<LevelCard *> CourseMenu::cards() const {
    std::vector<LevelCard *> found;
    for (engine::Node *child : _cards_row->children())
        if (auto *card = dynamic_cast<LevelCard *>(child)) found.push_back(card);
    return found;
}

LevelCard *CourseMenu::card(int level) const {
    for (LevelCard *c : cards())
        if (c->get_meta("level").as_int(0) == level) return c;
    return nullptr;
}

std::vector<engine::ColorRect *> CourseMenu::markers() const {
    std::vector<engine::ColorRect *> found;
    for (engine::Node *child : _markers->children())
        if (auto *marker = dynamic_cast<engine::ColorRect *>(child)) found.push_back(marker);
    return found;
}

void CourseMenu::_select_level(int level, bool animate_scroll) {
    const int previous = _selected_level;
    _selected_level = std::clamp(level, 1, std::max(1, _visible_count));
    _fill_detail(_selected_level);
    _update_card_frames();
    _update_page_markers();
    _update_focus_neighbours();
    if (animate_scroll) _scroll_to_level(_selected_level);
    if (_selected_level != previous) {
        const std::int64_t now = _now_msec();
        if (now - _last_selection_sound >= MENU_SCROLL_SFX_INTERVAL_MSEC) {
            _last_selection_sound = now;
            ++_selection_sounds;
            _play_sound(_scroll_sfx);
        }
    }
}

void CourseMenu::_update_card_frames() {
    for (LevelCard *c : cards()) c->set_selected(c->level() == _selected_level);
}

void CourseMenu::_update_page_markers() {
    if (!_levels) return;
    const std::vector<engine::ColorRect *> all = markers();
    float x = 0;
    std::vector<float> widths;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int n = int(i) + 1;
        engine::Color colour;
        float width = 18;
        if (n == _selected_level) {
            colour = accent_for_level(n);
            width = 30;
        } else if (LevelManager::is_bonus_level(n)) {
            colour = LevelManager::is_level_available(n) ? MARKER_BONUS : MARKER_BONUS_SOON;
        } else {
            colour = _levels->is_level_unlocked(n) ? MARKER_UNLOCKED : MARKER_LOCKED;
        }
        all[i]->set_color(colour);
        widths.push_back(width);
    }
    // A centred row, 5 px apart.
    float total = 0;
    for (float width : widths) total += width;
    total += 5.0f * float(std::max<std::size_t>(widths.size(), 1) - 1);
    x = std::max(0.0f, (_markers->size().x - total) * 0.5f);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i]->set_rect({{x, 0}, {widths[i], MARKER_HEIGHT}});
        x += widths[i] + 5.0f;
    }
}

void CourseMenu::_stop_scroll() {
    if (_scroll_tween) _scroll_tween->kill();
    _scroll_tween.reset();
}

void CourseMenu::_scroll_to_level(int level) {
    if (!is_inside_tree()) return;
    if (engine::GuiViewport *gui = gui_viewport()) gui->update_layout();
    const int count = int(cards().size());
    const float view = _scroll->size().x;
    const float range = std::max(0.0f, _cards_row->combined_minimum_size().x - view);
    const float target = std::floor(scroll_target(level, count, view, range));
    _stop_scroll();
    _scroll_tween = create_tween();
    _scroll_tween->set_trans(engine::Tween::TRANS_CUBIC)->set_ease(engine::Tween::EASE_OUT);
    _scroll_tween->tween_method<float>(
        _scroll, [this](const float &x) { _scroll->set_h_scroll(x); }, _scroll->h_scroll(), target,
        0.32);
}

void CourseMenu::_request_snap() {
    const int generation = ++_snap_generation;
    engine::WeakRef<CourseMenu> self(this);
    tree()->create_timer(SNAP_DELAY)->timeout.connect([self, generation] {
        // A later request replaces this one.
        if (!self || self->_snap_generation != generation) return;
        self->_snap_carousel_to_nearest();
    });
}

void CourseMenu::_snap_carousel_to_nearest() {
    if (_touching) return;
    const int count = int(cards().size());
    if (count == 0) return;
    const float view = _scroll->size().x;
    const float range = std::max(0.0f, _cards_row->combined_minimum_size().x - view);
    const float s = std::clamp(_scroll->h_scroll(), 0.0f, range);
    if (s <= CAROUSEL_EDGE_SNAP_DISTANCE) {
        _stop_scroll();
        _scroll->set_h_scroll(0);
        return;
    }
    if (range - s <= CAROUSEL_EDGE_SNAP_DISTANCE) {
        _stop_scroll();
        _scroll->set_h_scroll(std::round(range));
        return;
    }
    _select_level(nearest_card(s, view, count) + 1, true);
}

bool CourseMenu::_inside_carousel(const engine::Vector2 &point) const {
    if (!_scroll->is_visible_in_tree() || !_scroll->global_rect().has_point(point)) return false;
    engine::GuiViewport *gui = gui_viewport();
    engine::Control *under = gui ? gui->control_at(point) : nullptr;
    return under && (under == _scroll || _scroll->is_ancestor_of(under));
}

void CourseMenu::_on_carousel_gui_input(const engine::InputEvent &event) {
    if (_setup_open) return;
    auto *touch = event.as<engine::InputEventScreenTouch>();
    auto *button = event.as<engine::InputEventMouseButton>();
    const bool left = button && button->button_index == engine::MouseButton::Left;
    if ((touch && touch->pressed) || (left && button->pressed)) {
        // The finger takes over from a running glide.
        _stop_scroll();
        _touching = true;
        _mouse_down = left;
        _drag_distance = 0;
        return;
    }
    if ((touch && !touch->pressed) || (left && !button->pressed)) {
        _touching = false;
        _mouse_down = false;
        if (_drag_distance >= CAROUSEL_DRAG_THRESHOLD)
            _card_suppressed_until = _now_msec() + CARD_SUPPRESS_MSEC;
        _request_snap();
        return;
    }
    if (button && button->pressed && button->is_wheel()) {
        _request_snap();
        return;
    }
    engine::Vector2 moved;
    if (auto *drag = event.as<engine::InputEventScreenDrag>()) {
        moved = drag->relative;
    } else if (auto *motion = event.as<engine::InputEventMouseMotion>()) {
        if (!(motion->button_mask & engine::mouse_button_bit(engine::MouseButton::Left))) return;
        moved = motion->relative;
        // The view drags under a finger by itself; the mouse drags it here, in the layout's
        // own pixels.
        if (_mouse_down) _scroll->set_h_scroll(_scroll->h_scroll() - moved.x / _scale);
    } else {
        return;
    }
    _drag_distance += moved.length();
    if (_drag_distance >= CAROUSEL_DRAG_THRESHOLD)
        _card_suppressed_until = _now_msec() + CARD_SUPPRESS_MSEC;
}

void CourseMenu::_on_card_pressed(int level) {
    if (_setup_open || _now_msec() < _card_suppressed_until) return;
    LevelCard *pressed = card(level);
    if (!pressed || !pressed->consume_tap()) return;
    _select_level(level, true);
}

void CourseMenu::_on_card_highlighted(int level) {
    if (_setup_open) return;
    LevelCard *highlighted = card(level);
    const bool focused = highlighted && highlighted->has_focus();
    _select_level(level, focused);
}

void CourseMenu::_step_level(int direction) {
    if (_launching || _setup_open) return;
    _select_level(std::clamp(_selected_level + direction, 1, std::max(1, _visible_count)), true);
}

// ---------------------------------------------------------------------------------------------
// The detail panel, the featured picture and the progress header

void CourseMenu::_fill_detail(int n) {
    if (!_levels) return;
    const bool bonus = LevelManager::is_bonus_level(n);
    const bool unlocked = _levels->is_level_unlocked(n);
    const bool available = LevelManager::is_level_available(n);
    const bool completed = _levels->is_level_completed(n);
    const engine::Color accent = accent_for_level(n);
    const float inner = _detail->size().x - 56;

    _number->set_text(bonus ? engine::tr("Bonus") : engine::safe_format("%02d", {n}));
    _number->add_theme_color_override("font_color", accent);
    fit_font(_number, 58, 164, 24);
    _title->set_text(upper(engine::tr(LevelManager::level_title(n))));
    fit_font(_title, 34, std::max(40.0f, inner), 14);
    _difficulty->set_text(engine::tr(LevelManager::difficulty_label(n)));
    _difficulty->add_theme_color_override("font_color", accent);
    auto badge =
        flat_box(with_alpha(darkened(accent, 0.76f), 0.91f), with_alpha(accent, 0.92f), 1, 10);
    badge->set_content_margin(engine::Side::Left, 12);
    badge->set_content_margin(engine::Side::Right, 12);
    badge->set_content_margin(engine::Side::Top, 4);
    badge->set_content_margin(engine::Side::Bottom, 4);
    _difficulty_badge->add_theme_stylebox_override("panel", badge);
    _difficulty_badge->set_size(_difficulty_badge->combined_minimum_size());
    // At the panel's far edge from the course number, in either reading direction.
    const float badge_width = _difficulty_badge->size().x;
    const float badge_x = std::max(190.0f, _detail->size().x - 28 - badge_width);
    _difficulty_badge->set_position(
        {is_layout_rtl() ? _detail->size().x - badge_x - badge_width : badge_x, 40});
    _best_caption->set_text(engine::tr("BEST TIME"));
    _best->set_text(LevelManager::format_time(_levels->best_time_seconds(n)));

    struct State {
        bool holds;
        const char *text;
        engine::Color colour;
    };
    const State states[] = {
        {!available, "COMING SOON", engine::Color::from_rgb24(0x9aa8aa)},
        {completed, bonus ? "BONUS CLEARED" : "CLEARED", engine::Color::from_rgb24(0x63f2b0)},
        {unlocked, bonus ? "BONUS READY" : "READY", accent},
        {true, "LOCKED", engine::Color::from_rgb24(0x82939a)},
    };
    const State &state = *std::find_if(std::begin(states), std::end(states),
                                       [](const State &row) { return row.holds; });
    _state->set_text(engine::tr(state.text));
    _state->add_theme_color_override("font_color", state.colour);

    _play->set_disabled(!(unlocked && available) || _launching);
    _play->set_text(engine::tr(!available ? "COMING SOON"
                               : unlocked ? (bonus ? "PLAY BONUS  >" : "PLAY  >")
                                          : "LOCKED"));
    const engine::Color off = engine::Color::from_rgb24(0x344248);
    const engine::Color normal = unlocked ? accent : off;
    const engine::Color border =
        unlocked ? lightened(accent, 0.16f) : engine::Color::from_rgb24(0x53636a);
    const engine::Color hover = unlocked ? lightened(accent, 0.16f) : off;
    _play->add_theme_stylebox_override("normal", flat_box(normal, border, 1, 10));
    _play->add_theme_stylebox_override("hover", flat_box(hover, border, 1, 10));
    _play->add_theme_stylebox_override("pressed", flat_box(darkened(normal, 0.12f), border, 1, 10));
    _play->add_theme_stylebox_override("disabled", flat_box(off, border, 1, 10));
    const engine::Color ink = unlocked ? engine::Color(0.02f, 0.06f, 0.08f, 1.0f) : MUTED;
    for (const char *item : {"font_color", "font_hover_color", "font_focus_color",
                             "font_pressed_color", "font_disabled_color"})
        _play->add_theme_color_override(item, ink);

    _hero_placeholder->set_course(n, accent);
    auto hero_frame = flat_box({0, 0, 0, 0}, with_alpha(accent, 0.55f), 1, 2);
    hero_frame->draw_center = false;
    _hero_frame->add_theme_stylebox_override("panel", hero_frame);
    _set_featured_texture(_level_texture(n));
}

std::shared_ptr<const engine::Texture> CourseMenu::featured_texture() const {
    return _hero_front->texture();
}

void CourseMenu::_set_featured_texture(std::shared_ptr<const engine::Texture> texture) {
    if (!texture) return;
    if (!_hero_front->texture()) {
        _hero_front->set_texture(texture);
        _hero_back->set_texture(texture);
        _hero_placeholder->set_visible(false);
        return;
    }
    if (_hero_front->texture() == texture) return;
    if (_fade_tween) _fade_tween->kill();
    _hero_back->set_texture(_hero_front->texture());
    _set_alpha(_hero_back, 1.0f);
    _hero_back->set_scale(_hero_front->scale());
    _hero_front->set_texture(texture);
    _set_alpha(_hero_front, 0.0f);
    _hero_front->set_scale({1.035f, 1.035f});
    _fade_tween = create_tween();
    _fade_tween->set_parallel(true);
    _fade_tween->set_trans(engine::Tween::TRANS_QUAD)->set_ease(engine::Tween::EASE_OUT);
    auto alpha = [this](engine::Control *c) {
        return [this, c](const float &a) { _set_alpha(c, a); };
    };
    auto scale = [](engine::Control *c) { return [c](const float &k) { c->set_scale({k, k}); }; };
    _fade_tween->tween_method<float>(_hero_front, alpha(_hero_front), 0.0f, 1.0f, 0.34);
    _fade_tween->tween_method<float>(_hero_front, scale(_hero_front), 1.035f, 1.0f, 0.48);
    _fade_tween->tween_method<float>(_hero_back, alpha(_hero_back), 1.0f, 0.0f, 0.32);
    _fade_tween->tween_method<float>(_hero_back, scale(_hero_back), _hero_back->scale().x, 1.025f,
                                     0.42);
}

void CourseMenu::_refresh_progress() {
    if (!_levels) return;
    const int completed = _levels->max_completed_level();
    const bool bonus = _levels->bonus_levels_visible();
    _visible_count = bonus ? TOTAL_LEVELS : MAIN_LEVEL_COUNT;
    _selected_level = std::clamp(_selected_level, 1, _visible_count);
    _progress_caption->set_text(engine::tr("COURSES CLEARED"));
    _progress_count->set_text(engine::safe_format("%02d / %02d", {completed, MAIN_LEVEL_COUNT}));
    _progress_bar->set_value(completed);
    _progress_hint->set_text(engine::tr(bonus ? "BONUS COURSE UNLOCKED" : "BEST TIMES SAVED"));
    _progress_hint->add_theme_color_override(
        "font_color", engine::Color::from_rgb24(bonus ? 0xffd166 : 0x6e878c));
    _carousel_range->set_text(engine::tr(bonus ? "36 LEVELS + 1 BONUS" : "36 LEVELS"));
    _settings_button->set_text(engine::tr("SETTINGS"));
    _community_button->set_text(engine::tr("HOME"));
    if (_cards_built) {
        _render_level_cards();
        _select_level(_selected_level, false);
    }
}

void CourseMenu::_refresh_best_time(int level, double) {
    if (!_levels) return;
    if (level == _selected_level)
        _best->set_text(LevelManager::format_time(_levels->best_time_seconds(level)));
    _render_level_cards();
    _select_level(_selected_level, false);
}

// ---------------------------------------------------------------------------------------------
// Launch, the way home, settings and the setup wizard

void CourseMenu::_set_alpha(engine::Control *control, float alpha) {
    engine::Color m = control->modulate();
    m.a = alpha;
    control->set_modulate(m);
}

void CourseMenu::_start_level(int level) {
    if (_launching || _settings_open || _setup_open || !_levels ||
        !_levels->is_level_unlocked(level))
        return;
    _play_sound(_select_sfx);
    _launching = true;
    _play->set_disabled(true);
    if (_launch_tween) _launch_tween->kill();
    _fade->set_visible(true);
    _set_alpha(_fade, 0.0f);
    _launch_tween = create_tween();
    _launch_tween->set_parallel(true);
    _launch_tween->set_trans(engine::Tween::TRANS_QUAD)->set_ease(engine::Tween::EASE_IN);
    _launch_tween->tween_method<float>(
        _hero,
        [this](const float &k) {
            _hero->set_scale({k, k});
        },
        _hero->scale().x, 1.075f, 0.34);
    _launch_tween->tween_method<float>(
        _detail, [this](const float &a) { _set_alpha(_detail, a); }, _detail->modulate().a, 0.0f,
        0.22);
    _launch_tween->tween_method<float>(
        _carousel_block, [this](const float &a) { _set_alpha(_carousel_block, a); },
        _carousel_block->modulate().a, 0.0f, 0.22);
    _launch_tween->tween_method<float>(
        _fade, [this](const float &a) { _set_alpha(_fade, a); }, 0.0f, 1.0f, 0.34);
    engine::WeakRef<CourseMenu> self(this);
    _launch_tween->chain()->tween_callback([self, level] {
        if (!self || !self->_launching || !self->_levels) return;
        self->_levels->start_level(level);
    });
}

void CourseMenu::_on_level_load_failed(int, const std::string &) {
    _launching = false;
    if (_launch_tween) _launch_tween->kill();
    _fade->set_visible(false);
    _hero->set_scale({1, 1});
    _set_alpha(_detail, 1.0f);
    _set_alpha(_carousel_block, 1.0f);
    if (_levels)
        _play->set_disabled(!(_levels->is_level_unlocked(_selected_level) &&
                              LevelManager::is_level_available(_selected_level)));
}

void CourseMenu::_open_home() {
    if (_launching || _settings_open || _setup_open) return;
    _play_sound(_select_sfx);
    if (auto *transition = services().find<SceneTransition>()) {
        const engine::Error error =
            transition->change_scene(HOME_PAGE, "VELMORA", "Choose your next adventure.");
        if (error != engine::OK) return;
        _launching = true;
        engine::WeakRef<CourseMenu> self(this);
        transition->transition_failed.connect(
            this,
            [self](std::string, std::string) {
                if (self) self->_launching = false;
            },
            engine::CONNECT_ONE_SHOT);
        return;
    }
    tree()->change_scene_to_file(HOME_PAGE);
}

void CourseMenu::_open_settings() {
    if (_settings_open || _setup_open || _launching) return;
    auto *overlay = dynamic_cast<ControlSettingsOverlay *>(_settings_overlay);
    if (!overlay) return;
    _settings_open = true;
    overlay->open();
}

void CourseMenu::_on_settings_closed() {
    _settings_open = false;
    _settings_button->grab_focus();
}

void CourseMenu::_maybe_open_control_setup() {
    if (!engine::platform().has_user_argument("--control-setup")) return;
    if (!_game_settings || _game_settings->controls_onboarding_completed()) return;
    auto scene = engine::ResourceLoader::instance().load_scene(SETUP_WIZARD);
    auto *wizard = scene ? dynamic_cast<ControlSetupOverlay *>(scene->instantiate()) : nullptr;
    if (!wizard) return;
    _setup_open = true;
    _setup_wizard = wizard;
    add_child(wizard);
    wizard->closed.connect(this, &CourseMenu::_on_setup_closed);
    wizard->open();
}

void CourseMenu::_on_setup_closed() {
    _setup_open = false;
    _setup_wizard = nullptr;
    _focus_initial_control();
}

void CourseMenu::_focus_initial_control() {
    if (_settings_open || _setup_open || _launching || !is_inside_tree()) return;
    if (engine::platform().has_feature(engine::FEATURE_MOBILE)) {
        engine::Input *input = engine::Input::get();
        const bool controller = input && !input->get_connected_joypads().empty();
        const bool keyboard = input && input->has_hardware_keyboard();
        if (!controller && !keyboard) return;
    }
    if (!_play->is_disabled()) {
        _play->grab_focus();
        return;
    }
    if (LevelCard *selected = card(_selected_level); selected && !selected->is_disabled())
        selected->grab_focus();
}

void CourseMenu::_update_focus_neighbours() {
    const std::vector<LevelCard *> all = cards();
    LevelCard *selected = nullptr;
    for (std::size_t i = 0; i < all.size(); ++i) {
        LevelCard *c = all[i];
        if (c->level() == _selected_level) selected = c;
        c->set_focus_neighbor(engine::Side::Top, _play);
        const bool focusable = c->can_take_focus() || c->focus_mode() == FocusMode::All;
        auto neighbour = [&](int step) -> engine::Control * {
            if (!focusable) return nullptr;
            const int j = int(i) + step;
            if (j < 0 || j >= int(all.size())) return nullptr;
            return all[std::size_t(j)]->is_disabled() ? nullptr : all[std::size_t(j)];
        };
        c->set_focus_neighbor(engine::Side::Left, neighbour(-1));
        c->set_focus_neighbor(engine::Side::Right, neighbour(+1));
    }
    _play->set_focus_neighbor(engine::Side::Top, _settings_button);
    _play->set_focus_neighbor(engine::Side::Bottom,
                              selected && !selected->is_disabled() ? selected : nullptr);
    // The two page buttons trade sides in a mirrored page, and so do the links between them,
    // so that left still reaches the button on the left.
    const bool rtl = is_layout_rtl();
    const engine::Side towards_home = rtl ? engine::Side::Right : engine::Side::Left;
    const engine::Side towards_settings = rtl ? engine::Side::Left : engine::Side::Right;
    for (engine::Side side : {engine::Side::Left, engine::Side::Right}) {
        _settings_button->set_focus_neighbor(side, nullptr);
        _community_button->set_focus_neighbor(side, nullptr);
    }
    _settings_button->set_focus_neighbor(engine::Side::Bottom, _play);
    _settings_button->set_focus_neighbor(towards_home, _community_button);
    _community_button->set_focus_neighbor(engine::Side::Bottom, _play);
    _community_button->set_focus_neighbor(towards_settings, _settings_button);
}

// ---------------------------------------------------------------------------------------------
// Input, entrance and ambient motion

bool CourseMenu::_is_action(const engine::InputEvent &event, const char *action) const {
    engine::GuiViewport *gui = gui_viewport();
    return gui && gui->input_map().is_action_pressed(event, action);
}

std::int64_t CourseMenu::_now_msec() const {
    return tree() ? std::int64_t(tree()->clock().ticks_msec()) : 0;
}

void CourseMenu::_track_parallax(const engine::InputEvent &event) {
    if (_settings_open || _setup_open) return;
    const engine::Vector2 page = size();
    if (page.x <= 0 || page.y <= 0) return;
    engine::Vector2 point;
    if (auto *motion = event.as<engine::InputEventMouseMotion>())
        point = motion->position;
    else if (auto *drag = event.as<engine::InputEventScreenDrag>())
        point = drag->position;
    else if (auto *touch = event.as<engine::InputEventScreenTouch>(); touch && touch->pressed)
        point = touch->position;
    else
        return;
    _parallax_target = {std::clamp(point.x / page.x * 2 - 1, -1.0f, 1.0f),
                        std::clamp(point.y / page.y * 2 - 1, -1.0f, 1.0f)};
}

void CourseMenu::_input(const engine::InputEvent &event) {
    // Seen before any control handles the event, and never consumed.
    _track_parallax(event);

    engine::Vector2 point;
    bool press = false;
    if (auto *touch = event.as<engine::InputEventScreenTouch>()) {
        point = touch->position;
        press = touch->pressed;
    } else if (auto *button = event.as<engine::InputEventMouseButton>()) {
        if (event.is_emulated()) return;
        point = button->position;
        press = button->pressed &&
                (button->button_index == engine::MouseButton::Left || button->is_wheel());
    } else if (auto *drag = event.as<engine::InputEventScreenDrag>()) {
        point = drag->position;
    } else if (auto *motion = event.as<engine::InputEventMouseMotion>()) {
        if (event.is_emulated()) return;
        point = motion->position;
    } else {
        // A navigation press while nothing on the page has the focus only brings the focus
        // back; it moves nothing.
        if (_launching || _setup_open || _settings_open || event.is_echo()) return;
        engine::GuiViewport *gui = gui_viewport();
        engine::Control *focus = gui ? gui->focus_owner() : nullptr;
        if (focus && is_ancestor_of(focus)) return;
        for (const char *action :
             {engine::InputMap::UI_UP, engine::InputMap::UI_DOWN, engine::InputMap::UI_LEFT,
              engine::InputMap::UI_RIGHT, engine::InputMap::UI_ACCEPT}) {
            if (!_is_action(event, action)) continue;
            _focus_initial_control();
            tree()->set_input_as_handled();
            return;
        }
        return;
    }
    if (press ? _inside_carousel(point) : _touching) _on_carousel_gui_input(event);
}

bool CourseMenu::_handle_navigation(const engine::InputEvent &event) {
    if (_launching || _setup_open || _settings_open || event.is_echo()) return false;
    if (_is_action(event, engine::InputMap::UI_CANCEL)) {
        _open_home();
        return true;
    }
    engine::GuiViewport *gui = gui_viewport();
    engine::Control *focus = gui ? gui->focus_owner() : nullptr;
    if (focus != _play && focus != _settings_button && focus != _community_button) return false;
    for (auto [action, side, direction] :
         {std::tuple{engine::InputMap::UI_LEFT, engine::Side::Left, -1},
          std::tuple{engine::InputMap::UI_RIGHT, engine::Side::Right, +1}}) {
        if (!_is_action(event, action)) continue;
        // A link to another control moves the focus instead.
        if (focus->focus_neighbor(side)) return false;
        _step_level(direction);
        return true;
    }
    return false;
}

void CourseMenu::_gui_input(const engine::InputEvent &event) {
    // Keys and buttons the focused control did not take come up to the page.
    if (_handle_navigation(event)) accept_event();
}

void CourseMenu::_unhandled_input(const engine::InputEvent &event) {
    if (!_is_action(event, engine::InputMap::UI_CANCEL)) return;
    if (_handle_navigation(event)) tree()->set_input_as_handled();
}

void CourseMenu::_play_intro() {
    if (_intro_tween) _intro_tween->kill();
    _fade->set_visible(true);
    _set_alpha(_fade, 1.0f);
    _set_alpha(_detail, 0.0f);
    _set_alpha(_carousel_block, 0.0f);
    _intro_tween = create_tween();
    _intro_tween->set_parallel(true);
    _intro_tween->set_trans(engine::Tween::TRANS_CUBIC)->set_ease(engine::Tween::EASE_OUT);
    _intro_tween->tween_method<float>(
        _fade, [this](const float &a) { _set_alpha(_fade, a); }, 1.0f, 0.0f, 0.45);
    _intro_tween
        ->tween_method<float>(
            _detail, [this](const float &a) { _set_alpha(_detail, a); }, 0.0f, 1.0f, 0.42)
        ->set_delay(0.08);
    _intro_tween
        ->tween_method<float>(
            _carousel_block, [this](const float &a) { _set_alpha(_carousel_block, a); }, 0.0f, 1.0f,
            0.42)
        ->set_delay(0.16);
    engine::WeakRef<CourseMenu> self(this);
    _intro_tween->chain()->tween_callback([self] {
        if (self && !self->_launching) self->_fade->set_visible(false);
    });
}

void CourseMenu::_process(double delta) {
    _ambient_time += delta;
    const float follow = float(1.0 - std::exp(-4.5 * delta));
    _parallax = _parallax + (_parallax_target - _parallax) * follow;
    const float t = float(_ambient_time);
    const engine::Vector2 drift(std::sin(0.17f * t) * 3.0f, std::cos(0.13f * t) * 3.0f);
    _background->set_position(engine::Vector2(-20, -14) - _parallax * 7.0f + drift * 0.25f);
    _hero->set_position(_hero_home + _parallax * 13.0f + drift);
    _hero_frame->set_position(_hero->position());
}

void CourseMenu::_notification(int what) {
    engine::Control::_notification(what);
    if (what == engine::NOTIFICATION_TRANSLATION_CHANGED && _cards_built) {
        _refresh_progress();
        // A language of the other reading direction mirrors the page; the layout fills the
        // detail panel again.
        _layout();
    }
}

engine::Label *CourseMenu::text(const char *name) const {
    return dynamic_cast<engine::Label *>(find_child(name, true, false));
}

engine::Control *CourseMenu::part(const char *name) const {
    return dynamic_cast<engine::Control *>(find_child(name, true, false));
}

}  // namespace velmora
