/*
 * Builds the results card in code, fills it from a RunResultsModel and turns its buttons into
 * calls on LevelManager and CommunityVotes. Both _enter_tree and setup build the nodes if needed;
 * entry connects the signals and starts the fade, while setup counts on the panel being in the
 * tree, since the service lookups give null outside it. Vote state passes through _refresh_vote,
 * and _set_neighbours has to follow it because the focus links depend on what is visible and
 * enabled. _leaving blocks further actions from the start of the fade out until a failed load of
 * the next course clears it.
 */
#include "game/play/results/level_complete_overlay.h"

#include <algorithm>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/io/translation_server.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "game/core/community_votes.h"
#include "game/core/level_manager.h"
#include "game/play/results/run_results_model.h"
#include "game/services/screen_style.h"

namespace velmora {

namespace {

using engine::Control;

const engine::Color SHADE(0.012f, 0.035f, 0.06f, 0.62f);
const engine::Color SHADOW(0.0f, 0.0f, 0.0f, 0.55f);
constexpr float CARD_WIDTH = 600.0f;
constexpr float VIEW_MARGIN = 24.0f;

// Unique in the panel, which owns every node it builds.
template <class T>
T *own(engine::Node &panel, engine::Node *parent, T *node, const char *name, bool unique = true) {
    // The name and owner are in place before the unique flag, which is what lets label() find a
    // node by "%" and its name. Pass false for nodes that nobody looks up that way.
    node->set_name(name);
    parent->add_child(node);
    node->set_owner(&panel);
    node->set_unique_name_in_owner(unique);
    return node;
}

engine::Label *make_label(engine::Node &panel, engine::Node *parent, const char *name,
                          int font_size, engine::Color colour, const std::string &text = "") {
    auto *l = own(panel, parent, new engine::Label(text), name);
    l->set_mouse_filter(Control::MouseFilter::Ignore);
    l->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    l->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    l->add_theme_font_size_override("font_size", font_size);
    l->add_theme_color_override("font_color", colour);
    l->add_theme_color_override("font_shadow_color", SHADOW);
    l->add_theme_constant_override("shadow_offset_x", 1);
    l->add_theme_constant_override("shadow_offset_y", 2);
    return l;
}

engine::Button *make_button(engine::Node &panel, engine::Node *parent, const char *name,
                            const std::string &text, bool primary = false) {
    auto *b = own(panel, parent, new engine::Button(text), name);
    b->set_custom_minimum_size({150.0f, 54.0f});
    b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    b->set_focus_mode(Control::FocusMode::All);
    b->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
    b->set_clip_text(true);
    if (primary) b->set_theme_type_variation("PrimaryButton");
    screen_style::shrink_caption_to_fit(b, 18, 12);
    return b;
}

}  // namespace

LevelCompleteOverlay::LevelCompleteOverlay() {
    set_name("LevelCompleteOverlay");
    set_layer(DRAW_ORDER);
    // Its fades and buttons answer whatever the tree's pause.
    set_process_mode(ProcessMode::ALWAYS);
}

// Looked up on each call, so callers must check for null: it is null outside the tree and also
// when no such service is found.
LevelManager *LevelCompleteOverlay::_levels() const {
    return is_inside_tree() ? services().find<LevelManager>() : nullptr;
}

CommunityVotes *LevelCompleteOverlay::_votes() const {
    return is_inside_tree() ? services().find<CommunityVotes>() : nullptr;
}

void LevelCompleteOverlay::_enter_tree() {
    // setup may have built the nodes already; building twice would leave two cards under the
    // layer.
    if (!_root) _build();
    // A second entry into the tree stops here, so no signal is connected twice and the fade in
    // does not replay.
    if (_entered) return;
    _entered = true;
    screen_style::fit_to_view(_root);
    set_process_input(true);
    _next->pressed.connect(this, &LevelCompleteOverlay::_on_next_pressed);
    _menu->pressed.connect(this, &LevelCompleteOverlay::_on_menu_pressed);
    // _on_vote_pressed is a coroutine; the lambda drops its task, so the signal does not wait for
    // the vote's answer.
    _vote->pressed.connect(this, [this] { _on_vote_pressed(); });
    if (LevelManager *levels = _levels())
        levels->level_load_failed.connect(this, &LevelCompleteOverlay::_on_level_load_failed);
    _fade_in();
}

void LevelCompleteOverlay::_build() {
    _root = own(*this, this, new Control(), "Root");
    // The root takes the mouse for the whole view, so clicks beside the card do not reach the
    // controls beneath it; the shade ignores the mouse and leaves that to the root.
    _root->set_mouse_filter(Control::MouseFilter::Stop);
    _root->set_theme(screen_style::theme());

    auto *shade = own(*this, _root, new engine::ColorRect(SHADE), "Shade", false);
    shade->set_anchors_preset(Control::PRESET_FULL_RECT);
    shade->set_mouse_filter(Control::MouseFilter::Ignore);

    _panel = own(*this, _root, new engine::PanelContainer(), "Panel");
    _panel->add_theme_stylebox_override("panel", screen_style::panel_box(22, 2));
    auto *stack = own(*this, _panel, new engine::VBoxContainer(), "Stack", false);
    stack->set_separation(12);

    _eyebrow = make_label(*this, stack, "Eyebrow", 16, screen_style::accent());
    _title = make_label(*this, stack, "Title", 40, screen_style::text_colour());
    screen_style::shrink_to_fit(_title, 40, 22);

    auto *times = own(*this, stack, new engine::GridContainer(), "Times", false);
    _times = times;
    times->set_columns(2);
    times->add_theme_constant_override("h_separation", 36);
    times->add_theme_constant_override("v_separation", 2);
    // The grid fills row by row, so with two columns both captions come first and both values land
    // beneath them. Changing this order would pair captions with the wrong values.
    make_label(*this, times, "TimeLabel", 14, screen_style::muted_colour(), "TIME");
    _best_label = make_label(*this, times, "BestLabel", 14, screen_style::muted_colour(), "BEST");
    _time_value = make_label(*this, times, "TimeValue", 34, screen_style::text_colour());
    _best_value = make_label(*this, times, "BestValue", 34, screen_style::accent());
    for (engine::Label *value : {_time_value, _best_value}) value->set_auto_translate(false);

    _record =
        make_label(*this, stack, "RecordLabel", 18, RunResultsModel::SAVED_COLOUR, RECORD_TEXT);
    // The record line and the vote controls start hidden and NEXT does too; setup shows those that
    // the run calls for.
    _record->set_visible(false);

    _vote_count = make_label(*this, stack, "VoteCount", 18, screen_style::text_colour());
    _vote_count->set_auto_translate(false);
    _vote_count->set_visible(false);
    // Written once, already translated: a status line stays as it was through a language change.
    _vote_status = make_label(*this, stack, "VoteStatus", 15, RunResultsModel::HINT_COLOUR);
    _vote_status->set_auto_translate(false);
    _vote_status->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    _vote_status->set_visible(false);

    auto *row = own(*this, stack, new engine::HBoxContainer(), "Buttons", false);
    row->set_separation(14);
    _menu = make_button(*this, row, "MenuButton", "MENU");
    _vote = make_button(*this, row, "VoteButton", "VOTE +1");
    _vote->set_visible(false);
    _next = make_button(*this, row, "NextButton", "NEXT", true);
    _next->set_visible(false);

    // The card is placed by hand, so it is laid out again when the view changes size and when its
    // content does, for example when the vote status appears.
    _root->resized.connect(this, &LevelCompleteOverlay::_layout);
    _panel->minimum_size_changed.connect(this, &LevelCompleteOverlay::_layout);
    _layout();
}

void LevelCompleteOverlay::_layout() {
    const engine::Vector2 view = _root->size();
    // Before the root has a size there is nothing to centre in; the resized signal brings a later
    // call.
    if (view.x <= 0 || view.y <= 0) return;
    // At most 600 wide, and at least 200 even if that exceeds the view. A view 1280 wide gives
    // 600, one 500 wide gives 500 - 48 = 452, and one 220 wide gives 200 instead of 172.
    const float width = std::min(CARD_WIDTH, std::max(200.0f, view.x - 2 * VIEW_MARGIN));
    // The width has to be set before the height is read, because the wrapped status text needs
    // more lines on a narrower card. The zero height lets the card shrink back when content is
    // hidden.
    _panel->set_size({width, 0.0f});
    const float height = _panel->combined_minimum_size().y;
    // Centred both ways, but a card taller than the view starts at the top edge, so its heading
    // stays visible and the overflow is at the bottom.
    _panel->set_rect(engine::Rect2((view.x - width) * 0.5f,
                                   std::max(0.0f, (view.y - height) * 0.5f), width, height));
    _panel->set_pivot_offset(_panel->size() * 0.5f);
}

void LevelCompleteOverlay::_set_opacity(float opacity) {
    // Kept apart from the node's colour so that _leave can start its fade from whatever opacity
    // has been reached.
    _opacity = opacity;
    _root->set_modulate(engine::Color(1.0f, 1.0f, 1.0f, opacity));
}

float LevelCompleteOverlay::root_opacity() const {
    return _opacity;
}

engine::Label *LevelCompleteOverlay::label(const char *name) const {
    // Takes the bare name, such as "Title" or "VoteStatus". The cast gives null for a node that is
    // not a label, such as "NextButton".
    return dynamic_cast<engine::Label *>(get_node(std::string("%") + name));
}

void LevelCompleteOverlay::_fade_in() {
    _set_opacity(0.0f);
    _panel->set_pivot_offset(_panel->size() * 0.5f);
    _panel->set_scale({START_SCALE, START_SCALE});
    _fade = create_tween();
    _fade->set_pause_mode(engine::Tween::TWEEN_PAUSE_PROCESS);
    // Opacity and scale run side by side: the card is fully opaque after 0.28 s and goes on
    // growing until 0.36 s.
    _fade->set_parallel();
    _fade->set_trans(engine::Tween::TRANS_CUBIC)->set_ease(engine::Tween::EASE_OUT);
    _fade->tween_method<float>(
        this, [this](const float &a) { _set_opacity(a); }, 0.0f, 1.0f, FADE_IN_SECONDS);
    _fade->tween_method<float>(
        this,
        [this](const float &s) {
            // The card may be laid out anew while it grows, so the pivot is taken from its current
            // size at each step to keep the growth centred.
            _panel->set_pivot_offset(_panel->size() * 0.5f);
            _panel->set_scale({s, s});
        },
        START_SCALE, 1.0f, SCALE_IN_SECONDS);
}

void LevelCompleteOverlay::_apply_heading_line(engine::Label *target, const std::string &text,
                                               bool by_label) {
    // With by_label false the text is already translated or is a level's own title, and a second
    // lookup by the label could change it. The flag is set before the text so that the new text is
    // never handled under the old setting.
    target->set_auto_translate(by_label);
    target->set_text(text);
}

void LevelCompleteOverlay::setup(const RunResult &result) {
    if (!_root) _build();
    _localized_result = result;
    _completed_level = result.level;
    _community_run = result.community;
    _editor_test = result.editor_test;
    LevelManager *levels = _levels();
    // Without a course table the run is not treated as a bonus run, and the model then shows its
    // placeholder for both times.
    _bonus_run = levels && LevelManager::is_bonus_level(result.level);

    const RunResultsModel model = RunResultsModel::of(result, _bonus_run, levels != nullptr);
    _apply_heading_line(_eyebrow, model.eyebrow.text, model.eyebrow.translated_by_label);
    _apply_heading_line(_title, model.title.text, model.title.translated_by_label);
    _time_value->set_text(model.time);
    _best_value->set_text(model.best);
    // An empty text keeps the label's RECORD_TEXT; the model fills it in only when the line has to
    // say something else.
    if (!model.record_text.empty()) _record->set_text(model.record_text);
    _record->set_visible(model.record_shown);
    _best_value->set_visible(model.best_shown);
    _best_label->set_visible(model.best_shown);
    // Without the best time the run's time stands alone under its caption.
    _times->set_columns(model.best_shown ? 2 : 1);
    _next->set_visible(model.next_shown);
    _menu->set_text(model.menu_button);
    _vote_offered = model.vote_offered;
    _vote_level_id = model.vote_level_id;
    // From here on a language change may rebuild the headings; before this there is no result to
    // rebuild them from.
    _set_up = true;

    // Visibility of NEXT and the vote's level id are settled above, and the focus links read the
    // button states that this call sets, so the order matters.
    _refresh_vote();
    _set_neighbours();
    if (model.focus_next)
        _next->grab_focus();
    else
        _menu->grab_focus();
}

void LevelCompleteOverlay::_refresh_vote() {
    CommunityVotes *votes = _votes();
    // With no vote service the state is an empty object, which is not eligible, so the vote
    // controls stay hidden.
    const engine::Json state =
        votes ? votes->completed_level_vote_state(_vote_level_id) : engine::Json::object();
    const RunResultsModel::VoteView view =
        RunResultsModel::vote_view(_vote_offered, state, _vote_pending, _leaving);
    _vote->set_visible(view.shown);
    _vote_count->set_visible(view.shown);
    if (!view.shown) {
        _vote_status->set_visible(false);
        return;
    }
    _vote_count->set_text(view.count);
    _vote->set_disabled(view.disabled);
    _vote->set_text(view.button);
    screen_style::fit_caption(_vote);
    // The hint is written only while no status exists. Once a status has been written, later
    // refreshes leave it alone, so a saved or failed message is not overwritten by the hint.
    if (_vote_status->text().empty()) {
        _vote_status->set_text(engine::tr(RunResultsModel::VOTE_HINT));
        _vote_status->add_theme_color_override("font_color", RunResultsModel::HINT_COLOUR);
        _vote_status->set_visible(true);
    }
}

void LevelCompleteOverlay::_set_neighbours() {
    using Neighbours = RunResultsModel::Neighbours;
    // A vote button that is disabled, because the vote is saved or still pending, is left out of
    // the links so that focus does not move onto it.
    const bool vote_usable = _vote->is_visible() && !_vote->is_disabled();
    engine::Control *other = _menu;
    switch (RunResultsModel::neighbours(vote_usable, _next->is_visible())) {
        case Neighbours::MenuAndVote:
            other = _vote;
            break;
        case Neighbours::MenuAndNext:
            other = _next;
            break;
        case Neighbours::MenuAlone:
            break;
    }
    // Left and right lead to the same button, so the pair wraps around in both directions. When
    // MENU is alone it points to itself and the focus stays on it.
    for (engine::Side side : {engine::Side::Left, engine::Side::Right}) {
        _menu->set_focus_neighbor(side, other);
        if (other != _menu) other->set_focus_neighbor(side, _menu);
    }
}

engine::Task<> LevelCompleteOverlay::_on_vote_pressed() {
    CommunityVotes *votes = _votes();
    if (_leaving || _vote_pending || !_vote->is_visible() || _vote->is_disabled() || !votes)
        co_return;
    // Set before the refresh, which then disables the button and shows "SAVING..."; it also turns
    // away a second press while the answer is awaited.
    _vote_pending = true;
    _vote_status->set_visible(false);
    _refresh_vote();
    const CommunityResult answer = co_await votes->vote_for_level(_vote_level_id);
    // Bound to the panel: a panel freed meanwhile never gets here.
    _vote_pending = false;
    // The panel began to leave while the vote was on its way. The pending flag is already cleared,
    // so if the next course fails to load, the refresh done there shows the current state.
    if (_leaving) co_return;
    _refresh_vote();
    _vote_status->set_visible(true);
    // A vote the service already holds counts as success, since the player's wish is met either
    // way.
    if (answer.ok || answer.already_voted) {
        _vote_status->set_text(engine::tr(RunResultsModel::VOTE_SAVED));
        _vote_status->add_theme_color_override("font_color", RunResultsModel::SAVED_COLOUR);
        _menu->grab_focus();
    } else {
        _vote_status->set_text(
            engine::tr(answer.error.empty() ? RunResultsModel::VOTE_FAILED : answer.error));
        _vote_status->add_theme_color_override("font_color", RunResultsModel::FAILED_COLOUR);
        // Replaces the caption that _refresh_vote has just written, so it must come after that
        // call.
        _vote->set_text(RunResultsModel::TRY_AGAIN);
        screen_style::fit_caption(_vote);
        // The button lost the focus while it was disabled; the player is still on it.
        if (_vote->is_visible() && !_vote->is_disabled()) _vote->grab_focus();
    }
    _set_neighbours();
}

void LevelCompleteOverlay::_on_next_pressed() {
    // Only a numbered course has a next one; the level handed to start_next_level is therefore
    // above zero.
    if (_leaving || !_levels() || _completed_level <= 0) return;
    _leave(true);
}

void LevelCompleteOverlay::_on_menu_pressed() {
    if (_leaving || !_levels()) return;
    _leave(false);
}

void LevelCompleteOverlay::_leave(bool for_next) {
    _leaving = true;
    _leaving_for_next = for_next;
    for (engine::Button *b : {_next, _menu, _vote}) b->set_disabled(true);
    // A fade in that is still running would go on writing the opacity against the fade out.
    if (_fade) _fade->kill();
    _fade = create_tween();
    _fade->set_pause_mode(engine::Tween::TWEEN_PAUSE_PROCESS);
    _fade
        ->tween_method<float>(
            this, [this](const float &a) { _set_opacity(a); }, _opacity, 0.0f, FADE_OUT_SECONDS)
        ->set_trans(engine::Tween::TRANS_QUAD)
        ->set_ease(engine::Tween::EASE_IN);
    // Runs after the fade has ended. The course table is looked up again here because it may have
    // gone in the meantime.
    _fade->tween_callback([this, for_next] {
        LevelManager *levels = _levels();
        if (!levels) return;
        if (for_next)
            levels->start_next_level(_completed_level);
        else
            levels->return_to_menu();
    });
}

void LevelCompleteOverlay::_on_level_load_failed(int, const std::string &) {
    // Other load failures are not this panel's concern: it comes back only if it was leaving for
    // the next course, not for the menu.
    if (!_leaving || !_leaving_for_next) return;
    _leaving = false;
    _leaving_for_next = false;
    if (_fade) _fade->kill();
    _fade.reset();
    _set_opacity(1.0f);
    _next->set_disabled(false);
    _menu->set_disabled(false);
    // _leaving is already false here, so the vote button is enabled again unless the vote is saved
    // or pending. The focus links then follow from that.
    _refresh_vote();
    _set_neighbours();
    // Disabled while leaving, NEXT gave up the focus; the player can try it again at once.
    if (_next->is_visible()) _next->grab_focus();
}

void LevelCompleteOverlay::_input(const engine::InputEvent &event) {
    if (_leaving || !_root || !screen_style::is_cancel(*_root, event)) return;
    // The cancel press is consumed even if no course table is found, so nothing behind the panel
    // acts on it.
    tree()->set_input_as_handled();
    _on_menu_pressed();
}

void LevelCompleteOverlay::_notification(int what) {
    if (what != engine::NOTIFICATION_TRANSLATION_CHANGED || !_set_up) return;
    const RunResultsModel model =
        RunResultsModel::of(_localized_result, _bonus_run, _levels() != nullptr);
    // Only texts translated before they reached a label need rebuilding; the labels translate the
    // rest. For community runs and editor tests that is the fallback title, and a level's own
    // title stays as it is. For numbered courses it is the eyebrow with its number filled in.
    if (_community_run || _editor_test) {
        if (_localized_result.title.empty())
            _apply_heading_line(_title, model.title.text, model.title.translated_by_label);
    } else if (_bonus_run || _completed_level > 0) {
        _apply_heading_line(_eyebrow, model.eyebrow.text, model.eyebrow.translated_by_label);
    }
    _refresh_vote();
}

}  // namespace velmora
