// The home screen, hub of the front end: two large cards for the game's two roads (Solo through
// the course menu, Community through the community browser), the personal-best progress over
// the 37 courses, and the leaderboards, settings and player guide opened over the page, with a
// link to the maker's website, all on a drifting sky panorama that follows the pointer.
//
// While anything it opened is up, a page change runs, a setup sheet shows or the page transition
// is busy, the page is blocked: no press acts, cancel does not end the game and the focus is left
// alone. Unblocked, cancel ends the game at once. Every control is built in code when ready.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/vector2.h"
#include "engine/ui/control.h"
#include "game/frontend/home/home_layout.h"

namespace engine {
class AudioStreamPlayer;
class Button;
class ColorRect;
class Label;
}  // namespace engine

namespace velmora {

class AdventureCard;
class SkyBackdrop;

class StartScreen final : public engine::Control {
public:
    static constexpr const char *PATH = "Menu/start_screen";
    static constexpr const char *SOLO_SCENE = "Menu/menu";
    static constexpr const char *COMMUNITY_SCENE = "Community/community_level_browser";
    static constexpr const char *SETTINGS_SCENE = "Menu/control_settings_overlay";
    static constexpr const char *LEADERBOARD_SCENE = "Menu/leaderboard_overlay";
    static constexpr const char *GUIDE_SCENE = "Menu/game_guide_overlay";
    static constexpr const char *TOUCH_SETUP_SCENE = "Menu/control_setup_overlay";
    static constexpr const char *SOLO_ART = "Menu/Assets/menu_oak_sky.jpg";
    static constexpr const char *SOLO_PREVIEW = "Menu/Assets/LevelPreviews/level_05.jpg";
    static constexpr const char *COMMUNITY_PREVIEW = "Menu/Assets/LevelPreviews/level_22.jpg";
    static constexpr const char *CLICK_SOUND = "Material/Audio/Menu/menu_select_wood.wav";
    static constexpr const char *DEFAULT_WEBSITE_URL = "https://velmora.games";
    static constexpr const char *OPEN_FAILED = "The next screen could not be opened.";
    static constexpr int COURSE_COUNT = 37;
    static constexpr double FADE_SECONDS = 0.65;
    static constexpr float PARALLAX_RATE = 3.5f;

    StartScreen();
    const char *class_name() const override { return "StartScreen"; }

    // ---- the state that decides what the page does (tests and captures) ----
    bool is_blocked() const;
    bool is_launching() const { return _launching; }
    bool is_settings_open() const { return _settings_open; }
    bool is_setup_open() const { return _setup_open; }
    engine::Control *settings_overlay() const { return _settings_overlay.get(); }
    engine::Control *rank_overlay() const { return _rank_overlay.get(); }
    engine::Control *guide_overlay() const { return _guide_overlay.get(); }
    engine::Control *control_setup_overlay() const { return _control_setup_overlay.get(); }
    const std::string &guide_setup_device() const { return _guide_setup_device; }
    engine::Vector2 parallax() const { return _parallax; }
    engine::Vector2 parallax_target() const { return _parallax_target; }
    const HomeLayout &current_layout() const { return _metrics; }
    // The website's address and the domain its link shows.
    std::string website_url() const;
    static std::string domain_of(const std::string &url);

    // ---- controls by role ----
    AdventureCard *solo_card() const { return _solo; }
    AdventureCard *community_card() const { return _community; }
    engine::Button *leaderboards_button() const { return _leaderboards; }
    engine::Button *settings_button() const { return _settings_button; }
    engine::Button *guide_button() const { return _guide; }
    engine::Button *website_link() const { return _website; }
    engine::Label *brand_label() const { return _brand; }
    engine::Label *tagline_label() const { return _tagline; }
    engine::Label *section_hint_label() const { return _section_hint; }
    engine::Label *hero_title_label() const { return _hero_title; }
    engine::Label *hero_copy_label() const { return _hero_copy; }
    engine::Label *progress_title_label() const { return _progress_title; }
    engine::Label *progress_text_label() const { return _progress_text; }
    engine::Label *footer_label() const { return _footer; }
    engine::Control *progress_strip() const { return _progress_strip; }
    // The bar's filled share, 0..1.
    float progress_fraction() const;
    engine::Control *panorama() const;
    engine::Control *content() const { return _content; }

    // ---- what the buttons do ----
    void go(const std::string &scene);
    void open_settings();
    void open_rankings();
    void open_guide(const std::string &topic = "contents");
    void open_website();

    // Connected by name to the player guide's `closed` and `setup_requested(device)`.
    void home_guide_closed();
    void home_guide_setup_requested(const std::string &device);

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _ready() override;
    void _process(double delta) override;
    void _input(const engine::InputEvent &event) override;
    void _unhandled_input(const engine::InputEvent &event) override;
    void _notification(int what) override;

private:
    void _build();
    void _build_panorama();
    void _build_controls();
    void _link_focus();
    void _layout();
    void _fit_hero_title();
    void _refresh_progress();
    void _play_click();
    void _transition_failed(const std::string &message);
    void _focus_home();
    void _focus_after_frame();
    void _settings_closed();
    void _rankings_closed();
    void _home_guide_open_setup();
    void _home_guide_device_closed(const std::string &device);
    void _restore_home_guide();
    void _maybe_open_control_setup();
    void _set_block_reason(bool held);
    engine::Control *_instance(const char *path) const;

    bool _launching = false;
    bool _setup_open = false;
    bool _settings_open = false;
    engine::WeakRef<engine::Control> _settings_overlay;
    engine::WeakRef<engine::Control> _rank_overlay;
    engine::WeakRef<engine::Control> _guide_overlay;
    std::string _guide_setup_device;
    std::string _guide_return_topic = "contents";
    engine::WeakRef<engine::Control> _control_setup_overlay;
    engine::Vector2 _parallax;
    engine::Vector2 _parallax_target;
    double _time = 0.0;
    bool _website_restricted = false;
    HomeLayout _metrics;

    SkyBackdrop *_panorama = nullptr;
    engine::Control *_shading = nullptr;
    engine::ColorRect *_top_line = nullptr;
    engine::Control *_content = nullptr;
    engine::Label *_brand = nullptr;
    engine::Label *_tagline = nullptr;
    engine::Button *_leaderboards = nullptr;
    engine::Button *_settings_button = nullptr;
    engine::Label *_section_hint = nullptr;
    engine::Label *_hero_title = nullptr;
    engine::Label *_hero_copy = nullptr;
    AdventureCard *_solo = nullptr;
    AdventureCard *_community = nullptr;
    engine::Control *_progress_strip = nullptr;
    engine::Label *_progress_title = nullptr;
    engine::Label *_progress_text = nullptr;
    engine::ColorRect *_progress_track = nullptr;
    engine::ColorRect *_progress_fill = nullptr;
    engine::Button *_guide = nullptr;
    engine::Label *_footer = nullptr;
    engine::Button *_website = nullptr;
    engine::AudioStreamPlayer *_click = nullptr;
    int _progress_count = 0;
};

}  // namespace velmora
