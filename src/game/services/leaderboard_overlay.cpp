/*
 * Builds and runs the full-screen overlay that lists the player's best time for each course and a
 * full-game total, with a way into the world rankings. Entering the tree builds the controls once,
 * then hooks them to the leaderboard service, whose change signal drives a refresh that rewrites
 * texts, disabled states and the focus ring. Course numbers run from 1 while row lists are indexed
 * from 0, and level 0 stands for the full game. Top-ten lists and the privacy panel open as
 * children, and while one is up or the connection prompt is awaited, the cancel input is ignored
 * here. Closing happens once and ends with the overlay queued for deletion.
 */
#include "game/services/leaderboard_overlay.h"

#include "engine/core/scene_tree.h"
#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/scroll_container.h"
#include "game/core/community_world_times.h"
#include "game/core/level_manager.h"
#include "game/services/leaderboard_service.h"
#include "game/services/map_rankings_overlay.h"
#include "game/services/play_games_connection_prompt.h"
#include "game/services/privacy_panel.h"
#include "game/services/screen_style.h"

namespace velmora {

namespace {

// Makes a label that sits on top of a button. It ignores the mouse so that presses reach the
// button beneath, and auto-translation is off because callers set text that is already translated
// or is plain data.
engine::Label *inner_label(engine::Node *parent, int size, engine::Color colour,
                           engine::HorizontalAlignment alignment) {
    auto *label = screen_style::add_label(parent, "", size, colour, /*wrap=*/false);
    label->set_auto_translate(false);
    label->set_horizontal_alignment(alignment);
    label->set_vertical_alignment(engine::Label::VerticalAlignment::Center);
    label->set_mouse_filter(engine::Control::MouseFilter::Ignore);
    return label;
}

}  // namespace

LeaderboardOverlay::LeaderboardOverlay() = default;

// The last course is labelled with the translated word BONUS instead of its number; the others get
// two digits, so level 7 starts with "07", then three spaces and the translated title.
std::string LeaderboardOverlay::course_label(int level) {
    const std::string number =
        level == COURSES ? engine::tr("BONUS") : engine::safe_format("%02d", {level});
    return number + "   " + engine::tr(LevelManager::level_title(level));
}

// Takes milliseconds and formats them as seconds, so 83450 is passed on as 83.45. Zero or less
// means there is no total yet and gives the prompt text instead.
std::string LeaderboardOverlay::total_text(std::int64_t milliseconds) {
    if (milliseconds > 0) return LevelManager::format_time(double(milliseconds) / 1000.0);
    return engine::tr("Complete every course to set your total");
}

std::string LeaderboardOverlay::progress_text(int completed) {
    return engine::safe_format(
        engine::tr("%d / 37 finished  •  Sum of your best times on all maps, including ZodIraVud."),
        {completed});
}

// This and the other text getters read the live labels, so they need the controls that _build
// makes on first entering the tree.
const std::string &LeaderboardOverlay::status_text() const {
    return _status->text();
}
const std::string &LeaderboardOverlay::total_line() const {
    return _total->text();
}
const std::string &LeaderboardOverlay::progress_line() const {
    return _progress->text();
}
// Level counts from 1, so level 1 reads index 0. The checked at() rejects level 0 or a level past
// the last row instead of reading outside the list.
std::string LeaderboardOverlay::row_label(int level) const {
    return _row_labels.at(level - 1)->text();
}
std::string LeaderboardOverlay::row_time(int level) const {
    return _row_times.at(level - 1)->text();
}

// Null when the overlay is outside the tree or no such service is registered; callers check for
// this before using it.
LeaderboardService *LeaderboardOverlay::_service() const {
    return tree() ? tree()->services().find<LeaderboardService>()
                  : nullptr;
}

LevelManager *LeaderboardOverlay::_levels() const {
    return tree() ? tree()->services().find<LevelManager>() : nullptr;
}

// The order matters: the controls must exist before the layout, label and refresh steps write to
// them, and before a service signal can call _refresh or _on_notice.
void LeaderboardOverlay::_enter_tree() {
    set_name("LeaderboardOverlay");
    set_process_mode(ProcessMode::ALWAYS);
    set_mouse_filter(MouseFilter::Stop);
    set_as_top_level(true);
    set_z_index(DRAW_ORDER);
    set_theme(screen_style::theme());
    screen_style::fit_to_view(this);
    // Building is skipped on a later entry, since the controls are kept and a second build would
    // append duplicate rows.
    if (!_margin) _build();
    if (LeaderboardService *service = _service()) {
        service->changed.connect(this, [this] { _refresh(); });
        service->notice.connect(this, &LeaderboardOverlay::_on_notice);
        service->privacy_access_requested.connect(
            this, &LeaderboardOverlay::_on_privacy_access_requested);
    }
    resized.connect(this, [this] { _layout(); });
    _layout();
    _rebuild_labels();
    _refresh();
}

// Creates the controls with placeholder or empty text; _rebuild_labels and _refresh fill in the
// rest. Rows are appended in level order, which the index arithmetic elsewhere depends on.
void LeaderboardOverlay::_build() {
    auto *backdrop = new engine::ColorRect();
    backdrop->set_color(screen_style::backdrop());
    backdrop->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    backdrop->set_mouse_filter(MouseFilter::Ignore);
    add_child(backdrop);

    _margin = new engine::MarginContainer();
    _margin->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    add_child(_margin);
    auto *column = new engine::VBoxContainer();
    column->set_separation(12);
    _margin->add_child(column);

    auto *header = new engine::HBoxContainer();
    header->set_separation(14);
    column->add_child(header);
    _title = screen_style::add_label(header, "TIMES & RANKINGS", 28, screen_style::accent(),
                                     /*wrap=*/false);
    _title->set_vertical_alignment(engine::Label::VerticalAlignment::Center);
    _world = screen_style::add_button(header, "WORLD RANKINGS", 46, /*primary=*/true);
    _world->set_custom_minimum_size(engine::Vector2(195, 46));
    _world->pressed.connect(this, [this] { _on_world_rankings_pressed(); });
    _close = screen_style::add_button(header, "CLOSE", 46);
    _close->set_custom_minimum_size(engine::Vector2(95, 46));
    _close->pressed.connect(this, [this] { close(); });

    _status = screen_style::add_label(column, "", 16, screen_style::muted_colour());

    _full_game = new engine::Button();
    _full_game->set_name("FullGameLeaderboard");
    _full_game->set_focus_mode(FocusMode::All);
    _full_game->set_custom_minimum_size(engine::Vector2(0, 104));
    _full_game->pressed.connect(this, [this] { _open_top_ten(0); });
    column->add_child(_full_game);
    // The text lines are laid over the button by anchors with fixed insets, 22 at the sides and 10
    // above and below, and ignore the mouse so the whole area stays clickable.
    auto *lines = new engine::VBoxContainer();
    lines->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    lines->set_offset(engine::Side::Left, 22);
    lines->set_offset(engine::Side::Right, -22);
    lines->set_offset(engine::Side::Top, 10);
    lines->set_offset(engine::Side::Bottom, -10);
    lines->set_alignment(engine::BoxContainer::Alignment::Center);
    lines->set_mouse_filter(MouseFilter::Ignore);
    _full_game->add_child(lines);
    auto *caption =
        inner_label(lines, 15, screen_style::accent_green(), engine::HorizontalAlignment::Left);
    // The caption is a fixed key, so auto-translation is switched back on and a language change
    // needs no extra work for it.
    caption->set_auto_translate(true);
    caption->set_text(FULL_GAME_TITLE);
    _total = inner_label(lines, 27, screen_style::text_colour(), engine::HorizontalAlignment::Left);
    _progress =
        inner_label(lines, 14, screen_style::muted_colour(), engine::HorizontalAlignment::Left);
    _progress->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
    _progress->set_clip_text(true);

    screen_style::add_label(column, "YOUR BEST TIME FOR EACH MAP     •     LOWER IS BETTER", 14,
                            screen_style::muted_colour(), /*wrap=*/false)
        ->set_clip_text(true);

    _scroll = new engine::ScrollContainer();
    _scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    _scroll->set_follow_focus(true);
    _scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    column->add_child(_scroll);
    auto *list = new engine::VBoxContainer();
    list->set_separation(6);
    list->set_h_size_flags(SIZE_EXPAND_FILL);
    _scroll->add_child(list);
    for (int level = 1; level <= COURSES; ++level) {
        auto *row = new engine::Button();
        row->set_name(engine::safe_format("Level_%02d", {level}));
        row->set_focus_mode(FocusMode::All);
        row->set_custom_minimum_size(engine::Vector2(0, 54));
        // The level is captured by value, so each row keeps its own number after the loop moves
        // on.
        row->pressed.connect(this, [this, level] { _open_top_ten(level); });
        list->add_child(row);
        auto *line = new engine::HBoxContainer();
        line->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
        line->set_offset(engine::Side::Left, 18);
        line->set_offset(engine::Side::Right, -18);
        line->set_separation(12);
        line->set_mouse_filter(MouseFilter::Ignore);
        row->add_child(line);
        auto *label =
            inner_label(line, 18, screen_style::text_colour(), engine::HorizontalAlignment::Left);
        label->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
        label->set_clip_text(true);
        auto *time =
            inner_label(line, 18, screen_style::accent(), engine::HorizontalAlignment::Right);
        // The time column does not claim spare width, and its minimum of 140 keeps the times
        // aligned from row to row. Left-to-right direction keeps the digits in order under
        // right-to-left languages.
        time->set_h_size_flags(SIZE_FILL);
        time->set_custom_minimum_size(engine::Vector2(140, 0));
        time->set_text_direction(engine::TextDirection::LeftToRight);
        _rows.push_back(row);
        _row_labels.push_back(label);
        _row_times.push_back(time);
    }
}

// Either a short or a narrow view selects the compact sizes: 1280 by 600 is compact because 600 is
// below 620, while exactly 1100 by 620 is not.
void LeaderboardOverlay::_layout() {
    if (!_margin) return;
    const engine::Vector2 view = size();
    const bool compact = view.y < 620 || view.x < 1100;
    _margin->set_margin_all(compact ? 24 : 40);
    screen_style::shrink_to_fit(_title, compact ? 22 : 28, 16);
    _total->add_theme_font_size_override("font_size", compact ? 22 : 27);
}

void LeaderboardOverlay::_rebuild_labels() {
    for (int level = 1; level <= COURSES; ++level)
        _row_labels[level - 1]->set_text(course_label(level));
}

// Works without either service: the status is then empty, the total shows its prompt and world
// rankings are disabled, while the rows stay enabled. During connecting, everything but the close
// button is disabled.
void LeaderboardOverlay::_refresh() {
    if (!_margin) return;
    LeaderboardService *service = _service();
    LevelManager *levels = _levels();
    const bool connecting = service && service->connecting();
    _status->set_text(service ? service->status_text() : "");
    _world->set_disabled(!service || !service->can_open_rankings() || connecting);
    _full_game->set_disabled(connecting);
    _full_game->set_tooltip_text(service && service->available(0) ? "World rankings"
                                                                  : "Your full-game personal best");
    _total->set_text(total_text(service ? service->milliseconds_for(0) : 0));
    _progress->set_text(progress_text(service ? service->completed_count() : 0));
    for (int level = 1; level <= COURSES; ++level) {
        engine::Button *row = _rows[level - 1];
        row->set_disabled(connecting);
        row->set_tooltip_text(service && service->available(level)
                                  ? "View world rankings"
                                  : "Personal best saved on this device");
        // Row times come from the level manager, not the leaderboard service, so they do not
        // depend on a connection. Without a level manager, -1.0 is passed on.
        _row_times[level - 1]->set_text(
            LevelManager::format_time(levels ? levels->best_time_seconds(level) : -1.0));
    }
    // Must come last, because the ring is chosen from the disabled states set above.
    _rebuild_focus();
}

// The close button is always first, so the ring is never empty even when all the other buttons are
// disabled.
void LeaderboardOverlay::_rebuild_focus() {
    std::vector<engine::Control *> ring{_close};
    if (!_world->is_disabled()) ring.push_back(_world);
    if (!_full_game->is_disabled()) ring.push_back(_full_game);
    for (engine::Button *row : _rows)
        if (!row->is_disabled()) ring.push_back(row);
    _ring = screen_style::link_focus_ring(ring);
}

// Call this after the overlay has entered the tree, since it uses controls built there.
void LeaderboardOverlay::open() {
    show();
    screen_style::fade_and_scale_in(_margin, 0.25);
    _rebuild_focus();
    _close->grab_focus();
}

// The flag makes repeated calls harmless, so closed is emitted once. Deletion is queued after the
// signal, which leaves the overlay valid while listeners run.
void LeaderboardOverlay::close() {
    if (_closing) return;
    _closing = true;
    hide();
    closed.emit();
    queue_free();
}

// One list at a time: _top_ten blocks a second press until the child reports that it closed, which
// also brings focus back to this overlay.
void LeaderboardOverlay::_open_top_ten(int level) {
    if (_top_ten || _closing) return;
    auto *overlay = new MapRankingsOverlay();
    add_child(overlay);
    _top_ten = overlay;
    overlay->closed.connect(this, [this] {
        _top_ten.reset();
        _close->grab_focus_deferred();
    });
    overlay->open_solo(level, level == 0 ? FULL_GAME_TITLE : LevelManager::level_title(level));
}

// A coroutine that first offers to connect if needed. _prompt_awaited stops a second press from
// starting another prompt and keeps cancel from closing the overlay during the wait.
engine::Task<void> LeaderboardOverlay::_on_world_rankings_pressed() {
    if (_prompt_awaited || _closing) co_return;
    LeaderboardService *service = _service();
    if (!service) co_return;
    if (!service->connected()) {
        _prompt_awaited = true;
        const bool connected = co_await PlayGamesConnectionPrompt::offer(*this, "rankings");
        _prompt_awaited = false;
        if (!connected || !is_inside_tree()) co_return;
        // The wait can span many frames, so tree membership is checked and the service looked up
        // afresh rather than relying on the earlier pointer.
        service = _service();
        if (!service) co_return;
    }
    // Pending times are synced before the rankings are requested; the community sync is skipped
    // when that service is not registered.
    service->sync_pending_times();
    if (auto *community =
            tree()->services().find<CommunityWorldTimes>())
        community->sync_pending_times();
    service->show_world_rankings();
}

// The message stays only until the next _refresh, which puts the service's own status text back.
void LeaderboardOverlay::_on_notice(const std::string &message) {
    _status->set_text(message);
}

// Shows the privacy panel and, once it closes, resumes the rankings request for the same level,
// but only if the service is connected by then.
void LeaderboardOverlay::_on_privacy_access_requested(int level) {
    if (_privacy || _closing) return;
    auto *panel = new PrivacyPanel();
    add_child(panel);
    _privacy = panel;
    panel->closed.connect(this, [this, level] {
        _privacy.reset();
        _refresh();
        _close->grab_focus_deferred();
        if (LeaderboardService *service = _service(); service && service->connected())
            service->show_world_rankings(level);
    });
    panel->open(false);
}

void LeaderboardOverlay::_notification(int what) {
    engine::Control::_notification(what);
    // Row labels and status texts hold already translated strings, so they are rebuilt on a
    // language change. The notification can arrive before the controls exist, hence the _margin
    // check.
    if (what == engine::NOTIFICATION_TRANSLATION_CHANGED && _margin) {
        _rebuild_labels();
        _refresh();
    }
}

void LeaderboardOverlay::_gui_input(const engine::InputEvent &event) {
    if (!is_visible() || _top_ten || _privacy || _prompt_awaited) return;
    if (!screen_style::is_cancel(*this, event)) return;
    // The event is consumed before closing so that the same press does not also act on something
    // behind the overlay.
    accept_event();
    close();
}

}  // namespace velmora
