/*
 * Draws a keyboard or controller whose keys, buttons and sticks light up as they are used. Events
 * handed in by the caller update the held keys, held buttons and axis values. A recompute step
 * combines these with the bindings into a list of active actions, and the drawing code lights what
 * is bound to an action on that list. When nothing has been active for a while, the list receives
 * one demonstration action after another, so the same path also draws the animated guide.
 * Positions are in fixed design units, scaled and centred to fit the control.
 */
#include "game/setup/device_setup_art.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/input_event.h"
#include "engine/input/key_names.h"
#include "engine/io/translation_server.h"
#include "engine/text/text_line.h"
#include "game/setup/setup_style.h"

namespace velmora {

using engine::Color;
using engine::Rect2;
using engine::Vector2;

// The order is the order of the demonstration. _recompute picks an entry modulo 6, so the number
// of entries and that divisor must change together.
const std::vector<std::string> DeviceSetupArt::ACTIONS = {"ball_move_forward", "ball_move_right",
                                                          "ball_move_back",    "ball_move_left",
                                                          "ball_camera_left",  "ball_camera_right"};

namespace {

// Controller numbering of the standard layout.
constexpr int BUTTON_A = 0, BUTTON_B = 1, BUTTON_X = 2, BUTTON_Y = 3, BUTTON_START = 6;
// These numbers are compared directly with the indices in joypad events and in the stored
// bindings, so they must use the same numbering.
constexpr int DPAD_UP = 11, DPAD_DOWN = 12, DPAD_LEFT = 13, DPAD_RIGHT = 14;
constexpr int AXIS_LEFT_X = 0, AXIS_LEFT_Y = 1, AXIS_RIGHT_X = 2, AXIS_RIGHT_Y = 3;
constexpr int AXIS_LEFT_TRIGGER = 4, AXIS_RIGHT_TRIGGER = 5;
// The keys F1 to F9 are addressed by adding 0 to 8 to this code; F3, for example, is 0x4000003C.
constexpr std::int32_t FUNCTION_KEY_1 = 0x4000003A;

constexpr Color KEY_FILL = Color::from_rgb24(0x10263a);
constexpr Color KEY_EDGE = Color::from_rgb24(0x34566b);
constexpr Color KEY_TEXT = Color::from_rgb24(0xd7e9f3);
constexpr Color LIT_EDGE = Color::from_rgb24(0xe6fdff);
constexpr Color LIT_TEXT = Color::from_rgb24(0x05202c);
constexpr Color BODY_FILL = Color::from_rgb24(0x0b1d2b);
constexpr Color BODY_EDGE = Color::from_rgb24(0x5d8aa3);

// The movement action that a D-pad button also performs in the two-stick profile.
const char *dpad_action(int button) {
    switch (button) {
        case DPAD_UP:
            return "ball_move_forward";
        case DPAD_DOWN:
            return "ball_move_back";
        case DPAD_LEFT:
            return "ball_move_left";
        case DPAD_RIGHT:
            return "ball_move_right";
        default:
            return nullptr;
    }
}

// Returns a pointer into the binding's own map, valid while that entry exists, or null when the
// field is absent.
const engine::Variant *field(const GameSettings::ControllerBinding &binding, const char *name) {
    auto it = binding.find(engine::Variant(name));
    return it == binding.end() ? nullptr : &it->second;
}

// A translated pattern with its two "%s" filled in order.
std::string fill_two(std::string pattern, const std::string &first, const std::string &second) {
    if (auto at = pattern.find("%s"); at != std::string::npos) {
        pattern.replace(at, 2, first);
        // The second search starts behind the inserted text, so a "%s" inside the first value is
        // not filled by mistake. In "MOVE  %s     CAMERA  %s" the first marker is at 6; with "W"
        // inserted, the search goes on from 7.
        if (auto next = pattern.find("%s", at + first.size()); next != std::string::npos)
            pattern.replace(next, 2, second);
    }
    return pattern;
}

// Zero counts as positive, so a binding always has one of two directions.
double sign_of(double value) {
    return value < 0.0 ? -1.0 : 1.0;
}

// Actions in the order screens list them, then any others the map holds.
template <class Map>
std::vector<std::string> ordered_actions(const Map &map) {
    // The order matters because caption names the first active action. Listed actions come first,
    // and the search below keeps them from being added twice.
    std::vector<std::string> actions;
    for (std::string_view action : GameSettings::INPUT_ACTIONS) {
        if (map.count(action)) actions.emplace_back(action);
    }
    for (const auto &[action, value] : map) {
        if (std::find(actions.begin(), actions.end(), action) == actions.end())
            actions.push_back(action);
    }
    return actions;
}

}  // namespace

DeviceSetupArt::DeviceSetupArt() {
    // The picture is only looked at, so mouse events pass it by. It processes always because the
    // tree is paused while a setup sheet is shown.
    set_mouse_filter(MouseFilter::Ignore);
    set_process_mode(ProcessMode::ALWAYS);
    // Gives the list of active actions a defined state before the first event or frame.
    _recompute();
}

void DeviceSetupArt::_ready() {
    set_process(true);
}

void DeviceSetupArt::configure(const std::string &device_type,
                               const GameSettings::KeyBindings &keys,
                               const GameSettings::ControllerBindings &pads, bool reversed,
                               const std::string &profile) {
    _device_type = device_type;
    _keys = keys;
    _pads = pads;
    _inverted = reversed;
    _profile = profile;
    // Controls that are still held are judged by the new bindings at once, without waiting for
    // another event.
    _recompute();
    queue_redraw();
}

void DeviceSetupArt::observe_input(const engine::InputEvent &event) {
    if (const auto *key = event.as<engine::InputEventKey>()) {
        if (_device_type == "keyboard" && !key->is_emulated()) {
            // The physical code stands in when the event has no keycode. Press and release make
            // the same choice, so a release removes the entry its press added.
            const std::int64_t code = key->keycode ? key->keycode : key->physical_keycode;
            if (key->pressed)
                _held_keys.insert(code);
            else
                _held_keys.erase(code);
            _last_input = _time;
        }
    } else if (const auto *button = event.as<engine::InputEventJoypadButton>()) {
        if (_device_type == "controller") {
            if (button->pressed)
                _held_buttons.insert(button->button_index);
            else
                _held_buttons.erase(button->button_index);
            _last_input = _time;
        }
    } else if (const auto *motion = event.as<engine::InputEventJoypadMotion>()) {
        if (_device_type == "controller") {
            _axes[motion->axis] = motion->axis_value;
            // The value is stored in any case, so that a stick coming back to rest is seen. Only a
            // deflection past the threshold counts as activity; otherwise the slight drift of a
            // resting stick would hold off the demonstration.
            if (std::fabs(motion->axis_value) > AXIS_THRESHOLD) _last_input = _time;
        }
    }
    _recompute();
    queue_redraw();
}

void DeviceSetupArt::step(double delta) {
    // The clock stands still while the picture is hidden, so hidden time does not count towards
    // the start of the demonstration.
    if (!is_visible_in_tree()) return;
    _time += delta;
    _recompute();
    queue_redraw();
}

void DeviceSetupArt::_process(double delta) {
    step(delta);
}

// Forgets all held input without waiting for releases. The active list is emptied too, so nothing
// stays lit until the next recompute.
void DeviceSetupArt::clear_held() {
    _held_keys.clear();
    _held_buttons.clear();
    _axes.clear();
    _active_actions.clear();
    queue_redraw();
}

void DeviceSetupArt::_notification(int what) {
    Control::_notification(what);
    // Releases that happen while the application is in the background or the picture is hidden may
    // not arrive here, and their controls would stay lit.
    if (what == engine::NOTIFICATION_APPLICATION_FOCUS_OUT) clear_held();
    if (what == engine::NOTIFICATION_VISIBILITY_CHANGED && !is_visible_in_tree()) clear_held();
    // Text is translated at drawing time, so a redraw is enough to change the language.
    if (what == engine::NOTIFICATION_TRANSLATION_CHANGED) queue_redraw();
}

// Decides from the stored device state whether the control bound to an action is in use. An action
// without a binding, a key code of 0, or a controller binding lacking its type or index is never
// held.
bool DeviceSetupArt::_binding_held(const std::string &action) const {
    if (_device_type == "keyboard") {
        auto it = _keys.find(action);
        return it != _keys.end() && it->second != 0 && _held_keys.count(it->second);
    }
    auto it = _pads.find(action);
    if (it == _pads.end()) return false;
    const engine::Variant *type = field(it->second, "type");
    const engine::Variant *index = field(it->second, "index");
    if (!type || !index) return false;
    const int number = static_cast<int>(index->as_int(-1));
    if (type->as_string() == "button") return _held_buttons.count(number) > 0;
    if (type->as_string() != "axis") return false;
    const engine::Variant *value = field(it->second, "value");
    // A binding without a value counts as the positive direction.
    const double sign = value ? sign_of(value->as_real(1.0)) : 1.0;
    auto axis = _axes.find(number);
    const double deflection = axis == _axes.end() ? 0.0 : axis->second;
    // Multiplying by the sign lets one comparison serve both directions. For a binding of -1, a
    // stick at -0.8 gives 0.8 and is compared with the threshold, while 0.8 gives -0.8 and fails.
    return deflection * sign > AXIS_THRESHOLD;
}

// Rebuilds the active list from nothing, in three steps: bound controls, the extra D-pad controls,
// and the demonstration if the list is still empty. Callers that change bindings, held input or
// time run it before redrawing.
void DeviceSetupArt::_recompute() {
    _active_actions.clear();
    const std::vector<std::string> actions =
        _device_type == "keyboard" ? ordered_actions(_keys) : ordered_actions(_pads);
    for (const std::string &action : actions) {
        if (_binding_held(action)) _active_actions.push_back(action);
    }
    // In this profile the D-pad moves the ball beside the stick although the binding map holds one
    // control per action. The search avoids listing an action twice when both are used.
    if (_device_type == "controller" && _profile == "dual_stick") {
        for (int button : {DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT}) {
            if (!_held_buttons.count(button)) continue;
            const std::string action = dpad_action(button);
            if (std::find(_active_actions.begin(), _active_actions.end(), action) ==
                _active_actions.end())
                _active_actions.push_back(action);
        }
    }
    if (_active_actions.empty() && _time - _last_input > DEMO_AFTER) {
        // The step number follows from the clock, so no separate counter is kept. Step 13, for
        // example, gives 13 % 6 = 1, which is ball_move_right.
        const auto step = static_cast<long long>(std::floor(_time / DEMO_STEP));
        _active_actions.push_back(ACTIONS[static_cast<std::size_t>(step % 6)]);
    }
}

// Only the first active action is named, even when several are lit. The strings are untranslated
// keys; _draw_text translates them.
std::string DeviceSetupArt::caption() const {
    if (_active_actions.empty()) return "PRESS YOUR CONTROLS TO TRY";
    const std::string &action = _active_actions.front();
    if (action == "ball_move_forward") return "MOVE FORWARD";
    if (action == "ball_move_back") return "MOVE BACK";
    if (action == "ball_move_left") return "MOVE LEFT";
    if (action == "ball_move_right") return "MOVE RIGHT";
    // With the camera reversed, the same action turns it the other way, so the words are swapped
    // while the lit control stays the same.
    if (action == "ball_camera_left") return _inverted ? "TURN CAMERA RIGHT" : "TURN CAMERA LEFT";
    if (action == "ball_camera_right") return _inverted ? "TURN CAMERA LEFT" : "TURN CAMERA RIGHT";
    if (action == "ball_menu") return "PAUSE";
    return "TRY YOUR CONTROLS";
}

std::string DeviceSetupArt::footer() const {
    return is_live() ? "LIVE INPUT  /  Your device, your selected profile"
                     : "ANIMATED GUIDE  /  Press a control to light it up";
}

std::string DeviceSetupArt::mapping_line() const {
    if (_device_type == "keyboard") {
        // Joins the translated names of the bound keys in the order given; bindings of W, D, S and
        // A read "W / D / S / A" where the names are not translated.
        const auto names = [this](std::initializer_list<const char *> actions) {
            std::string joined;
            for (const char *action : actions) {
                if (!joined.empty()) joined += " / ";
                auto it = _keys.find(action);
                const std::int64_t code = it == _keys.end() ? 0 : it->second;
                const std::string name = engine::keys::keycode_name(static_cast<int32_t>(code));
                if (!name.empty()) joined += engine::tr(name);
            }
            return joined;
        };
        return fill_two(
            engine::tr("MOVE  %s     CAMERA  %s"),
            names({"ball_move_forward", "ball_move_right", "ball_move_back", "ball_move_left"}),
            names({"ball_camera_left", "ball_camera_right"}));
    }
    // A custom profile can bind any control, so no fixed wording for sticks or triggers would fit
    // it.
    if (_profile == "custom")
        return engine::tr("CUSTOM PROFILE  /  Your configured controls light up above");
    const char *move = _profile == "dpad_triggers" ? "D-PAD"
                       : _profile == "dual_stick"  ? "LEFT STICK + D-PAD"
                                                   : "LEFT STICK";
    const char *camera = _profile == "dual_stick" ? "RIGHT STICK" : "TRIGGERS";
    return fill_two(engine::tr("MOVE  %s     CAMERA  %s"), engine::tr(move), engine::tr(camera));
}

// Goes through the active actions and not the held keys. That way the demonstration lights keys as
// well, and a held key without a binding stays dark. Code 0 never lights, since it would match
// every unbound action.
bool DeviceSetupArt::is_key_lit(std::int64_t keycode) const {
    for (const std::string &action : _active_actions) {
        auto it = _keys.find(action);
        if (it != _keys.end() && it->second == keycode && keycode != 0) return true;
    }
    return false;
}

bool DeviceSetupArt::is_control_lit(const std::string &kind, int index, int direction) const {
    for (const std::string &action : _active_actions) {
        auto it = _pads.find(action);
        if (it == _pads.end()) continue;
        const engine::Variant *type = field(it->second, "type");
        const engine::Variant *number = field(it->second, "index");
        if (!type || !number || type->as_string() != kind || number->as_int(-1) != index) continue;
        // Direction 0 accepts either sign, which suits buttons and triggers; sticks ask for -1 and
        // 1 separately.
        if (direction == 0) return true;
        const engine::Variant *value = field(it->second, "value");
        if (sign_of(value ? value->as_real(1.0) : 1.0) == direction) return true;
    }
    // The binding map does not carry the D-pad's second role in this profile, so it is checked
    // here: a button lights when it is held, or when its movement action is active through the
    // stick or the demonstration.
    if (kind == "button" && _profile == "dual_stick") {
        if (_held_buttons.count(index)) return true;
        if (const char *action = dpad_action(index)) {
            if (std::find(_active_actions.begin(), _active_actions.end(), action) !=
                _active_actions.end())
                return true;
        }
    }
    return false;
}

// Builds the knob's position from lit bindings and not from raw axis values, so the demonstration
// moves it too. Opposite directions cancel out, and a diagonal of (1, 1) is shortened to about
// (0.71, 0.71) to keep the length at 1 or less.
Vector2 DeviceSetupArt::stick_offset(int x_axis, int y_axis) const {
    Vector2 offset;
    for (int direction : {-1, 1}) {
        if (is_control_lit("axis", x_axis, direction)) offset.x += float(direction);
        if (is_control_lit("axis", y_axis, direction)) offset.y += float(direction);
    }
    const float length = offset.length();
    return length > 1.0f ? offset / length : offset;
}

std::vector<std::string> DeviceSetupArt::letter_rows() const {
    // The AZERTY rows belong to the zqsd profile, and every other profile gets QWERTY. Letters are
    // matched by their codes, so the rows change where a key is drawn but not which binding lights
    // it.
    if (_profile == "zqsd") return {"AZERTYUIOP", "QSDFGHJKLM", "WXCVBN"};
    return {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
}

// ---- drawing ----

void DeviceSetupArt::_draw_text(const std::string &text, Vector2 position, float width, float size,
                                const Color &color, bool centred) {
    auto font = get_theme_default_font();
    if (!font) return;
    const std::string shown = engine::tr(text);
    // Shrink until it fits its box, not below 9 design units.
    float fitted = size;
    engine::TextLine line;
    line.set_font(font);
    line.set_text(shown);
    // Measures at the scaled size in steps of one design unit. A size of 11 is tried at 11 and 10
    // and then settles on 9 without measuring; the width is still passed to the drawing call.
    while (fitted > 9.0f) {
        engine::TextLayoutOptions options;
        options.size = fitted * _draw_scale;
        line.set_options(options);
        if (line.size().x <= width * _draw_scale) break;
        fitted -= 1.0f;
    }
    const Vector2 at = _draw_origin + position * _draw_scale;
    draw_string(font, Vector2(centred ? at.x : at.x, at.y), shown, fitted * _draw_scale, color,
                width * _draw_scale,
                centred ? engine::HorizontalAlignment::Center : engine::HorizontalAlignment::Left);
}

void DeviceSetupArt::_draw_key(const Rect2 &rect, const std::string &label, bool lit, float size) {
    auto style = setup_style::box(lit ? setup_style::ACCENT : KEY_FILL, lit ? LIT_EDGE : KEY_EDGE,
                                  1.0f, 5.0f * _draw_scale);
    draw_style_box(*style,
                   Rect2(_draw_origin + rect.position * _draw_scale, rect.size * _draw_scale));
    // Text is placed by its baseline, and 0.34 of the size below the middle looks centred. For the
    // space bar this is 267 + 21.5 + 0.34 * 13 = 292.92.
    const float baseline = rect.position.y + rect.size.y / 2.0f + 0.34f * size;
    _draw_text(label, Vector2(rect.position.x, baseline), rect.size.x, size,
               lit ? LIT_TEXT : KEY_TEXT, true);
}

void DeviceSetupArt::_draw() {
    const Vector2 area = size();
    // An area under one pixel has no room for the picture and would give a scale near zero.
    if (area.x < 1.0f || area.y < 1.0f) return;
    // The smaller ratio keeps the whole design visible without distortion. An area two design
    // widths wide and three design heights high gets scale 2, with a margin of half a design
    // height above and below.
    _draw_scale = std::min(area.x / DESIGN_WIDTH, area.y / DESIGN_HEIGHT);
    _draw_origin = (area - Vector2(DESIGN_WIDTH, DESIGN_HEIGHT) * _draw_scale) / 2.0f;
    _draw_text(caption(), Vector2(0, 28), DESIGN_WIDTH, 19, setup_style::ACCENT, true);
    if (_device_type == "keyboard")
        _draw_keyboard();
    else
        _draw_controller();
    _draw_text(mapping_line(), Vector2(0, 362), DESIGN_WIDTH, _device_type == "keyboard" ? 14 : 15,
               setup_style::TEXT, true);
    _draw_text(footer(), Vector2(0, 392), DESIGN_WIDTH, 14, setup_style::MUTED_TEXT, true);
}

void DeviceSetupArt::_draw_keyboard() {
    auto board = setup_style::box(BODY_FILL, BODY_EDGE, 1.0f, 18.0f * _draw_scale);
    draw_style_box(*board, Rect2(_draw_origin + Vector2(25, 48) * _draw_scale,
                                 Vector2(590, 292) * _draw_scale));
    const std::vector<std::string> rows = letter_rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            const char letter = rows[r][i];
            // Each row starts 14 units further right than the one above, as on a real keyboard. S
            // in the QWERTY layout has r = 1 and i = 1, so it sits at x = 47 + 14 + 50 = 111 and y
            // = 111 + 47 = 158.
            const Rect2 rect(47.0f + 14.0f * float(r) + 50.0f * float(i), 111.0f + 47.0f * float(r),
                             43, 38);
            // The label is a capital, but the key code is that of the lower-case letter, so the
            // letter is converted before the comparison.
            _draw_key(rect, std::string(1, letter), is_key_lit(std::tolower(letter)));
        }
    }
    _draw_key(Rect2(43, 62, 52, 32), "ESC", is_key_lit(engine::keys::ESCAPE), 14);
    for (int i = 0; i < 9; ++i) {
        _draw_key(Rect2(122.0f + 50.0f * float(i), 66, 40, 24), "F" + std::to_string(i + 1),
                  is_key_lit(FUNCTION_KEY_1 + i), 11);
    }
    _draw_key(Rect2(161, 267, 242, 43), "SPACE", is_key_lit(engine::keys::SPACE), 13);
    _draw_key(Rect2(511, 230, 37, 34), "↑", is_key_lit(engine::keys::UP));
    _draw_key(Rect2(469, 272, 37, 34), "←", is_key_lit(engine::keys::LEFT));
    _draw_key(Rect2(511, 272, 37, 34), "↓", is_key_lit(engine::keys::DOWN));
    _draw_key(Rect2(553, 272, 37, 34), "→", is_key_lit(engine::keys::RIGHT));
}

void DeviceSetupArt::_draw_stick(Vector2 centre, int x_axis, int y_axis, const std::string &label) {
    const Vector2 offset = stick_offset(x_axis, y_axis);
    const bool displaced = offset.length() > 0.0f;
    const Vector2 at = _draw_origin + centre * _draw_scale;
    const float s = _draw_scale;
    const Color ring = displaced ? setup_style::ACCENT : KEY_EDGE;
    draw_circle(at, 37 * s, KEY_FILL, true, -1, true);
    draw_circle(at, 37 * s, ring, false, 2 * s, true);
    // The offset is at most 1 long, so the knob with its radius of 24 reaches 36 units from the
    // centre at most and stays inside the ring of 37.
    const Vector2 knob = at + offset * 12.0f * s;
    draw_circle(knob, 24 * s, displaced ? setup_style::ACCENT : BODY_EDGE, true, -1, true);
    draw_circle(knob, 13 * s, displaced ? LIT_EDGE : KEY_FILL, true, -1, true);
    _draw_text(label, Vector2(centre.x - 48, centre.y + 59), 96, 12, setup_style::TEXT, true);
}

void DeviceSetupArt::_draw_controller() {
    const float s = _draw_scale;
    // Design points in order around the body. Each has a mirror partner at the same height whose x
    // adds up to 640, such as 155 and 485, so moving one means moving the other to keep the shape
    // even.
    static const Vector2 OUTLINE[] = {{155, 101}, {225, 91},  {268, 111}, {372, 111}, {415, 91},
                                      {485, 101}, {547, 266}, {523, 319}, {476, 329}, {409, 269},
                                      {231, 269}, {164, 329}, {117, 319}, {93, 266}};
    std::vector<Vector2> body;
    for (const Vector2 &point : OUTLINE) body.push_back(_draw_origin + point * s);
    draw_colored_polygon(body, BODY_FILL);
    draw_closed_polyline(body, BODY_EDGE, 2 * s, true);

    // The body is painted first, because what is drawn later covers it. The triggers are axes, and
    // without a direction a binding of either sign lights them.
    _draw_key(Rect2(138, 58, 123, 35), "LT / L2", is_control_lit("axis", AXIS_LEFT_TRIGGER), 14);
    _draw_key(Rect2(379, 58, 123, 35), "RT / R2", is_control_lit("axis", AXIS_RIGHT_TRIGGER), 14);

    const Vector2 dpad(186, 179);
    const struct {
        Vector2 offset;
        const char *label;
        int button;
    } arrows[] = {{{0, -31}, "↑", DPAD_UP},
                  {{0, 31}, "↓", DPAD_DOWN},
                  {{-31, 0}, "←", DPAD_LEFT},
                  {{31, 0}, "→", DPAD_RIGHT}};
    for (const auto &arrow : arrows) {
        // Each arrow is a square of 28 units centred 31 units from the middle of the D-pad; the
        // upper one has its centre at (186, 148) and its corner at (172, 134).
        const Vector2 c = dpad + arrow.offset;
        _draw_key(Rect2(c.x - 14, c.y - 14, 28, 28), arrow.label,
                  is_control_lit("button", arrow.button), 15);
    }

    // A stick is labelled by its job only in the profiles where that job is known; otherwise it
    // carries its plain name.
    const bool stick_moves = _profile == "dual_stick" || _profile == "stick_triggers";
    _draw_stick(Vector2(266, 240), AXIS_LEFT_X, AXIS_LEFT_Y, stick_moves ? "MOVE" : "LEFT STICK");
    _draw_stick(Vector2(380, 240), AXIS_RIGHT_X, AXIS_RIGHT_Y,
                _profile == "dual_stick" ? "CAMERA" : "RIGHT STICK");

    const struct {
        Vector2 centre;
        const char *label;
        int button;
    } faces[] = {{{462, 208}, "A", BUTTON_A},
                 {{492, 178}, "B", BUTTON_B},
                 {{432, 178}, "X", BUTTON_X},
                 {{462, 148}, "Y", BUTTON_Y}};
    for (const auto &face : faces) {
        const bool lit = is_control_lit("button", face.button);
        const Vector2 at = _draw_origin + face.centre * s;
        draw_circle(at, 15 * s, lit ? setup_style::ACCENT : KEY_FILL, true, -1, true);
        draw_circle(at, 15 * s, lit ? LIT_EDGE : KEY_EDGE, false, 1 * s, true);
        // The same baseline rule as in _draw_key, taken from the circle's centre: for A it is 208
        // + 5.1 = 213.1.
        _draw_text(face.label, Vector2(face.centre.x - 15, face.centre.y + 0.34f * 15), 30, 15,
                   lit ? LIT_TEXT : KEY_TEXT, true);
    }
    _draw_key(Rect2(299, 150, 42, 27), "≡", is_control_lit("button", BUTTON_START), 15);
}

}  // namespace velmora
