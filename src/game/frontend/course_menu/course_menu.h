// The course menu page: a carousel of course cards that snaps to the card nearest its centre,
// with a page marker per course; the detail panel of the selected course with its play button;
// the featured picture; the progress header; the launch of a course behind the loading panel;
// the way back to the home screen; the settings overlay; keyboard and controller navigation;
// the page's entrance and its slow ambient motion and pointer parallax.
//
// Registered as "Menu/menu". It stores nothing: what it knows about courses comes from
// `LevelManager`. Three guards block parts of it: launching (a launch or the way home is under
// way), settings open and setup open (the touch-control setup wizard).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/ui/control.h"

namespace engine {
class AudioStreamPlayer;
class Button;
class ColorRect;
class Label;
class PanelContainer;
class ProgressBar;
class ScrollContainer;
class Texture;
class TextureRect;
class Tween;
}  // namespace engine

namespace velmora {

class CoursePlaceholderArt;
class GameSettings;
class LevelCard;
class LevelManager;

class CourseMenu final : public engine::Control {
public:
    static constexpr const char *PATH = "Menu/menu";
    static constexpr const char *HOME_PAGE = "Menu/start_screen";
    static constexpr const char *SETTINGS_OVERLAY = "Menu/control_settings_overlay";
    static constexpr const char *SETUP_WIZARD = "Menu/control_setup_overlay";
    static constexpr const char *SCROLL_SOUND = "Material/Audio/Menu/menu_scroll_wood.wav";
    static constexpr const char *SELECT_SOUND = "Material/Audio/Menu/menu_select_wood.wav";
    static constexpr const char *SKY = "Menu/Assets/menu_oak_sky.jpg";

    static constexpr int MAIN_LEVEL_COUNT = 36;
    static constexpr int BONUS_LEVEL_COUNT = 1;
    static constexpr int TOTAL_LEVELS = 37;
    static constexpr int LEVELS_PER_DIFFICULTY = 12;
    static constexpr float CARD_WIDTH = 226.0f;
    static constexpr float CARD_GAP = 14.0f;
    static constexpr float CARD_INSET = 8.0f;
    static constexpr float CARD_STEP = CARD_WIDTH + CARD_GAP;
    static constexpr float CAROUSEL_DRAG_THRESHOLD = 14.0f;
    static constexpr float CAROUSEL_EDGE_SNAP_DISTANCE = 18.0f;
    static constexpr std::int64_t MENU_SCROLL_SFX_INTERVAL_MSEC = 70;
    static constexpr std::int64_t CARD_SUPPRESS_MSEC = 260;
    static constexpr double SNAP_DELAY = 0.16;

    struct Difficulty {
        const char *key;
        int first, last;
        engine::Color accent;
        const char *title;
        const char *range;
    };
    static const std::array<Difficulty, 4> DIFFICULTIES;

    CourseMenu();
    ~CourseMenu() override;
    const char *class_name() const override { return "CourseMenu"; }

    // ---- the carousel ----
    static int _difficulty_for_level(int level);
    static engine::Color accent_for_level(int level);
    // Where the scroll must stand for the card of `level` to sit in the middle of a view
    // `view_width` wide whose scroll range is `range`.
    static float scroll_target(int level, int card_count, float view_width, float range);
    // The card nearest the middle of the view (index from 0, halves to the later card).
    static int nearest_card(float scroll, float view_width, int card_count);

    int _initial_selected_level() const;
    void _render_level_cards();
    void _select_level(int level, bool animate_scroll = true);
    void _step_level(int direction);
    void _scroll_to_level(int level);
    void _snap_carousel_to_nearest();

    // ---- the rest of the page ----
    void _start_level(int level);
    void _open_home();
    void _open_settings();
    void _focus_initial_control();

    // ---- what the page shows (tests and captures) ----
    int selected_level() const { return _selected_level; }
    int visible_count() const { return _visible_count; }
    bool is_launching() const { return _launching; }
    bool is_settings_open() const { return _settings_open; }
    bool is_setup_open() const { return _setup_open; }
    bool is_touching() const { return _touching; }
    float drag_distance() const { return _drag_distance; }
    int selection_sounds() const { return _selection_sounds; }
    std::vector<LevelCard *> cards() const;
    LevelCard *card(int level) const;
    std::vector<engine::ColorRect *> markers() const;
    engine::ScrollContainer *levels_scroll() const { return _scroll; }
    engine::Button *play_button() const { return _play; }
    engine::Button *settings_button() const { return _settings_button; }
    engine::Button *community_button() const { return _community_button; }
    engine::Control *settings_overlay() const { return _settings_overlay; }
    engine::Control *setup_wizard() const { return _setup_wizard; }
    engine::Label *text(const char *name) const;
    engine::Control *part(const char *name) const;
    std::shared_ptr<const engine::Texture> featured_texture() const;

protected:
    void _ready() override;
    void _process(double delta) override;
    void _input(const engine::InputEvent &event) override;
    void _gui_input(const engine::InputEvent &event) override;
    void _unhandled_input(const engine::InputEvent &event) override;
    void _notification(int what) override;
    void _size_changed() override;

private:
    void _build();
    void _layout();
    void _connect();
    engine::AudioStreamPlayer *_make_player(const char *name, const char *path);
    void _play_sound(engine::AudioStreamPlayer *player);

    std::shared_ptr<const engine::Texture> _level_texture(int level);
    void _fill_detail(int level);
    void _update_card_frames();
    void _update_page_markers();
    void _update_focus_neighbours();
    void _refresh_progress();
    void _refresh_best_time(int level, double seconds);
    void _set_featured_texture(std::shared_ptr<const engine::Texture> texture);
    void _update_pivots();
    void _play_intro();
    void _maybe_open_control_setup();
    void _on_setup_closed();
    void _on_settings_closed();
    void _on_level_load_failed(int level, const std::string &message);
    void _on_card_pressed(int level);
    void _on_card_highlighted(int level);
    void _on_carousel_gui_input(const engine::InputEvent &event);
    void _request_snap();
    void _stop_scroll();
    void _track_parallax(const engine::InputEvent &event);
    bool _handle_navigation(const engine::InputEvent &event);
    bool _is_action(const engine::InputEvent &event, const char *action) const;
    bool _inside_carousel(const engine::Vector2 &point) const;
    std::int64_t _now_msec() const;
    void _set_alpha(engine::Control *control, float alpha);

    LevelManager *_levels = nullptr;
    GameSettings *_game_settings = nullptr;

    int _selected_level = 1;
    int _visible_count = MAIN_LEVEL_COUNT;
    bool _touching = false;
    bool _mouse_down = false;
    float _drag_distance = 0.0f;
    std::int64_t _card_suppressed_until = 0;
    int _snap_generation = 0;
    std::int64_t _last_selection_sound = -1000;
    int _selection_sounds = 0;
    bool _cards_built = false;

    bool _launching = false;
    bool _settings_open = false;
    bool _setup_open = false;
    engine::Vector2 _parallax_target;
    engine::Vector2 _parallax;
    double _ambient_time = 0.0;
    float _scale = 1.0f;
    engine::Vector2 _hero_home;
    std::map<std::string, std::shared_ptr<const engine::Texture>> _textures;

    std::shared_ptr<engine::Tween> _scroll_tween;
    std::shared_ptr<engine::Tween> _launch_tween;
    std::shared_ptr<engine::Tween> _fade_tween;
    std::shared_ptr<engine::Tween> _intro_tween;

    engine::Control *_layout_root = nullptr;
    engine::Control *_background = nullptr;
    engine::Control *_hero = nullptr;
    CoursePlaceholderArt *_hero_placeholder = nullptr;
    engine::TextureRect *_hero_back = nullptr;
    engine::TextureRect *_hero_front = nullptr;
    engine::Control *_hero_frame = nullptr;
    engine::Control *_detail = nullptr;
    engine::PanelContainer *_difficulty_badge = nullptr;
    engine::Label *_number = nullptr;
    engine::Label *_title = nullptr;
    engine::Label *_difficulty = nullptr;
    engine::Label *_state = nullptr;
    engine::Label *_best_caption = nullptr;
    engine::Label *_best = nullptr;
    engine::Button *_play = nullptr;
    engine::Label *_progress_caption = nullptr;
    engine::Label *_progress_count = nullptr;
    engine::Label *_progress_hint = nullptr;
    engine::ProgressBar *_progress_bar = nullptr;
    engine::Control *_carousel_block = nullptr;
    engine::Label *_carousel_range = nullptr;
    engine::ScrollContainer *_scroll = nullptr;
    engine::Control *_cards_row = nullptr;
    engine::Control *_markers = nullptr;
    engine::ColorRect *_fade = nullptr;
    engine::Button *_settings_button = nullptr;
    engine::Button *_community_button = nullptr;
    engine::Control *_settings_overlay = nullptr;
    engine::Control *_setup_wizard = nullptr;
    engine::AudioStreamPlayer *_scroll_sfx = nullptr;
    engine::AudioStreamPlayer *_select_sfx = nullptr;
};

}  // namespace velmora
