/*
 * Builds a card's child controls once, fills them from a stored copy of the course's data and
 * animates the highlight. New data is applied at once inside the tree and otherwise on entering
 * it; a language change applies the same copy again. Pointer input takes two paths: presses and
 * movement are measured to tell a tap from a drag, while enter and exit notices, shared with the
 * focus, set the hover flag. Hover and selection meet in one animation, which replaces the one
 * still running.
 */
#include "game/frontend/course_menu/level_card.h"

#include <algorithm>

#include "engine/core/tween.h"
#include "engine/core/variant.h"
#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/style_box_flat.h"
#include "engine/ui/texture_rect.h"
#include "game/frontend/course_menu/course_placeholder_art.h"
#include "game/frontend/course_menu/menu_style.h"

namespace velmora {

namespace {

using namespace menu_style;

// The rows below the picture are placed from this height: the accent line at 116, the title at
// 126, the difficulty and best time at 156.
constexpr float PREVIEW_HEIGHT = 116.0f;
const engine::Color LOCKED_TINT(0.32f, 0.38f, 0.4f, 0.86f);
const engine::Color CLEARED(0.38f, 0.94f, 0.68f, 1.0f);
const engine::Color LOCKED_STATUS(0.52f, 0.61f, 0.64f, 1.0f);

// The child comes back as a plain Control, so callers that need its own type store the pointer
// before passing it in.
engine::Control *owned(engine::Control *parent, engine::Control *child, const char *name,
                       engine::Node *owner) {
    child->set_name(name);
    parent->add_child(child);
    child->set_owner(owner);
    return child;
}

// Upper case depends on the language: Turkish, for example, turns i into a dotted capital.
std::string upper(const std::string &text) {
    return engine::to_upper(text, engine::TranslationServer::process().get_locale());
}

}  // namespace

LevelCard::LevelCard() {
    set_name("LevelCard");
    // Pointer events go on to the carousel behind the card once the card has seen them.
    set_mouse_filter(MouseFilter::Pass);
    set_custom_minimum_size({WIDTH, HEIGHT});
    set_size({WIDTH, HEIGHT});
    // The selection frame expands 2 pixels beyond the card, so clipping here would cut it off.
    set_clip_contents(false);
    _build();
}

LevelCard::~LevelCard() = default;

// Children are added back to front: the picture, then its labels and badge, then the selection
// frame, and last the lock overlay that dims them.
void LevelCard::_build() {
    add_theme_stylebox_override("normal", flat_box(GLASS, GLASS_EDGE, 1, 10));
    add_theme_stylebox_override(
        "hover", flat_box({0.06f, 0.12f, 0.16f, 0.94f}, {0.7f, 0.92f, 1, 0.3f}, 1, 10));
    add_theme_stylebox_override(
        "pressed", flat_box({0.08f, 0.15f, 0.19f, 0.96f}, {0.7f, 0.92f, 1, 0.4f}, 1, 10));
    add_theme_stylebox_override(
        "hover_pressed", flat_box({0.08f, 0.15f, 0.19f, 0.96f}, {0.7f, 0.92f, 1, 0.4f}, 1, 10));
    add_theme_stylebox_override("disabled",
                                flat_box({0.025f, 0.05f, 0.065f, 0.9f}, GLASS_EDGE, 1, 10));
    // A key or a controller that moves the focus onto a card always shows where it went.
    auto focus = flat_box({0, 0, 0, 0}, {0.94f, 0.99f, 1.0f, 0.95f}, 2, 12);
    // Without a centre this is just a ring. Its margin of 4 puts it outside the selection frame's
    // margin of 2, so both can be seen together.
    focus->draw_center = false;
    focus->expand_margin = {4, 4, 4, 4};
    add_theme_stylebox_override("focus", focus);

    _clip = owned(this, new engine::Control(), "PreviewClip", this);
    // The decorative children ignore the pointer, so hovering and dragging over them reach the
    // card itself.
    _clip->set_mouse_filter(MouseFilter::Ignore);
    // The picture grows to 1.035 when lit; the clip hides what spills over. It starts 1 pixel in,
    // inside the card's border, and ends at 116, where the accent line begins.
    _clip->set_clip_contents(true);
    _clip->set_rect({{1, 1}, {WIDTH - 2, PREVIEW_HEIGHT - 1}});
    _placeholder = new CoursePlaceholderArt();
    owned(_clip, _placeholder, "PreviewPlaceholder", this);
    _placeholder->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _preview = new engine::TextureRect();
    owned(_clip, _preview, "Preview", this);
    _preview->set_mouse_filter(MouseFilter::Ignore);
    // The texture's own size must not stretch the card; the picture covers the clip at its own
    // proportions and loses the excess.
    _preview->set_expand_mode(engine::TextureRect::ExpandMode::IgnoreSize);
    _preview->set_stretch_mode(engine::TextureRect::StretchMode::KeepAspectCovered);
    _preview->set_anchors_and_offsets_preset(PRESET_FULL_RECT);

    _accent_line = new engine::ColorRect();
    owned(this, _accent_line, "AccentLine", this);
    _accent_line->set_mouse_filter(MouseFilter::Ignore);
    _accent_line->set_rect({{1, PREVIEW_HEIGHT}, {WIDTH - 2, 3}});

    _number = make_label(this, "NumberLabel", TEXT, 22);
    _number->set_owner(this);
    _number->set_rect({{12, 6}, {96, 30}});

    _badge = new engine::PanelContainer();
    owned(this, _badge, "StatusBadge", this);
    _badge->set_mouse_filter(MouseFilter::Ignore);
    _status = make_label(_badge, "StatusLabel", TEXT, 11);
    _status->set_owner(this);
    _status->set_horizontal_alignment(engine::HorizontalAlignment::Center);

    _title = make_label(this, "TitleLabel", TEXT, 16);
    _title->set_owner(this);
    _title->set_rect({{12, PREVIEW_HEIGHT + 10}, {WIDTH - 24, 24}});
    _difficulty = make_label(this, "DifficultyLabel", TEXT, 12);
    _difficulty->set_owner(this);
    _difficulty->set_rect({{12, PREVIEW_HEIGHT + 40}, {100, 20}});
    _best = make_label(this, "BestLabel", MUTED, 12);
    _best->set_owner(this);
    _best->set_horizontal_alignment(engine::HorizontalAlignment::Right);
    // Starts at 104 and is 110 wide, so it ends at 214, leaving the same margin of 12 as the title
    // has.
    _best->set_rect({{104, PREVIEW_HEIGHT + 40}, {WIDTH - 116, 20}});

    // Numbers and times read left to right in every language.
    _number->set_text_direction(engine::TextDirection::LeftToRight);
    _best->set_text_direction(engine::TextDirection::LeftToRight);

    _frame = new engine::Panel();
    owned(this, _frame, "SelectionFrame", this);
    _frame->set_mouse_filter(MouseFilter::Ignore);
    _frame->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _frame->set_visible(false);

    _locked = new engine::ColorRect(engine::Color(0.01f, 0.025f, 0.035f, 0.58f));
    owned(this, _locked, "LockedOverlay", this);
    _locked->set_mouse_filter(MouseFilter::Ignore);
    _locked->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _locked->set_visible(false);
    _lock_badge = new engine::PanelContainer();
    // As a child of the overlay, the lock badge shows and hides with it.
    owned(_locked, _lock_badge, "LockBadge", this);
    _lock_badge->set_mouse_filter(MouseFilter::Ignore);
    _lock_badge->add_theme_stylebox_override(
        "panel", flat_box({0.02f, 0.04f, 0.05f, 0.92f}, {0.6f, 0.7f, 0.74f, 0.6f}, 1, 12));
    _lock_text = make_label(_lock_badge, "LockLabel", {0.82f, 0.88f, 0.9f, 1.0f}, 12);
    _lock_text->set_owner(this);
    _lock_text->set_horizontal_alignment(engine::HorizontalAlignment::Center);
}

engine::Label *LevelCard::label(const char *name) const {
    // The cast yields null when the name belongs to a node that is not a label. StatusLabel and
    // LockLabel sit inside badges, hence the deep search.
    return dynamic_cast<engine::Label *>(find_child(name, true, false));
}

engine::Control *LevelCard::locked_overlay() const {
    return _locked;
}

engine::Control *LevelCard::selection_frame() const {
    return _frame;
}

void LevelCard::configure(int level_number, const std::string &level_title,
                          std::shared_ptr<const engine::Texture> preview_texture, bool unlocked,
                          bool completed, const std::string &best_time,
                          const std::string &difficulty, engine::Color accent, bool bonus,
                          bool available) {
    _level = level_number;
    set_meta("level", engine::Variant(std::int64_t(level_number)));
    // Values are matched to the fields of Content by position. Neighbours of one type, such as
    // unlocked and completed, would swap silently if either order changed.
    _content = Content{level_title, std::move(preview_texture),
                       unlocked,    completed,
                       best_time,   difficulty,
                       accent,      bonus,
                       available};
    _has_content = true;
    if (is_inside_tree()) _apply_content();
}

void LevelCard::_enter_tree() {
    engine::Button::_enter_tree();
    if (_has_content) _apply_content();
    // The constructor sets the size before the children exist, so their pivots are set here even
    // if the size has not changed since.
    _size_changed();
}

void LevelCard::_apply_content() {
    // A language change can arrive before configure has supplied anything.
    if (!_has_content) return;
    const Content &c = _content;
    // Course 7 reads "07" and course 12 reads "12"; the bonus course shows a word instead.
    const std::string number =
        c.bonus ? engine::tr("Bonus") : engine::safe_format("%02d", {_level});
    _preview->set_texture(c.preview);
    _placeholder->set_course(_level, c.accent);
    _placeholder->set_visible(!c.preview);
    _number->set_text(number);
    // The title is a translation key, so it is looked up first and put in upper case after; the
    // other order would change the key. The difficulty text below is shown as passed in.
    _title->set_text(upper(engine::tr(c.title.empty() ? "LEVEL" : c.title)));
    fit_font(_title, 16, WIDTH - 24, 10);
    _difficulty->set_text(c.difficulty.empty() ? engine::tr("EASY") : c.difficulty);
    _difficulty->add_theme_color_override("font_color", c.accent);
    _best->set_text(c.best_time.empty() ? "--:--.---" : c.best_time);
    _accent_line->set_color(c.accent);

    const bool playable = c.unlocked && c.available;
    _locked->set_visible(!playable);
    _lock_text->set_text(engine::tr(c.bonus && !c.available ? "SOON" : "LOCKED"));
    // The size is measured after the text is set, and the position follows from the size. A badge
    // 80 wide lands at x = (226 - 80) / 2 = 73, centred on the picture rather than on the whole
    // card.
    _lock_badge->set_size(_lock_badge->combined_minimum_size() + engine::Vector2(22, 6));
    _lock_badge->set_position(
        {(WIDTH - _lock_badge->size().x) * 0.5f, (PREVIEW_HEIGHT - _lock_badge->size().y) * 0.5f});
    set_disabled(!playable);
    // Focus follows the unlocked flag alone: an unlocked course that is not available keeps its
    // focus mode while disabled, and _notification then does not highlight it.
    set_focus_mode(c.unlocked ? FocusMode::All : FocusMode::None);
    _preview->set_modulate(playable ? engine::Color(1, 1, 1, 1) : LOCKED_TINT);
    _placeholder->set_modulate(playable ? engine::Color(1, 1, 1, 1) : LOCKED_TINT);

    set_tooltip_text(number + "  " + engine::tr(c.title.empty() ? "Level" : c.title));

    auto frame = flat_box({0, 0, 0, 0}, c.accent, 2, 11);
    frame->draw_center = false;
    frame->expand_margin = {2, 2, 2, 2};
    _frame->add_theme_stylebox_override("panel", frame);

    struct Status {
        bool holds;
        const char *text;
        engine::Color colour;
    };
    // The first row that holds wins, so order is priority. A completed bonus course that is
    // available reads CLEARED, one merely unlocked reads BONUS, and one still locked falls through
    // to LOCKED. The last row holds for any card, so the search below finds a row and can be
    // dereferenced.
    const Status rows[] = {
        {c.bonus && !c.available, "BONUS", c.accent},
        {c.completed, "CLEARED", CLEARED},
        {c.bonus && c.unlocked, "BONUS", c.accent},
        {c.unlocked, "READY", c.accent},
        {true, "LOCKED", LOCKED_STATUS},
    };
    const Status &status = *std::find_if(std::begin(rows), std::end(rows),
                                         [](const Status &row) { return row.holds; });
    _status_colour = status.colour;
    _status->set_text(engine::tr(status.text));
    _status->add_theme_color_override("font_color", status.colour);
    auto badge = flat_box(with_alpha(darkened(status.colour, 0.76f), 0.94f),
                          with_alpha(status.colour, 0.86f), 1, 9);
    badge->set_content_margin(engine::Side::Left, 8);
    badge->set_content_margin(engine::Side::Right, 8);
    badge->set_content_margin(engine::Side::Top, 2);
    badge->set_content_margin(engine::Side::Bottom, 2);
    _badge->add_theme_stylebox_override("panel", badge);
    // Text and margins must be in place before measuring. The badge is then set against the right
    // edge: 70 wide gives x = 226 - 70 - 8 = 148.
    _badge->set_size(_badge->combined_minimum_size());
    _badge->set_position({WIDTH - _badge->size().x - 8, 9});

    // A card that stops being playable under the pointer would otherwise stay lit until the
    // pointer or focus left.
    if (!playable && _hovered) _set_hovered(false);
}

void LevelCard::set_selected(bool selected) {
    _selected = selected;
    // Outside the tree just the flag is stored; the frame, the drawing order and the animation
    // change on a call made inside it.
    if (!is_inside_tree()) return;
    _frame->set_visible(selected);
    // The selected card is enlarged by about 5 pixels on either side, so it is raised above its
    // neighbours.
    set_z_index(selected ? 4 : 0);
    _animate();
}

bool LevelCard::can_take_focus(bool by_click) const {
    return !by_click && engine::Button::can_take_focus(false);
}

// Keyboard presses do not reset the mark in _gui_input, so clearing it here keeps an old drag from
// blocking a later key press. A second call in a row returns true.
bool LevelCard::consume_tap() {
    const bool tap = !_dragged;
    _dragged = false;
    _travel = 0.0f;
    return tap;
}

void LevelCard::_gui_input(const engine::InputEvent &event) {
    if (auto *touch = event.as<engine::InputEventScreenTouch>()) {
        // Release leaves the mark alone, so whoever handles the press can still read it.
        if (touch->pressed) _dragged = false, _travel = 0.0f;
    } else if (auto *button = event.as<engine::InputEventMouseButton>()) {
        if (button->pressed && button->button_index == engine::MouseButton::Left)
            _dragged = false, _travel = 0.0f;
    } else if (auto *drag = event.as<engine::InputEventScreenDrag>()) {
        // This sums the path, not the distance from the start: 8 pixels right and 8 back make 16,
        // which passes 14 and counts as a drag. The sum does not shrink, so the mark holds until
        // the next press or consume_tap.
        _travel += drag->relative.length();
        _dragged = _travel >= DRAG_THRESHOLD;
    } else if (auto *motion = event.as<engine::InputEventMouseMotion>()) {
        if (motion->button_mask & engine::mouse_button_bit(engine::MouseButton::Left)) {
            _travel += motion->relative.length();
            _dragged = _travel >= DRAG_THRESHOLD;
        }
    }
    // The base class comes last, so the travel already includes this event when the button acts on
    // it.
    engine::Button::_gui_input(event);
}

void LevelCard::_notification(int what) {
    engine::Button::_notification(what);
    switch (what) {
        case engine::NOTIFICATION_MOUSE_ENTER:
        case engine::NOTIFICATION_FOCUS_ENTER:
            // Disabled cards neither light up nor emit. The exit cases have no such check, so a
            // card disabled while lit can still go dark.
            if (is_disabled()) return;
            _set_hovered(true);
            highlighted.emit(_level);
            break;
        case engine::NOTIFICATION_MOUSE_EXIT:
        case engine::NOTIFICATION_FOCUS_EXIT:
            _set_hovered(false);
            break;
        case engine::NOTIFICATION_TRANSLATION_CHANGED:
            _apply_content();
            break;
        default:
            break;
    }
}

void LevelCard::_set_hovered(bool hovered) {
    _hovered = hovered;
    if (is_inside_tree()) _animate();
}

void LevelCard::_animate() {
    // Two tweens writing the same scale would fight. The new one starts from the current values,
    // so an interrupted motion carries on without a jump.
    if (_motion) _motion->kill();
    const bool lit = _hovered || _selected;
    // Selection outranks hover here, 1.045 against 1.028; the picture's scale and the brightness
    // are the same for both.
    const float scale = _selected ? SELECTED_SCALE : (_hovered ? HOVER_SCALE : 1.0f);
    const float picture = lit ? PREVIEW_SCALE : 1.0f;
    const float bright = lit ? BRIGHTNESS : 1.0f;
    _motion = create_tween();
    _motion->set_parallel(true);
    _motion->set_trans(engine::Tween::TRANS_QUAD)->set_ease(engine::Tween::EASE_OUT);
    _motion->tween_method<float>(
        this,
        [this](const float &s) {
            set_scale({s, s});
        },
        this->scale().x, scale, 0.17);
    _motion->tween_method<float>(
        _preview,
        [this](const float &s) {
            _preview->set_scale({s, s});
            _placeholder->set_scale({s, s});
        },
        _preview->scale().x, picture, 0.2);
    // The three colour channels are kept equal, so red alone gives the current brightness.
    _motion->tween_method<float>(
        this, [this](const float &b) { set_self_modulate(engine::Color(b, b, b, 1.0f)); },
        self_modulate().r, bright, 0.17);
}

void LevelCard::_size_changed() {
    engine::Button::_size_changed();
    // Scaling works around the pivot; the centre, (113, 92) at the normal size, makes the card
    // grow evenly on all sides.
    set_pivot_offset(size() * 0.5f);
    // The clip is null until _build runs, and the constructor sets the size before that.
    if (_clip) {
        _preview->set_pivot_offset(_clip->size() * 0.5f);
        _placeholder->set_pivot_offset(_clip->size() * 0.5f);
    }
}

}  // namespace velmora
