/*
 * Builds the HUD's nodes, wires buttons, settings and services to them, and runs the pause and
 * failure panel. A button or the pause key leads to a step that first asks the model whether it is
 * allowed and moves the model on before the panel changes. Steps that wait for an animation, an
 * advert or a frame are coroutines, and after each wait they check that the HUD is still in the
 * tree. Texts and touch visibility are recomputed from the model, so the model has to change
 * before _fill_panel_texts or _apply_touch_visibility is called.
 */
#include "game/play/gameplay_hud.h"

#include <algorithm>

#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/core/tween.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "engine/platform/platform.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/style_box_flat.h"
#include "game/core/community_run_service.h"
#include "game/core/game_settings.h"
#include "game/core/input_manager.h"
#include "game/core/level_manager.h"
#include "game/core/scene_transition.h"
#include "game/level/velmora_level_definition.h"
#include "game/play/ball.h"
#include "game/play/hud/lives_display.h"
#include "game/play/touch_control_surface.h"
#include "game/services/android_services.h"
#include "game/services/interstitial_ads.h"
#include "game/services/map_rankings_overlay.h"
#include "game/services/rewarded_ad_service.h"
#include "game/services/screen_style.h"

namespace velmora {

namespace {

constexpr const char *COMMUNITY_TITLE = "Community Course";

std::string locale() {
    return engine::TranslationServer::process().get_locale();
}

// A value that is no object, a missing key and a non-string entry all give the empty string, which
// callers take as the sign to use their fallback.
std::string json_text(const engine::Json &object, const char *key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Null stands both for a missing service and for a service without an active level, so callers
// need a single test to tell a community run from any other.
CommunityRunService *active_community(const engine::Node &node) {
    auto *community = node.services().find<CommunityRunService>();
    return community && community->has_active_level() ? community : nullptr;
}

}  // namespace

GameplayHud::GameplayHud() {
    set_name("GameplayHud");
    set_layer(DRAW_ORDER);
    // The panel, its animations and the pause key work while the tree is paused.
    set_process_mode(ProcessMode::ALWAYS);
    // The nodes exist from construction on, so _ready can connect to them and reorder them without
    // creating the basic layout first.
    _view = GameplayHudView::build(*this);
}

GameplayHud::~GameplayHud() = default;

engine::Node *GameplayHud::_course_scene() const {
    return Ball::page_of(this);
}

// ---------------------------------------------------------------------------------------------
// Setup

void GameplayHud::_enter_tree() {
    set_process_unhandled_input(true);
    set_process(true);
}

void GameplayHud::_ready() {
    // A second _ready would connect every signal twice and add another world button, reward offer
    // and lives row.
    if (_setup_done) return;
    // _fill_panel_texts sets a title that is already translated and upper-cased, so the label must
    // not translate it again.
    _view.course_title->set_auto_translate(false);
    _settings = services().find<GameSettings>();
    _levels = services().find<LevelManager>();
    _input = services().find<InputManager>();
    screen_style::fit_to_view(_view.root);

    TouchControlSurface *touch = _view.touch_surface;
    // The touch handlers look the input service up at each report instead of using the cached
    // pointer, and drop the report when there is none.
    touch->movement_changed.connect(this, [this](engine::Vector2 value, bool active) {
        if (auto *input = services().find<InputManager>()) input->set_touch_movement(value, active);
    });
    touch->camera_changed.connect(this, [this](float value, bool active) {
        if (auto *input = services().find<InputManager>()) input->set_touch_camera(value, active);
    });

    _view.menu_button->pressed.connect(this, [this] { toggle_pause(); });
    _view.resume_button->pressed.connect(this, [this] { _resume(); });
    _view.restart_button->pressed.connect(this, [this] { _leave(true); });
    _view.return_button->pressed.connect(this, [this] { _leave(false); });
    _view.continue_button->pressed.connect(this, [this] { _rewarded_continue(); });

    // The world top-ten button wears the restart button's look and stands before the spacer.
    auto *world = new engine::Button("WORLD TOP 10");
    world->set_name("WorldTimesButton");
    world->set_custom_minimum_size({0.0f, 40.0f});
    world->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    world->add_theme_font_size_override("font_size", 14);
    world->set_focus_mode(engine::Control::FocusMode::All);
    for (const char *state : {"normal", "hover", "pressed", "focus"})
        world->add_theme_stylebox_override(state, _view.restart_button->get_theme_stylebox(state));
    _view.shell->add_child(world);
    world->set_owner(this);
    _view.shell->move_child(world, _view.spacer->index());
    world->pressed.connect(this, [this] { _open_world_times(); });
    _world_times_button = world;

    // The reward offer holds the continue button, directly before the world top-ten button.
    auto *offer = new engine::VBoxContainer();
    offer->set_name("RewardOffer");
    offer->set_visible(false);
    _view.shell->add_child(offer);
    offer->set_owner(this);
    // Moving to the world button's own index takes its slot and pushes it back by one: with that
    // button at 7, the offer lands at 7 and the button at 8.
    _view.shell->move_child(offer, world->index());
    engine::Button *next = _view.continue_button;
    next->reparent(offer);
    // The owner is set again because the button has just changed its parent.
    next->set_owner(this);
    next->set_auto_translate(false);
    next->set_custom_minimum_size({0.0f, 84.0f});
    next->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    next->set_clip_text(false);
    next->set_text_overrun_behavior(engine::TextOverrun::None);
    next->add_theme_font_size_override("font_size", 23);
    for (const char *state : {"normal", "hover", "pressed", "focus"}) {
        auto source =
            std::dynamic_pointer_cast<const engine::StyleBoxFlat>(next->get_theme_stylebox(state));
        if (!source) continue;
        // The style is duplicated before it is edited, since the theme or other buttons may share
        // the original. The static cast holds because the source was just checked to be a
        // StyleBoxFlat.
        auto box = std::static_pointer_cast<engine::StyleBoxFlat>(source->duplicate());
        box->set_corner_radius_all(12);
        box->set_content_margin(engine::Side::Top, 10);
        box->set_content_margin(engine::Side::Bottom, 10);
        box->set_content_margin(engine::Side::Left, 22);
        box->set_content_margin(engine::Side::Right, 22);
        // The glow belongs to the resting state; the other three states get just the rounder
        // corners and wider margins.
        if (std::string(state) == "normal") {
            box->shadow_color = engine::Color(0.18f, 0.85f, 0.96f, 0.2f);
            box->shadow_size = 12;
        }
        next->add_theme_stylebox_override(state, box);
    }
    _reward_offer = offer;

    if (auto *android = services().find<AndroidServices>())
        android->ads_availability_changed.connect(this, [this] {
            // Refilling replaces the hint line, so it is held back while an advert is pending: the
            // request to complete the video would vanish otherwise. Outside an open failure panel
            // no refill is needed, as _open_pause fills the texts itself.
            if (_model.run_failed() && _model.pause_open() && !_model.ad_pending())
                _fill_panel_texts();
        });

    _view.pause_layer->set_visible(false);

    if (_settings) {
        touch->sync_from_settings(_settings);
        _settings->touch_settings_changed.connect(this, [this] {
            // Settings are copied to the surface first, then visibility is decided again, because
            // the hide and always-show choices may have changed too.
            if (_settings) _view.touch_surface->sync_from_settings(_settings);
            _apply_touch_visibility();
        });
    }
    if (_input)
        _input->external_input_changed.connect(this, [this](bool) { _apply_touch_visibility(); });
    _apply_touch_visibility();

    // The level number has to be known before the best time, the texts and the lives are set up
    // below, since all three read it. Without a course scene it is 0, which counts as practice.
    if (_levels) {
        engine::Node *scene = _course_scene();
        _level = scene ? LevelManager::level_from_path(scene->scene_file_path()) : 0;
    }
    _show_best_time();
    _fill_panel_texts();
    _configure_lives();
    _view.layout();
    // Set last: until then _notification ignores language changes, so no refresh can run against
    // nodes that are only partly set up.
    _setup_done = true;
}

// An active community level decides the lives before the fixed level table is asked; with neither
// source the model is configured with 0.
void GameplayHud::_configure_lives() {
    int starting = 0;
    if (CommunityRunService *community = active_community(*this)) {
        const engine::Json level = community->active_level();
        auto it = level.is_object() ? level.find("lives") : level.end();
        const bool given = level.is_object() && it != level.end() && it->is_number();
        const double lives = given ? it->get<double>() : GameplayHudModel::COMMUNITY_DEFAULT_LIVES;
        // Clamping comes before the cast because converting a double outside the int range is
        // undefined. A value of 2.9 becomes 2, -4 becomes 0 and 1e12 becomes 2147483647.
        starting = int(std::clamp(lives, 0.0, 2147483647.0));
    } else if (_levels) {
        starting = LevelManager::starting_lives(_level);
    }
    _model.configure_lives(starting);
    // With unlimited lives no row is created and _lives_display stays null, which is why its other
    // uses test it first.
    if (_model.unlimited_lives()) return;
    auto *row = new LivesDisplay();
    row->set_name("LivesDisplay");
    _view.root->add_child(row);
    _lives_display = row;
    row->set_player_mesh(parent());
    row->set_lives(_model.remaining_lives());
}

// ---------------------------------------------------------------------------------------------
// Texts

HudRunKind GameplayHud::_run_kind() const {
    // An active community level wins over the level number. Among those, an editor test is told
    // apart by its source and then by where leaving it leads.
    if (CommunityRunService *community = active_community(*this)) {
        if (community->active_source() != "editor_test") return HudRunKind::CommunityCourse;
        return community->active_returns_to_editor() ? HudRunKind::EditorTestToEditor
                                                     : HudRunKind::EditorTestToLibrary;
    }
    if (_level > 0 && _levels)
        return LevelManager::is_bonus_level(_level) ? HudRunKind::BonusCourse
                                                    : HudRunKind::FixedCourse;
    return HudRunKind::Practice;
}

// A negative best stands for no time at all. Practice runs take the early return, community runs
// read the time from their entry and fixed courses ask the level manager.
void GameplayHud::_show_best_time() {
    double best = -1.0;
    if (CommunityRunService *community = active_community(*this)) {
        const engine::Json entry = community->active_entry();
        auto it = entry.is_object() ? entry.find("best_time") : entry.end();
        if (entry.is_object() && it != entry.end() && it->is_number()) best = it->get<double>();
    } else if (!_levels || _level == 0) {
        _view.best_value->set_visible(false);
        _view.best_time_value->set_text(GameplayHudModel::best_time(-1.0));
        return;
    } else {
        best = _levels->best_time_seconds(_level);
    }
    // The HUD line is shown for times above zero only, while the panel's value is always written
    // and leaves it to the model how a missing time reads.
    _view.best_value->set_visible(best > 0.0);
    if (best > 0.0)
        _view.best_value->set_text(
            engine::safe_format(engine::tr("BEST  %s"), {LevelManager::format_time(best)}));
    _view.best_time_value->set_text(GameplayHudModel::best_time(best));
}

// Gathers the state into one input, lets the model choose texts and visibility, and copies the
// answer to the nodes. It is run again whenever the kind of panel, the language or the advert's
// availability may have changed. The focus ring follows the visibility changes because it reads
// those flags, and layout comes last so that it works with the final texts.
void GameplayHud::_fill_panel_texts() {
    const HudRunKind kind = _run_kind();
    HudPanelInput in;
    in.kind = kind;
    in.level = _level;
    in.starting_lives = _model.starting_lives();
    in.run_failed = _model.run_failed();
    in.reward_available = RewardedAdService::is_available();
    switch (kind) {
        case HudRunKind::FixedCourse:
        case HudRunKind::BonusCourse:
            in.title = engine::to_upper(engine::tr(LevelManager::level_title(_level)), locale());
            break;
        case HudRunKind::Practice: {
            engine::Node *scene = _course_scene();
            in.title = scene ? engine::to_upper(scene->name(), locale()) : "FREE RUN";
            break;
        }
        // Covers the community course and both editor tests. An empty or missing title falls back
        // to the translated default before it is prepared for display and upper-cased.
        default: {
            std::string title;
            if (CommunityRunService *community = active_community(*this))
                title = json_text(community->active_level(), "title");
            if (title.empty()) title = engine::tr(COMMUNITY_TITLE);
            in.title = engine::to_upper(VelmoraLevelDefinition::display_title(title), locale());
            break;
        }
    }
    const HudPanelTexts texts = GameplayHudModel::panel_texts(in);
    _view.level_line->set_text(texts.level_line);
    _view.course_title->set_text(texts.title);
    _view.subtitle->set_text(texts.subtitle);
    _view.hint->set_text(texts.hint);
    _view.hint->set_visible(texts.hint_shown);
    _view.resume_button->set_text(texts.resume);
    _view.restart_button->set_text(texts.restart);
    _view.return_button->set_text(texts.leave);
    _view.continue_button->set_text(texts.continue_offer);
    _view.resume_button->set_visible(texts.resume_shown);
    _view.continue_button->set_visible(texts.continue_shown);
    _reward_offer->set_visible(texts.continue_shown);
    _world_times_button->set_visible(texts.world_times_shown);
    _view.icon_center->set_visible(texts.icon_shown);
    _view.best_block->set_visible(texts.best_block_shown);
    // Reuses the translated line of the HUD with nothing filled in, so no separate translation is
    // needed: "BEST  %s" turns into "BEST  " and is trimmed to "BEST".
    std::string caption = engine::safe_format(engine::tr("BEST  %s"), {std::string()});
    _view.best_caption->set_text(engine::trim_text(caption));
    for (engine::Button *b : {_view.resume_button, _view.restart_button, _view.return_button})
        screen_style::fit_caption(b);
    _rebuild_focus_ring();
    _apply_accent(texts.accent);
    const double elapsed = _levels ? _levels->current_elapsed_seconds() : 0.0;
    _view.time_value->set_text(GameplayHudModel::running_time(elapsed));
    _show_best_time();
    _view.layout();
}

void GameplayHud::_apply_accent(const engine::Color &accent) {
    _view.subtitle->add_theme_color_override("font_color", accent);
    _view.level_line->add_theme_color_override("font_color", accent);
    _view.best_time_value->add_theme_color_override("font_color", accent);
    _view.accent_strip->set_color(accent);
}

void GameplayHud::_rebuild_focus_ring() {
    // The order must match the values of HudButton, because the ring below turns each HudButton
    // into an index of this array; the flags in shown follow the same order. The continue button
    // sits inside the reward offer, so it counts as shown only when both are visible.
    engine::Button *buttons[] = {_view.continue_button, _view.restart_button, _view.resume_button,
                                 _view.return_button, _world_times_button};
    std::vector<bool> shown;
    for (engine::Button *b : buttons) shown.push_back(b && b->is_visible_in_tree());
    // The panel may be hidden while the texts are filled: what counts is what it will show.
    shown[0] = _view.continue_button->is_visible() && _reward_offer->is_visible();
    shown[1] = _view.restart_button->is_visible();
    shown[2] = _view.resume_button->is_visible();
    shown[3] = _view.return_button->is_visible();
    shown[4] = _world_times_button->is_visible();
    std::vector<engine::Control *> ring;
    for (HudButton b : GameplayHudModel::focus_ring(shown))
        ring.push_back(buttons[static_cast<int>(b)]);
    screen_style::link_focus_ring(ring);
}

// A failed run puts the focus on the continue offer if it is showing and otherwise on restart; a
// plain pause puts it on resume. A keyboard or gamepad can then act at once.
void GameplayHud::_focus_main_action() {
    if (_model.run_failed()) {
        if (_reward_offer->is_visible() && _view.continue_button->is_visible())
            _view.continue_button->grab_focus();
        else
            _view.restart_button->grab_focus();
    } else {
        _view.resume_button->grab_focus();
    }
}

void GameplayHud::_refresh_after_language() {
    // Cleared before anything else, so that a language change from here on can queue a new
    // refresh, even if this one returns early.
    _language_queued = false;
    if (!is_inside_tree()) return;
    _show_best_time();
    _fill_panel_texts();
    if (_lives_display) {
        _lives_display->set_lives(_model.remaining_lives());
        // Filling the texts does not touch the row, so its own rule is applied here: hidden at
        // zero lives and while the panel is open.
        _lives_display->set_visible(_model.remaining_lives() > 0 && !_model.pause_open());
    }
}

void GameplayHud::_notification(int what) {
    engine::CanvasLayer::_notification(what);
    if (what != engine::NOTIFICATION_TRANSLATION_CHANGED || !_setup_done || _language_queued)
        return;
    // Several notifications before the deferred call runs lead to one refresh. The weak reference
    // covers a HUD that is freed in between.
    _language_queued = true;
    call_deferred([weak = engine::WeakRef<GameplayHud>(this)] {
        if (weak) weak->_refresh_after_language();
    });
}

// ---------------------------------------------------------------------------------------------
// Lives, gameplay and touch

bool GameplayHud::consume_life() {
    // Once the run has failed, further calls answer false without spending anything, so a second
    // death before the panel opens changes nothing.
    if (_model.run_failed()) return false;
    if (_model.unlimited_lives()) return true;
    const bool goes_on = _model.consume_life();
    if (_lives_display) _lives_display->set_lives(_model.remaining_lives());
    if (goes_on) return true;
    // Gameplay goes off at once although the panel opens later: in the gap the pause key is
    // ignored and the touch controls no longer steer the ball.
    set_gameplay_enabled(false);
    reset_touch_input();
    // The flag keeps a single opening in the queue. _open_pause needs no word about the failure,
    // since the texts and the focus follow from the model's run_failed.
    if (!_open_queued) {
        _open_queued = true;
        call_deferred([weak = engine::WeakRef<GameplayHud>(this)] {
            if (!weak) return;
            weak->_open_queued = false;
            if (weak->is_inside_tree()) weak->_open_pause();
        });
    }
    return false;
}

void GameplayHud::set_gameplay_enabled(bool enabled) {
    _model.set_gameplay_enabled(enabled);
    _apply_touch_visibility();
}

void GameplayHud::reset_touch_input() {
    // The surface lets go first, so that any report it sends while doing so reaches the input
    // service before that service is cleared.
    _view.touch_surface->release_all();
    if (auto *input = services().find<InputManager>()) input->reset_touch_input();
}

bool GameplayHud::touch_controls_active() const {
    return _view.touch_surface->is_visible();
}

// The one place that decides on the touch controls and the pause button during play. It has to run
// after each change to its inputs: settings, connected devices, the open panel and the gameplay
// switch.
void GameplayHud::_apply_touch_visibility() {
    const engine::Platform &platform = engine::platform();
    HudTouchInput in;
    in.settings_present = _settings != nullptr;
    // Without settings both wishes read as false, and settings_present lets the model tell that
    // apart from a player who chose neither.
    in.touch_hidden = _settings && _settings->touch_hidden();
    in.touch_always_visible = _settings && _settings->touch_always_visible();
    in.touch_platform = platform.has_feature(engine::FEATURE_ANDROID) ||
                        platform.has_feature(engine::FEATURE_MOBILE) ||
                        platform.has_feature(engine::FEATURE_WEB_ANDROID);
    // The input service's answer is preferred; without it, a connected joypad or a hardware
    // keyboard counts as external input.
    if (_input) {
        in.external_input = _input->external_input_connected();
    } else if (const engine::Input *input = engine::Input::get()) {
        in.external_input =
            !input->get_connected_joypads().empty() || input->has_hardware_keyboard();
    }
    in.pause_open = _model.pause_open();
    in.gameplay_enabled = _model.gameplay_enabled();

    const bool show = GameplayHudModel::touch_controls_shown(in);
    TouchControlSurface *touch = _view.touch_surface;
    // Held fingers are released before the surface disappears; a direction still pressed at that
    // moment could otherwise remain set in the input service.
    if (touch->is_visible() && !show) reset_touch_input();
    touch->set_visible(show);
    // Being shown is not enough to steer: the controls also need gameplay to be on, and the pause
    // button follows the same switch.
    touch->set_controls_enabled(show && _model.gameplay_enabled());
    _view.menu_button->set_visible(GameplayHudModel::pause_button_shown(in));
    _view.menu_button->set_disabled(!_model.gameplay_enabled());
}

// ---------------------------------------------------------------------------------------------
// Every frame and the pause key

void GameplayHud::_process(double) {
    // Runs during the pause too, because of the process mode set in the constructor. The panel's
    // copy of the time is written only while the panel is open; _fill_panel_texts gives it its
    // first value.
    if (!_levels) return;
    const std::string shown = GameplayHudModel::running_time(_levels->current_elapsed_seconds());
    _view.timer_value->set_text(shown);
    if (_model.pause_open()) _view.time_value->set_text(shown);
}

void GameplayHud::_unhandled_input(const engine::InputEvent &event) {
    // Echoes are dropped because holding the key would otherwise open and close the panel over and
    // over.
    if (!_model.gameplay_enabled() || event.is_echo() || !event.is_pressed()) return;
    const engine::Input *input = engine::Input::get();
    if (!input) return;
    const engine::InputMap &map = input->input_map();
    if (!map.is_action_pressed(event, std::string(GameSettings::ACTION_MENU)) &&
        !map.is_action_pressed(event, engine::InputMap::UI_CANCEL))
        return;
    // The event is marked as handled before the toggle, so that other handlers do not act on the
    // same press.
    if (is_inside_tree()) tree()->set_input_as_handled();
    toggle_pause();
}

void GameplayHud::toggle_pause() {
    // The model can refuse a toggle, for instance to keep a press from interrupting a step already
    // under way; _open_pause and _resume then make their own checks as well.
    if (!is_inside_tree() || !_model.may_toggle_pause()) return;
    if (_model.pause_open())
        _resume();
    else
        _open_pause();
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

std::shared_ptr<engine::Tween> GameplayHud::_animate(bool opening) {
    // An earlier animation is stopped first, as two tweens would write the same colours and scales
    // in turn.
    if (_panel_tween) _panel_tween->kill();
    auto tween = create_tween();
    _panel_tween = tween;
    // The tree is paused while the panel opens and closes, so the tween has to run through the
    // pause or the waits on its end would hang.
    tween->set_pause_mode(engine::Tween::TWEEN_PAUSE_PROCESS);
    tween->set_parallel();
    engine::Control *shade = _view.shade;
    engine::Control *panel = _view.pause_panel;
    engine::Control *best = _view.best_block;
    auto fade = [](engine::Control *c) {
        return [c](const float &a) { c->set_modulate(engine::Color(1, 1, 1, a)); };
    };
    auto grow = [panel, best](const float &s) {
        panel->set_scale({s, s});
        best->set_scale({s, s});
    };
    auto panel_fade = [panel, best](const float &a) {
        panel->set_modulate(engine::Color(1, 1, 1, a));
        best->set_modulate(engine::Color(1, 1, 1, a));
    };
    // The start values are read from the nodes, so a change of direction continues without a jump:
    // a shade at 0.4 fades out from 0.4. The panel's values also serve the best-time block, since
    // both are always written together.
    const float shade_from = shade->modulate().a, panel_from = panel->modulate().a;
    const float scale_from = panel->scale().x;
    if (opening) {
        tween->set_trans(engine::Tween::TRANS_CUBIC)->set_ease(engine::Tween::EASE_OUT);
        tween->tween_method<float>(shade, fade(shade), shade_from, 1.0f, 0.18);
        tween->tween_method<float>(panel, panel_fade, panel_from, 1.0f, 0.2);
        tween->tween_method<float>(panel, grow, scale_from, 1.0f, GameplayHudModel::OPEN_SECONDS);
    } else {
        tween->set_trans(engine::Tween::TRANS_QUAD)->set_ease(engine::Tween::EASE_IN);
        const double t = GameplayHudModel::CLOSE_SECONDS;
        tween->tween_method<float>(shade, fade(shade), shade_from, 0.0f, t);
        tween->tween_method<float>(panel, panel_fade, panel_from, 0.0f, t);
        // Closing shrinks the panel to 0.975 only, a smaller move than the growth from 0.955 on
        // opening.
        tween->tween_method<float>(panel, grow, scale_from, 0.975f, t);
    }
    return tween;
}

void GameplayHud::_open_pause() {
    // Each way in ends here, whether toggle, failed run or recovery, so the model's check is what
    // prevents a second opening.
    if (!is_inside_tree() || !_model.may_open()) return;
    reset_touch_input();
    _model.opening();
    _fill_panel_texts();
    _view.pause_layer->set_visible(true);
    // Listeners hear of the pause while the tree is still running; set_pause follows further down.
    pause_state_changed.emit(true);
    // The start look is set before _opening runs, because _animate takes its starting values from
    // the nodes. Without it the panel would start from wherever the last animation ended.
    _view.shade->set_modulate(engine::Color(1, 1, 1, 0));
    _view.pause_panel->set_modulate(engine::Color(1, 1, 1, 0));
    _view.best_block->set_modulate(engine::Color(1, 1, 1, 0));
    _view.pause_panel->set_scale({0.955f, 0.955f});
    _view.best_block->set_scale({0.955f, 0.955f});
    _view.touch_surface->set_controls_enabled(false);
    _view.touch_surface->set_visible(false);
    _view.timer_panel->set_visible(false);
    if (_lives_display) _lives_display->set_visible(false);
    _view.menu_button->set_visible(false);
    _view.menu_button->set_disabled(true);
    // The run clock stops before the tree does; _resume undoes the two in the opposite order.
    if (auto *levels = services().find<LevelManager>()) levels->pause_current_run();
    tree()->set_pause(true);
    _opening();
}

engine::Task<> GameplayHud::_opening() {
    // Waits on the signal alone: a frame holding the tween itself would keep it, and with it
    // this wait, alive for ever when the panel is left mid-animation.
    auto animated = _animate(true)->finished.next();
    co_await animated;
    // During the wait the HUD may have left the tree or the panel may have been given up, and then
    // neither the model nor the focus may be touched.
    if (!is_inside_tree() || !_model.pause_open()) co_return;
    _model.opened();
    _focus_main_action();
}

// The tree stays paused until the closing animation has ended, so the ball does not move behind a
// fading panel. Leaving the tree during the wait ends the step here, and _exit_tree has the pause
// to lift.
engine::Task<> GameplayHud::_resume() {
    if (!is_inside_tree() || !_model.may_resume()) co_return;
    _model.closing();
    // Waits on the signal alone: a frame holding the tween itself would keep it, and with it
    // this wait, alive for ever when the panel is left mid-animation.
    auto animated = _animate(false)->finished.next();
    co_await animated;
    if (!is_inside_tree()) co_return;
    // The tree runs again before the clock resumes, so no paused time leaks into the run.
    tree()->set_pause(false);
    if (auto *levels = services().find<LevelManager>()) levels->resume_current_run();
    // The model closes before the touch controls are worked out below, since they stay hidden for
    // as long as it reports an open panel.
    _model.closed();
    _view.pause_layer->set_visible(false);
    pause_state_changed.emit(false);
    _view.timer_panel->set_visible(true);
    if (_lives_display) _lives_display->set_visible(_model.remaining_lives() > 0);
    _apply_touch_visibility();
}

// Shared by restart and return: fade the panel, let an advert run, lift the pause, then ask for
// the page change. Each wait is followed by a tree check, as the page may be gone by then.
engine::Task<> GameplayHud::_leave(bool restarting) {
    if (!is_inside_tree() || !_model.may_leave()) co_return;
    // Kept for _recover_after_leave, because the return path switches gameplay off before the
    // outcome is known. After a failed run it is already false and comes back as false.
    const bool gameplay_before = _model.gameplay_enabled();
    _model.leaving();
    reset_touch_input();
    // Waits on the signal alone: a frame holding the tween itself would keep it, and with it
    // this wait, alive for ever when the panel is left mid-animation.
    auto animated = _animate(false)->finished.next();
    co_await animated;
    if (!is_inside_tree()) co_return;
    if (auto *ads = services().find<InterstitialAds>()) {
        // Still paused here: the pacing records a restart only while the run is paused.
        co_await ads->before_run_transition(_course_scene(), restarting);
        if (!is_inside_tree()) co_return;
    }
    // The model gives up its hold on the pause before the tree runs again, and both happen before
    // the level manager is called, so the next page does not start in a paused tree.
    _model.leave_lifted();
    tree()->set_pause(false);
    auto *levels = services().find<LevelManager>();
    if (restarting) {
        if (levels) levels->restart_current_level();
    } else {
        set_gameplay_enabled(false);
        if (levels) levels->return_to_menu();
    }
    _recover_after_leave(gameplay_before);
}

engine::Task<> GameplayHud::_recover_after_leave(bool gameplay_before) {
    // A page change takes effect at the end of the frame and frees this HUD with its page, which
    // ends this wait. Still here a frame later with no covered change running, the page was not
    // replaced (a failed reload, a refused leave): the panel comes back as it was instead of
    // leaving the player with a faded panel, locked actions and no gameplay.
    while (true) {
        // At least one frame passes before anything is judged. While a transition is busy the loop
        // keeps waiting; without a transition service one frame is enough.
        co_await tree()->next_frame();
        if (!is_inside_tree()) co_return;
        auto *transition = services().find<SceneTransition>();
        if (!transition || !transition->is_busy()) break;
    }
    // The layer is hidden and the model set back before _open_pause runs, since that asks the
    // model for permission and then builds the panel from its start look again.
    _view.pause_layer->set_visible(false);
    _model.leave_failed(gameplay_before);
    _apply_touch_visibility();
    _open_pause();
}

// ---------------------------------------------------------------------------------------------
// Rewarded continue

void GameplayHud::_set_reward_buttons_enabled(bool enabled) {
    // Locks the failure panel's actions while the advert is awaited, so that no restart or second
    // request can cross the pending answer.
    for (engine::Button *b :
         {_view.continue_button, _view.restart_button, _view.return_button, _world_times_button})
        b->set_disabled(!enabled);
}

// Requests an advert and, if it was earned, refills the lives and resumes at the checkpoint. Any
// other answer leaves the failure panel open with a reason in the hint.
engine::Task<> GameplayHud::_rewarded_continue() {
    if (!is_inside_tree() || !_model.may_continue()) co_return;
    // From here the advert counts as pending, which stops the availability handler from
    // overwriting the hint set below.
    _model.reward_requested();
    _set_reward_buttons_enabled(false);
    _view.hint->set_text(engine::tr("Complete the video to recover your lives."));
    _view.hint->set_visible(true);
    const RewardResult result = co_await RewardedAdService::request_reward();
    if (!is_inside_tree()) co_return;
    _set_reward_buttons_enabled(true);
    if (!result.rewarded) {
        _model.reward_answered(false);
        // The service's own error text comes first; the general sentence is used when it gave
        // none.
        _view.hint->set_text(result.error.empty()
                                 ? engine::tr("The ad was not completed. You can try again or "
                                              "restart.")
                                 : result.error);
        _view.hint->set_visible(true);
        const bool available = RewardedAdService::is_available();
        _view.continue_button->set_visible(available);
        _reward_offer->set_visible(available);
        // The offer may just have disappeared, so the ring is linked again without it, and the
        // focus goes to restart, which does not depend on an advert.
        _rebuild_focus_ring();
        _view.restart_button->grab_focus();
        co_return;
    }
    _model.reward_answered(true);
    if (_lives_display) {
        // Counted again now, shown again once the panel has closed.
        _lives_display->set_lives(_model.remaining_lives());
        _lives_display->set_visible(false);
    }
    // The ball is put back while the tree is still paused, ahead of _resume, so that play
    // continues from the checkpoint and not from the place of the fall.
    if (auto *ball = dynamic_cast<Ball *>(parent())) ball->respawn_after_reward();
    set_gameplay_enabled(true);
    // Gameplay is already on again here, so the touch controls that _resume works out at its end
    // can come back.
    _resume();
}

// ---------------------------------------------------------------------------------------------
// World top ten

void GameplayHud::_open_world_times() {
    if (!is_inside_tree() || !_model.may_open_overlay()) return;
    auto *overlay = new MapRankingsOverlay();
    _view.root->add_child(overlay);
    // Held weakly, so the pointer handed out by world_times_overlay does not outlive the overlay.
    _world_times_overlay = engine::WeakRef<MapRankingsOverlay>(overlay);
    _model.overlay_opened();
    // Closing hands control back in order: the reference is dropped, the model allows the panel's
    // actions again, and the focus returns to the button if it can still be seen.
    overlay->closed.connect(this, [this] {
        _world_times_overlay = {};
        _model.overlay_closed();
        if (_world_times_button && _world_times_button->is_visible_in_tree())
            _world_times_button->grab_focus();
    });
    if (CommunityRunService *community = active_community(*this)) {
        const engine::Json level = community->active_level();
        std::string id = json_text(community->active_entry(), "id");
        // The entry's own id is preferred and the level's level_id stands in when it is empty, so
        // a level without an entry id can still be looked up.
        if (id.empty()) id = json_text(level, "level_id");
        std::string title = json_text(level, "title");
        if (title.empty()) title = COMMUNITY_TITLE;
        overlay->open_community(id, title);
    } else {
        overlay->open_solo(_level, LevelManager::level_title(_level));
    }
}

// ---------------------------------------------------------------------------------------------
// Leaving the tree

void GameplayHud::_exit_tree() {
    // The tree outlives this HUD, so a pause left on here would freeze whatever page comes next.
    if (_model.pause_open() && is_inside_tree()) tree()->set_pause(false);
    // The input service lives on as well; clearing it keeps a direction held at this moment from
    // steering the next run.
    if (auto *input = services().find<InputManager>()) input->reset_touch_input();
}

}  // namespace velmora
