/*
 * Shows a full-screen top ten for one course, which is either a numbered solo course or a
 * community level. Opening pauses the tree and starts `_reload`, a coroutine that may first offer
 * a connection prompt, then awaits one of two services and hands a JSON record to `_finish_load`,
 * which updates the rows, status line and bottom button. A generation number ties each load to its
 * answer, so one that returns after a close or exit is dropped. Uploads are tracked separately
 * through `_update_sync_status`, driven by service signals. Whatever shows, hides or disables a
 * button must be followed by `_sync_focus`, because the focus ring is rebuilt from the current
 * visibility. The overlay has to be in the tree before it is opened, since its widgets are built
 * on entry.
 */
#include "game/services/map_rankings_overlay.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/platform/platform.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/flow_container.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "game/core/community_world_times.h"
#include "game/core/privacy_settings.h"
#include "game/services/android_services.h"
#include "game/services/leaderboard_service.h"
#include "game/services/play_games_connection_prompt.h"
#include "game/services/screen_style.h"

namespace velmora {

namespace {

constexpr const char *LOADING = "Loading world rankings…";
constexpr const char *TRY_AGAIN = "TRY AGAIN";
constexpr const char *REFRESH = "REFRESH";
constexpr const char *CONNECT = "CONNECT GOOGLE PLAY GAMES";
constexpr const char *COPY_DETAILS = "COPY DETAILS";

// Builds a failed result in the same shape as a service answer, so blocked and declined loads go
// through `_finish_load` like the others. The "retryable" key is written only when it is false; a
// retryable failure simply lacks it.
engine::Json failure(const std::string &error, bool retryable) {
    engine::Json result = {{"ok", false}, {"error", error}, {"rows", engine::Json::array()}};
    if (!retryable) result["retryable"] = false;
    return result;
}

// Turns the typed solo answer into the record form that community results get from `to_json`, so
// that `read_result` and the row comparison in `_finish_load` handle both modes alike.
engine::Json solo_record(const TopTimesResult &top) {
    engine::Json rows = engine::Json::array();
    for (const TopTimesRow &row : top.rows)
        rows.push_back({{"rank", row.rank},
                        {"player_name", row.player_name},
                        {"milliseconds", row.milliseconds}});
    return {{"ok", top.ok}, {"rows", rows}, {"error", top.error}};
}

// Serves both the headings and the row cells, so their columns share one sizing rule. A positive
// width pins the column; a width of 0 marks the flexible column, whose text is clipped with an
// ellipsis instead of pushing its neighbours.
engine::Label *column_label(engine::Node *parent, const std::string &text, float width,
                            engine::HorizontalAlignment alignment, engine::Color colour) {
    auto *label = screen_style::add_label(parent, text, 17, colour, /*wrap=*/false);
    label->set_horizontal_alignment(alignment);
    label->set_vertical_alignment(engine::Label::VerticalAlignment::Center);
    if (width > 0) {
        label->set_custom_minimum_size(engine::Vector2(width, 0));
        label->set_h_size_flags(engine::Control::SIZE_FILL);
    } else {
        label->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
        label->set_clip_text(true);
    }
    return label;
}

}  // namespace

MapRankingsOverlay::MapRankingsOverlay() = default;
MapRankingsOverlay::~MapRankingsOverlay() = default;

// Needs the widgets to exist, so it may be called only after the overlay has entered the tree. The
// two visibility checks below allow for widgets that are not built yet.
const std::string &MapRankingsOverlay::status_text() const {
    return _status->text();
}
bool MapRankingsOverlay::is_status_box_shown() const {
    return _box && _box->is_visible();
}
bool MapRankingsOverlay::is_details_open() const {
    return _dialog && _dialog->is_visible();
}
// Keeps the last text after the box is hidden, because `_update_sync_status` returns before
// writing it when there is nothing to show. Check `is_status_box_shown` first.
const std::string &MapRankingsOverlay::status_box_text() const {
    return _box_text;
}
const std::string &MapRankingsOverlay::details_text() const {
    return _details_text;
}

void MapRankingsOverlay::_enter_tree() {
    set_name("MapRankingsOverlay");
    // The overlay pauses the tree itself, so it must go on processing during a pause or the
    // refresh countdown in `_process` would stand still.
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
    set_mouse_filter(MouseFilter::Stop);
    set_as_top_level(true);
    set_z_index(DRAW_ORDER);
    set_theme(screen_style::theme());
    screen_style::fit_to_view(this);
    // Built once; entering the tree again reuses the existing widgets.
    if (!_margin) _build();
    const auto &services = tree()->services();
    if (auto *community =
            services.find<CommunityWorldTimes>()) {
        community->world_time_submission_finished.connect(
            this, &MapRankingsOverlay::_on_community_submission);
        // The signal reports every level by id, so changes for other levels are dropped. In solo
        // mode `_level_id` is empty, and the second test keeps an empty id from matching it.
        community->world_time_sync_changed.connect(this, [this](const std::string &level_id) {
            if (level_id == _level_id && !_level_id.empty()) _update_sync_status();
        });
    }
    if (auto *bridge = services.find<AndroidServices>())
        bridge->identity_changed.connect(this, [this] { _update_sync_status(); });
    if (auto *leaderboards = services.find<LeaderboardService>())
        leaderboards->world_time_submission_finished.connect(
            this, &MapRankingsOverlay::_on_solo_submission);
    // The dialog panel is placed by hand in `_layout`, not by a container, so each resize has to
    // place it again.
    resized.connect(this, [this] { _layout(); });
    _layout();
    if (!_opened) hide();
}

// Covers removal from the tree without `close`. The new generation number makes a pending load
// stale, and the pause is given back here because nothing later would do it. After a normal close
// `_owns_pause` is already false, so a pause that someone else has set since then is left alone.
void MapRankingsOverlay::_exit_tree() {
    ++_generation;
    _stop_timer();
    auto *leaderboards =
        tree()->services().find<LeaderboardService>();
    // Only the solo request is cancelled at its service. A community request runs on, and its
    // answer is rejected by the generation check.
    if (_solo_course >= 0 && _loading && leaderboards) leaderboards->cancel_top_times();
    if (_owns_pause) {
        _owns_pause = false;
        tree()->set_pause(false);
    }
}

// Creates the whole widget tree once, hidden parts included, so the other methods can use the
// widget pointers without null checks once the overlay has entered the tree. Children added later
// draw on top, which is why the backdrop comes first and the dialog last.
void MapRankingsOverlay::_build() {
    auto *backdrop = new engine::ColorRect();
    backdrop->set_color(screen_style::backdrop().with_alpha(0.97f));
    backdrop->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The backdrop lets the mouse through to the overlay, whose own Stop filter keeps clicks from
    // reaching the screen behind it.
    backdrop->set_mouse_filter(MouseFilter::Ignore);
    add_child(backdrop);

    _margin = new engine::MarginContainer();
    _margin->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    add_child(_margin);
    auto *column = new engine::VBoxContainer();
    column->set_separation(12);
    _margin->add_child(column);

    auto *header = new engine::HBoxContainer();
    header->set_separation(16);
    column->add_child(header);
    _title_label = screen_style::add_label(header, "WORLD TOP 10", 28, screen_style::accent(),
                                           /*wrap=*/false);
    _title_label->set_vertical_alignment(engine::Label::VerticalAlignment::Center);
    screen_style::shrink_to_fit(_title_label, 28, 18);
    _close = screen_style::add_button(header, "CLOSE", 48);
    _close->set_custom_minimum_size(engine::Vector2(120, 48));
    _close->pressed.connect(this, [this] { close(); });

    _subtitle = screen_style::add_label(column, "", 20, screen_style::text_colour());

    _box = new engine::PanelContainer();
    auto box_style = screen_style::panel_box(12, 1);
    box_style->bg_color = screen_style::accent().with_alpha(0.08f);
    box_style->shadow_size = 0;
    _box->add_theme_stylebox_override("panel", box_style);
    column->add_child(_box);
    auto *box_column = new engine::VBoxContainer();
    box_column->set_separation(10);
    _box->add_child(box_column);
    _box_label = screen_style::add_label(box_column, "", 17, screen_style::text_colour());
    // The text comes finished from `upload_status`, so it must not be looked up as a translation
    // key again.
    _box_label->set_auto_translate(false);
    auto *box_buttons = new engine::HFlowContainer();
    box_buttons->add_theme_constant_override("h_separation", 10);
    box_buttons->add_theme_constant_override("v_separation", 10);
    box_column->add_child(box_buttons);
    _retry = screen_style::add_button(box_buttons, "RETRY UPLOAD", 46);
    _connect = screen_style::add_button(box_buttons, CONNECT, 46, /*primary=*/true);
    _details = screen_style::add_button(box_buttons, "DETAILS", 46);
    for (engine::Button *button : {_retry, _connect, _details})
        button->set_custom_minimum_size(engine::Vector2(150, 46));
    _retry->pressed.connect(this, &MapRankingsOverlay::_on_retry_pressed);
    _connect->pressed.connect(this, [this] { _on_connect_pressed(); });
    _details->pressed.connect(this, &MapRankingsOverlay::_on_details_pressed);
    _box->hide();

    screen_style::add_label(column, "TOP 10 • ALL TIME", 15, screen_style::accent_green(),
                            /*wrap=*/false);
    _status = screen_style::add_label(column, LOADING, 17, screen_style::muted_colour());

    auto *headings = new engine::HBoxContainer();
    headings->set_separation(12);
    column->add_child(headings);
    column_label(headings, "RANK", 80, engine::HorizontalAlignment::Left,
                 screen_style::muted_colour());
    column_label(headings, "PLAYER", 0, engine::HorizontalAlignment::Left,
                 screen_style::muted_colour());
    column_label(headings, "TIME", 150, engine::HorizontalAlignment::Right,
                 screen_style::muted_colour());

    _scroll = new engine::ScrollContainer();
    _scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    // Moving the focus through the rows by keyboard or gamepad scrolls the list along, so the
    // focused row stays in view.
    _scroll->set_follow_focus(true);
    _scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    column->add_child(_scroll);
    _list = new engine::VBoxContainer();
    _list->set_separation(6);
    _list->set_h_size_flags(SIZE_EXPAND_FILL);
    _scroll->add_child(_list);

    _bottom = screen_style::add_button(column, TRY_AGAIN, 48, /*primary=*/true);
    _bottom->set_h_size_flags(SIZE_SHRINK_CENTER);
    _bottom->set_custom_minimum_size(engine::Vector2(260, 48));
    _bottom->pressed.connect(this, &MapRankingsOverlay::_on_bottom_pressed);
    // Hidden and also disabled: `_sync_focus` and `_on_bottom_pressed` test the disabled flag, and
    // `_finish_load` sets both together when it offers the button again.
    _bottom->hide();
    _bottom->set_disabled(true);

    // The upload details dialog over the whole overlay.
    _dialog = new engine::Control();
    _dialog->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // Stops the mouse so that the rows and buttons under an open dialog can't be pressed.
    _dialog->set_mouse_filter(MouseFilter::Stop);
    add_child(_dialog);
    auto *shade = new engine::ColorRect();
    shade->set_color(engine::Color(0, 0, 0, 0.8f));
    shade->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    shade->set_mouse_filter(MouseFilter::Ignore);
    _dialog->add_child(shade);
    _dialog_panel = new engine::PanelContainer();
    _dialog_panel->add_theme_stylebox_override("panel", screen_style::panel_box());
    _dialog->add_child(_dialog_panel);
    auto *dialog_column = new engine::VBoxContainer();
    dialog_column->set_separation(12);
    _dialog_panel->add_child(dialog_column);
    auto *dialog_header = new engine::HBoxContainer();
    dialog_column->add_child(dialog_header);
    auto *dialog_title = screen_style::add_label(dialog_header, "UPLOAD DETAILS", 22,
                                                 screen_style::accent(), /*wrap=*/false);
    dialog_title->set_vertical_alignment(engine::Label::VerticalAlignment::Center);
    _dialog_close = screen_style::add_button(dialog_header, "CLOSE", 46);
    _dialog_close->set_custom_minimum_size(engine::Vector2(110, 46));
    _dialog_close->pressed.connect(this, &MapRankingsOverlay::_close_details);
    auto *dialog_scroll = new engine::ScrollContainer();
    dialog_scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    dialog_scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    dialog_column->add_child(dialog_scroll);
    _dialog_text = screen_style::add_label(dialog_scroll, "", 17, screen_style::text_colour());
    _dialog_text->set_auto_translate(false);
    _copy = screen_style::add_button(dialog_column, COPY_DETAILS, 46, /*primary=*/true);
    _copy->pressed.connect(this, &MapRankingsOverlay::_on_copy_pressed);
    _dialog->hide();
}

// Adapts margins, title size and dialog to the view. At 1280 x 720 the margin is 32 and the dialog
// is 780 x 420 at (250, 150). At 600 x 400 the view counts as small, the margin is 16 and the
// dialog shrinks to 568 x 368 at (16, 16). The lower bound of 0 avoids a negative size in a tiny
// view.
void MapRankingsOverlay::_layout() {
    if (!_margin) return;
    const engine::Vector2 view = size();
    const bool small = view.y < 620 || view.x < 900;
    _margin->set_margin_all(small ? 16 : 32);
    screen_style::shrink_to_fit(_title_label, view.x < 900 ? 22 : 28, 16);
    const float width = std::max(0.0f, std::min(780.0f, view.x - 32));
    const float height = std::max(0.0f, std::min(420.0f, view.y - 32));
    _dialog_panel->set_rect(
        engine::Rect2((view.x - width) * 0.5f, (view.y - height) * 0.5f, width, height));
}

// Selects solo mode. Clamping keeps the course at 0 or above, which matters because a negative
// `_solo_course` means community mode everywhere else; a level of -3 becomes 0. Call it after the
// overlay has entered the tree, as the subtitle label is made there. A second open is ignored.
void MapRankingsOverlay::open_solo(int level, const std::string &title) {
    if (_opened) return;
    _solo_course = std::clamp(level, 0, LeaderboardService::TOTAL_LEVELS);
    _level_id.clear();
    _title = title;
    // A solo title may be a translation key, while a community title is shown exactly as it was
    // given.
    _subtitle->set_auto_translate(true);
    _subtitle->set_text(title);
    _open();
}

void MapRankingsOverlay::open_community(const std::string &level_id, const std::string &title) {
    if (_opened) return;
    _solo_course = -1;
    _level_id = level_id;
    _title = title;
    _subtitle->set_auto_translate(false);
    _subtitle->set_text(title);
    _open();
}

// Shared last step of both open methods, which must have set the mode, id and subtitle first
// because the status update and the load read them.
void MapRankingsOverlay::_open() {
    _opened = true;
    // The focus owner is noted before CLOSE takes the focus, so `close` can hand it back.
    if (engine::GuiViewport *viewport = engine::GuiViewport::of(this))
        _previous_focus = viewport->focus_owner();
    if (tree() && !tree()->is_paused()) {
        tree()->set_pause(true);
        _owns_pause = true;
    }
    show();
    screen_style::fade_and_scale_in(_margin, 0.25);
    _update_sync_status();
    _close->grab_focus_deferred();
    // The first load is deferred, so the opening call returns before any prompt or request starts.
    // If the overlay is closed in between, `_reload` sees `_closing` and does nothing.
    call_deferred([this] { _reload(true, false); });
}

// Refused while a connection prompt is up, because a coroutine of this object is waiting for its
// answer. Otherwise it runs once: it invalidates the load, releases the pause, hides, emits
// `closed` and queues the deletion.
void MapRankingsOverlay::close() {
    if (_closing || _prompt_active) return;
    _closing = true;
    _stop_timer();
    ++_generation;
    auto *leaderboards =
        tree() ? tree()->services().find<LeaderboardService>()
               : nullptr;
    if (_solo_course >= 0 && _loading && leaderboards) leaderboards->cancel_top_times();
    if (_owns_pause && tree()) {
        _owns_pause = false;
        tree()->set_pause(false);
    }
    hide();
    // The deferred call captures a copy of the weak reference and not `this`, since the overlay is
    // about to be deleted. The earlier control may also be gone or hidden by then, so it is
    // checked again before it takes the focus.
    engine::WeakRef<engine::Control> previous = _previous_focus;
    if (tree())
        tree()->call_deferred([previous] {
            engine::Control *control = previous.get();
            if (control && control->is_inside_tree() && control->is_visible_in_tree())
                control->grab_focus();
        });
    closed.emit();
    queue_free();
}

bool MapRankingsOverlay::_signed_in() const {
    if (!tree()) return false;
    auto *bridge = tree()->services().find<AndroidServices>();
    return bridge && bridge->is_player_authenticated();
}

// Gathers the facts and leaves the choice of message to the model; an empty string means nothing
// blocks the board. A missing service counts as a false fact, so each lookup is tested before use.
std::string MapRankingsOverlay::_solo_blocked_reason() const {
    map_rankings::SoloFacts facts;
    const auto &services = tree()->services();
    auto *bridge = services.find<AndroidServices>();
    auto *privacy = services.find<PrivacySettings>();
    auto *leaderboards = services.find<LeaderboardService>();
    facts.bridge = bridge != nullptr;
    facts.play_games_configured = bridge && bridge->has_play_games_configuration();
    facts.privacy_present = privacy != nullptr;
    facts.restricted = privacy && privacy->is_restricted();
    facts.restart_pending = bridge && bridge->is_privacy_restart_required();
    facts.leaderboards_present = leaderboards != nullptr;
    facts.signed_in = bridge && bridge->is_player_authenticated();
    facts.board_available = leaderboards && leaderboards->available(_solo_course);
    return map_rankings::solo_blocked_reason(facts);
}

// Only starts the uploads and doesn't wait for them. Their results come back through the
// submission signals, which ask for another load.
void MapRankingsOverlay::_sync_pending() {
    const auto &services = tree()->services();
    if (auto *leaderboards = services.find<LeaderboardService>())
        leaderboards->sync_pending_times();
    if (auto *community = services.find<CommunityWorldTimes>())
        community->sync_pending_times();
}

// Loads the board once. A foreground load empties the list and shows the loading text, while a
// background load keeps the old rows until the answer is in. A call during a running load is
// dropped here, so callers that must not lose a refresh set `_refresh_after_load` instead.
engine::Task<void> MapRankingsOverlay::_reload(bool resume_sync, bool background) {
    if (_loading || _closing || !tree()) co_return;
    _stop_timer();
    const int generation = ++_generation;
    _loading = true;
    _background_load = background;
    _bottom->set_disabled(true);
    if (!background) {
        _bottom->hide();
        _status->set_text(LOADING);
        _status->show();
        _set_rows({});
        // Forgetting the old record matters: if the same ten rows came back, they would compare
        // equal in `_finish_load` and the emptied list would not be filled again.
        _displayed_rows = engine::Json::array();
    }
    _sync_focus();
    engine::SceneTree *t = tree();
    // Tested after each wait, as the overlay may have been closed, removed from the tree or given
    // a newer generation meanwhile. With generation 3 waiting, a close raises the counter to 4 and
    // the load ends without touching the widgets.
    auto still_current = [this, generation] {
        return is_inside_tree() && !_closing && _generation == generation;
    };

    if (_solo_course >= 0) {
        // Checked before the prompt, so the player isn't asked to connect for a board that can't
        // be shown anyway. The failure is marked as not retryable, which also clears the rows.
        if (const std::string blocked = _solo_blocked_reason(); !blocked.empty()) {
            _finish_load(failure(blocked, false), generation, background);
            co_return;
        }
        auto *bridge = t->services().find<AndroidServices>();
        if (bridge && !bridge->is_player_authenticated()) {
            _prompt_active = true;
            const bool connected = co_await PlayGamesConnectionPrompt::offer(*this, "rankings");
            _prompt_active = false;
            if (!still_current()) co_return;
            if (!connected) {
                // A declined prompt is a retryable failure, so the player can still be offered a
                // way to try again.
                _finish_load(failure(map_rankings::CONNECT_TO_COMPARE, true), generation,
                             background);
                co_return;
            }
        }
    }
    // Comes after the prompt, because a player who has just connected now counts as signed in and
    // can have waiting times uploaded.
    if (resume_sync && _signed_in()) _sync_pending();

    // Stays an empty object when the service is absent or the level id is empty; `read_result`
    // then decides what that means.
    engine::Json result = engine::Json::object();
    if (_solo_course >= 0) {
        if (auto *leaderboards =
                t->services().find<LeaderboardService>()) {
            const TopTimesResult top = co_await leaderboards->get_top_times(_solo_course);
            result = solo_record(top);
        }
    } else if (!_level_id.empty()) {
        if (auto *community =
                t->services().find<CommunityWorldTimes>()) {
            const CommunityResult top = co_await community->get_top_times(_level_id);
            result = top.to_json();
        }
    }
    if (!still_current()) co_return;
    _finish_load(result, generation, background);
}

// Applies one load's outcome to the widgets. The order matters: the focused row and scroll
// position are read before the rows are replaced, the ring is rebuilt after all visibility
// changes, and a queued refresh starts last, when `_loading` is false again.
void MapRankingsOverlay::_finish_load(const engine::Json &result, int generation, bool background) {
    if (generation != _generation) return;
    _loading = false;
    const bool community = _solo_course < 0;
    map_rankings::LoadOutcome outcome = map_rankings::read_result(result);
    std::string blocked;
    // Conditions can change during the request, for example through a sign-out. A solo failure
    // that looks retryable is therefore checked again, and a blocking reason replaces its text and
    // makes it final.
    if (!community && !outcome.ok && outcome.retryable) blocked = _solo_blocked_reason();
    const map_rankings::BottomButton bottom =
        map_rankings::bottom_button_after(community, outcome, blocked, _signed_in());
    if (!blocked.empty()) {
        outcome.status = blocked;
        outcome.retryable = false;
    }
    switch (bottom) {
        case map_rankings::BottomButton::Hidden:
            _bottom->hide();
            _bottom->set_disabled(true);
            break;
        case map_rankings::BottomButton::TryAgain:
        case map_rankings::BottomButton::Refresh:
        case map_rankings::BottomButton::Connect:
            _bottom->set_text(bottom == map_rankings::BottomButton::Refresh   ? REFRESH
                              : bottom == map_rankings::BottomButton::Connect ? CONNECT
                                                                              : TRY_AGAIN);
            screen_style::fit_caption(_bottom);
            _bottom->show();
            _bottom->set_disabled(false);
            break;
    }

    // Remembers which row had the focus, because `_set_rows` discards the buttons. The index is
    // all that carries over to the new list.
    int focused_row = -1;
    for (std::size_t i = 0; i < _row_buttons.size(); ++i)
        if (_row_buttons[i]->has_focus()) focused_row = int(i);
    const float scroll = _scroll->v_scroll();

    const engine::Json received = outcome.ok ? result["rows"] : engine::Json::array();
    // Raw records are compared, so a refresh that brings the same rows leaves the buttons, focus
    // and scroll position untouched. A retryable failure also keeps the rows already on screen; a
    // final one removes them.
    const bool replace = outcome.ok && received != _displayed_rows;
    const bool remove = !replace && !outcome.retryable;
    if (replace)
        _set_rows(outcome.rows);
    else if (remove)
        _set_rows({});
    _status->set_text(outcome.status);
    _status->set_visible(!outcome.status.empty());
    if (outcome.ok)
        _displayed_rows = received;
    else if (remove)
        _displayed_rows = engine::Json::array();

    _update_sync_status();
    _sync_focus();
    // An open details dialog keeps its focus, whatever happens to the list behind it.
    if (!is_details_open()) {
        if (!background) {
            _close->grab_focus_deferred();
        } else if (replace || remove) {
            // The old index is capped to the new list: with row index 7 focused and 5 rows
            // received, index 4 gets the focus. If no rows are left, CLOSE takes it.
            if (focused_row >= 0 && !_row_buttons.empty())
                _row_buttons[std::min<std::size_t>(focused_row, _row_buttons.size() - 1)]
                    ->grab_focus();
            else if (focused_row >= 0)
                _close->grab_focus();
            // Deferred so that the rebuilt list can be laid out first; until then the scroll range
            // may not fit the new rows.
            call_deferred([this, scroll] { _scroll->set_v_scroll(scroll); });
        }
    }

    // A refresh asked for during this load runs now. The flags are cleared before the call so that
    // it happens once, and the countdown is armed only when no such refresh is waiting.
    if (_refresh_after_load) {
        const bool sync = _sync_after_load;
        _refresh_after_load = _sync_after_load = false;
        if (community)
            call_deferred([this, sync] { _request_community_refresh(sync); });
        else
            call_deferred([this] { _reload(false, false); });
    } else if (community && is_visible() && !_application_paused && outcome.retryable) {
        _refresh_left = COMMUNITY_REFRESH_SECONDS;
    }
}

// Rebuilds the list from scratch. Old buttons are hidden at once because `queue_free` deletes them
// later, and without that old and new rows would show together. Their pointers are dropped here so
// that the focus ring can't pick them up.
void MapRankingsOverlay::_set_rows(const std::vector<map_rankings::Row> &rows) {
    for (engine::Button *button : _row_buttons) {
        button->hide();
        button->queue_free();
    }
    _row_buttons.clear();
    _shown_rows = rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto *button = new engine::Button();
        button->set_custom_minimum_size(engine::Vector2(0, 48));
        button->set_focus_mode(FocusMode::All);
        // The name cell may be cut off with an ellipsis; the tooltip still gives the full name.
        button->set_tooltip_text(rows[i].player_name);
        button->set_auto_translate(false);
        _list->add_child(button);
        auto *line = new engine::HBoxContainer();
        line->set_separation(12);
        line->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
        // The inset of 16 plus the rank cell of 64 equals the 80 of the RANK heading, so the names
        // start right under PLAYER. Change these numbers together.
        line->set_offset(engine::Side::Left, 16);
        line->set_offset(engine::Side::Right, -16);
        // Lets clicks on the cells reach the button beneath them.
        line->set_mouse_filter(MouseFilter::Ignore);
        button->add_child(line);
        const engine::Color rank_colour =
            i == 0 ? screen_style::accent_green() : screen_style::accent();
        // Ranks and times read left to right in every language; a name in its own script.
        const std::pair<engine::Label *, engine::TextDirection> cells[] = {
            {column_label(line, rows[i].rank, 64, engine::HorizontalAlignment::Left, rank_colour),
             engine::TextDirection::LeftToRight},
            {column_label(line, rows[i].player_name, 0, engine::HorizontalAlignment::Left,
                          screen_style::text_colour()),
             engine::TextDirection::Auto},
            {column_label(line, rows[i].time, 150, engine::HorizontalAlignment::Right,
                          screen_style::text_colour()),
             engine::TextDirection::LeftToRight},
        };
        for (auto [cell, direction] : cells) {
            // Player names are data: one that happens to equal a translation key must not be
            // translated.
            cell->set_auto_translate(false);
            cell->set_text_direction(direction);
        }
        _row_buttons.push_back(button);
    }
}

// Reads the upload state again and brings the box, dialog text and buttons in line with it. In
// solo mode the state stays an empty object. It can be called at any time; before the widgets
// exist or during closing it does nothing.
void MapRankingsOverlay::_update_sync_status() {
    if (_closing || !_box) return;
    engine::Json state = engine::Json::object();
    if (_solo_course < 0 && !_level_id.empty() && tree())
        if (auto *community =
                tree()->services().find<CommunityWorldTimes>())
            state = community->get_world_time_sync_state(_level_id);
    if (!state.is_object()) state = engine::Json::object();
    _sync_state = state;
    // Taken before anything is hidden, since hiding a control may cost it the focus and the answer
    // would then be lost.
    const bool focus_in_box = _focus_inside(_box);
    const map_rankings::UploadStatus status = map_rankings::upload_status(state, _signed_in());
    if (!status.shown) {
        _box->hide();
        // The dialog describes the status that has just gone, so it closes along with the box.
        if (is_details_open()) _dialog->hide();
        _sync_focus();
        if (focus_in_box) _close->grab_focus();
        return;
    }
    _box->show();
    _box_text = status.text;
    _box_label->set_text(status.text);
    _details_text = status.details;
    _dialog_text->set_text(status.details);
    _retry->set_visible(status.retry);
    _connect->set_visible(status.connect);
    // Disabled during a prompt to prevent a second one; `_sync_focus` then also leaves both
    // buttons out of the ring.
    _retry->set_disabled(_prompt_active);
    _connect->set_disabled(_prompt_active);
    // Undoes the "COPIED" caption, as the details may have changed since they were copied.
    _copy->set_text(COPY_DETAILS);
    screen_style::fit_caption(_copy);
    _sync_focus();
    // If the update hid the focused button, for example after a connection, the focus moves to
    // CLOSE so that keyboard and gamepad users aren't left without one.
    if (focus_in_box) {
        engine::GuiViewport *viewport = engine::GuiViewport::of(this);
        engine::Control *focused = viewport ? viewport->focus_owner() : nullptr;
        if (!focused || !focused->is_visible_in_tree()) _close->grab_focus();
    }
}

bool MapRankingsOverlay::_focus_inside(const engine::Control *area) const {
    engine::GuiViewport *viewport = engine::GuiViewport::of(this);
    engine::Control *focused = viewport ? viewport->focus_owner() : nullptr;
    return focused && area && (focused == area || area->is_ancestor_of(focused));
}

// Rebuilds the focus order from top to bottom, taking only controls that can be used now. While
// the dialog is open the ring holds just its two buttons, so the focus can't wander to the rows
// behind it.
void MapRankingsOverlay::_sync_focus() {
    std::vector<engine::Control *> ring;
    if (is_details_open()) {
        ring = {_dialog_close, _copy};
    } else {
        ring.push_back(_close);
        if (_box->is_visible())
            for (engine::Button *button : {_retry, _connect, _details})
                if (button->is_visible() && !button->is_disabled()) ring.push_back(button);
        for (engine::Button *row : _row_buttons) ring.push_back(row);
        if (_bottom->is_visible() && !_bottom->is_disabled()) ring.push_back(_bottom);
    }
    _ring = screen_style::link_focus_ring(ring);
}

// Solo reloads in the foreground, which may bring up the connection prompt. Community refreshes in
// the background and keeps its rows on screen.
void MapRankingsOverlay::_on_bottom_pressed() {
    if (_closing || _bottom->is_disabled()) return;
    if (_solo_course >= 0)
        _reload(true, false);
    else
        _request_community_refresh(true);
}

// Entry point for community refreshes from the timer, signals, resume and buttons. During a load
// the request is queued, and several requests merge into one: a plain refresh followed by one with
// sync still ends up with sync.
void MapRankingsOverlay::_request_community_refresh(bool resume_sync) {
    if (_closing || _solo_course >= 0 || !is_visible() || _application_paused) return;
    if (_loading) {
        _refresh_after_load = true;
        _sync_after_load = _sync_after_load || resume_sync;
        return;
    }
    _reload(resume_sync, true);
}

void MapRankingsOverlay::_on_retry_pressed() {
    if (_closing || _solo_course >= 0 || _prompt_active || !_signed_in()) return;
    auto *community =
        tree()->services().find<CommunityWorldTimes>();
    if (!community) return;
    // Uses the state stored by the last status update. Passing true is correct because the guard
    // above has just confirmed the sign-in.
    const map_rankings::UploadStatus status = map_rankings::upload_status(_sync_state, true);
    if (!status.retry) return;
    community->sync_pending_times();
    _update_sync_status();
}

// Runs the prompt from the upload box. `_prompt_active` blocks closing, cancel input and a second
// prompt until the answer is in; the first status update disables the buttons and the second
// enables them again.
engine::Task<void> MapRankingsOverlay::_on_connect_pressed() {
    if (_closing || _solo_course >= 0 || _prompt_active) co_return;
    _prompt_active = true;
    _update_sync_status();
    const bool connected = co_await PlayGamesConnectionPrompt::offer(*this, "rankings");
    if (!is_inside_tree()) co_return;
    _prompt_active = false;
    if (connected)
        if (auto *community =
                tree()->services().find<CommunityWorldTimes>())
            community->sync_pending_times();
    _update_sync_status();
    // No sync is requested, since a successful connection has already started it above.
    _request_community_refresh(false);
}

void MapRankingsOverlay::_on_details_pressed() {
    if (_closing || _sync_state.empty()) return;
    engine::GuiViewport *viewport = engine::GuiViewport::of(this);
    _details_previous_focus = viewport ? viewport->focus_owner() : nullptr;
    // Refreshes the text before the dialog appears. The ring must be rebuilt after `show`, because
    // `_sync_focus` chooses the dialog's buttons only when it is visible.
    _update_sync_status();
    _dialog->show();
    _layout();
    _sync_focus();
    _dialog_close->grab_focus();
}

void MapRankingsOverlay::_close_details() {
    if (!is_details_open()) return;
    _dialog->hide();
    _sync_focus();
    // The earlier control may have been deleted or hidden while the dialog was open, so the focus
    // falls back to DETAILS and then to CLOSE.
    engine::Control *previous = _details_previous_focus.get();
    if (previous && previous->is_visible_in_tree())
        previous->grab_focus();
    else if (_details->is_visible_in_tree())
        _details->grab_focus();
    else
        _close->grab_focus();
}

// Copies the stored state with the level id and build version as tab-indented JSON. The changed
// caption is the only feedback and lasts until the next status update.
void MapRankingsOverlay::_on_copy_pressed() {
    const engine::Json record =
        map_rankings::copied_details(_sync_state, _level_id, screen_style::build_version(*this));
    engine::platform().set_clipboard(engine::canonical_json(record, engine::JsonForm::Tabs));
    _copy->set_text("COPIED");
    screen_style::fit_caption(_copy);
}

void MapRankingsOverlay::_on_community_submission(const std::string &level_id,
                                                  const CommunityResult &result) {
    if (_solo_course >= 0 || level_id != _level_id) return;
    const std::int64_t status = result.status.value_or(0);
    // Besides a success, the HTTP statuses 404 (not found) and 410 (gone) lead to a refresh, as
    // they can mean that the level itself has disappeared. Other failures leave the board as it
    // is.
    if (!result.ok && status != 404 && status != 410) return;
    call_deferred([this] { _request_community_refresh(false); });
}

void MapRankingsOverlay::_on_solo_submission(int level, const engine::Json &result) {
    if (_solo_course < 0 || level != _solo_course || !is_visible() || _closing) return;
    if (!(result.is_object() && result.value("ok", false))) return;
    // `_reload` would drop a call made now, so the request is left for `_finish_load` to pick up.
    if (_loading) {
        _refresh_after_load = true;
        return;
    }
    call_deferred([this] { _reload(false, false); });
}

// Counts down to the next community refresh; a negative value means stopped. From 15.0 the frame
// that reaches 0 or passes it stops the timer and asks for one refresh, and the load that follows
// may arm it again.
void MapRankingsOverlay::_process(double delta) {
    if (_refresh_left < 0) return;
    _refresh_left -= delta;
    if (_refresh_left > 0) return;
    _stop_timer();
    _request_community_refresh(false);
}

void MapRankingsOverlay::_notification(int what) {
    engine::Control::_notification(what);
    // This notification can arrive before `_build` has run, hence the test for the box.
    if (what == engine::NOTIFICATION_TRANSLATION_CHANGED && _box) {
        // The box and the details hold texts translated when they were built.
        _update_sync_status();
    } else if (what == engine::NOTIFICATION_APPLICATION_PAUSED) {
        _application_paused = true;
        _stop_timer();
    } else if (what == engine::NOTIFICATION_APPLICATION_RESUMED && _application_paused) {
        // Only a resume that follows a noted pause counts. The flag must be cleared first, because
        // `_request_community_refresh` refuses to run while it is set.
        _application_paused = false;
        call_deferred([this] { _request_community_refresh(true); });
    }
}

// Cancel closes one layer at a time, first the dialog and then the overlay. During a prompt the
// event is left alone, so that cancelling the prompt doesn't close the rankings as well.
void MapRankingsOverlay::_gui_input(const engine::InputEvent &event) {
    if (!is_visible() || _prompt_active) return;
    if (!screen_style::is_cancel(*this, event)) return;
    accept_event();
    if (is_details_open())
        _close_details();
    else
        close();
}

}  // namespace velmora
