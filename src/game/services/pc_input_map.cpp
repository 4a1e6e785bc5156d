/*
 * Builds a JSON description of the controls and converts input-layer keys to the platform's
 * numeric codes. The conversion has two steps: a position without a logical key is first turned
 * into the key of a plain layout, and the logical key is then looked up in one shared table. The
 * key entries for gameplay and menu come from the current settings, so actions without a usable
 * code drop out, while the editor and explore groups are fixed lists of the same codes. Labels are
 * translated during the call, so the result has to be built again after a change of language or
 * bindings.
 */
#include "game/services/pc_input_map.h"

#include <algorithm>
#include <map>
#include <string>

#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/io/translation_server.h"
#include "game/core/game_settings.h"

namespace velmora::pc_input_map {

namespace {

// Input-layer key codes: printable keys are their character, the others their position code
// with bit 30 set.
constexpr std::int32_t positional(std::int32_t scancode) {
    // Bit 30 keeps positions apart from characters: position 58 becomes 0x4000003A, while a plain
    // 58 would read as the character ':'.
    return scancode | 0x40000000;
}

// Maps logical keys to platform codes. The table is filled once, on the first call, and handed out
// by const reference, so callers look keys up with find and treat a miss as a key without a code.
const std::map<std::int32_t, std::int32_t> &key_table() {
    static const std::map<std::int32_t, std::int32_t> table = [] {
        std::map<std::int32_t, std::int32_t> t;
        // Letters run in step on both sides, so an offset is enough: 's' is 18 after 'a' and gets
        // 29 + 18 = 47. Digits work the same way, '7' giving 7 + 7 = 14.
        for (int i = 0; i < 26; ++i) t['a' + i] = 29 + i;
        for (int i = 0; i < 10; ++i) t['0' + i] = 7 + i;
        for (int i = 0; i < 12; ++i) t[positional(58 + i)] = 131 + i;  // F1..F12
        for (int i = 0; i < 9; ++i) t[positional(89 + i)] = 145 + i;   // keypad 1..9
        // The keypad zero follows the nine in position order (98 after 97) but precedes the one in
        // the codes (144 before 145), so the loop above cannot cover it.
        t[positional(98)] = 144;                                       // keypad 0
        // Keys that follow no common offset. Both positions of a modifier share one code, such as
        // 225 and 229 for 59, so the result does not tell the two sides apart.
        const std::pair<std::int32_t, std::int32_t> others[] = {
            {27, 111},
            {'\t', 61},
            {'\b', 67},
            {13, 66},
            {positional(88), 160},
            {positional(73), 124},
            {127, 112},
            {positional(72), 121},
            {positional(70), 120},
            {positional(74), 122},
            {positional(77), 123},
            {positional(80), 21},
            {positional(82), 19},
            {positional(79), 22},
            {positional(81), 20},
            {positional(75), 92},
            {positional(78), 93},
            {positional(225), 59},
            {positional(229), 59},
            {positional(224), 113},
            {positional(228), 113},
            {positional(227), 117},
            {positional(231), 117},
            {positional(226), 57},
            {positional(230), 57},
            {positional(57), 115},
            {positional(83), 143},
            {positional(71), 116},
            {positional(85), 155},
            {positional(84), 154},
            {positional(86), 156},
            {positional(99), 158},
            {positional(87), 157},
            {positional(118), 82},
            {positional(101), 82},
            {positional(117), 259},
            {positional(270), 4},
            {positional(271), 125},
            {positional(129), 25},
            {positional(128), 24},
            {positional(127), 164},
            {positional(261), 85},
            {positional(260), 86},
            {positional(259), 88},
            {positional(258), 87},
            {' ', 62},
            {'\'', 75},
            {',', 55},
            {'-', 69},
            {'.', 56},
            {'/', 76},
            {';', 74},
            {'=', 70},
            {'[', 71},
            {'\\', 73},
            {']', 72},
            {'`', 68},
            {'+', 81},
            {'@', 77},
            {'#', 18},
            {'*', 17},
        };
        for (const auto &[key, code] : others) t[key] = code;
        return t;
    }();
    return table;
}

// The logical key that a position stands for on a plain layout.
std::int32_t key_of_position(std::int32_t scancode) {
    // Positions 4 to 29 are the letters in order: 22 gives 'a' + 18, which is 's'.
    if (scancode >= 4 && scancode <= 29) return 'a' + (scancode - 4);
    // The digit row starts at '1', so 30 gives '1' and 38 gives '9'. Zero comes after nine, at 39,
    // and needs its own entry below.
    if (scancode >= 30 && scancode <= 38) return '1' + (scancode - 30);
    // The key table stores these keys under a character, not under a position with bit 30.
    // Position 76, for instance, has to become 127 or the lookup would miss it.
    static const std::map<std::int32_t, std::int32_t> plain = {
        {39, '0'},  {40, 13},  {41, 27},  {42, '\b'}, {43, '\t'}, {44, ' '},
        {45, '-'},  {46, '='}, {47, '['}, {48, ']'},  {49, '\\'}, {51, ';'},
        {52, '\''}, {53, '`'}, {54, ','}, {55, '.'},  {56, '/'},  {76, 127},
    };
    auto it = plain.find(scancode);
    // Other positions keep bit 30, which is how the table lists function, arrow and keypad keys.
    // Position 0 becomes 0x40000000, which the table does not hold, so an event with neither key
    // nor position ends up without a code.
    return it != plain.end() ? it->second : positional(scancode);
}

// Several codes in one entry form a single chord, not alternatives. Both lists are written even
// when empty, so a mouse action carries an empty key list.
engine::Json action(int id, const std::string &label, std::vector<std::int32_t> keys,
                    std::vector<std::string> mouse = {}) {
    return {{"id", id}, {"label", label}, {"keys", keys}, {"mouse", mouse}};
}

engine::Json group(int id, const std::string &label, engine::Json actions) {
    return {{"id", id}, {"label", label}, {"actions", std::move(actions)}};
}

}  // namespace

std::int32_t android_keycode(std::int32_t key) {
    // The table holds letters in lower case, so 'S' is folded to 's' and both give 47.
    if (key >= 'A' && key <= 'Z') key = key - 'A' + 'a';
    auto it = key_table().find(key);
    return it == key_table().end() ? 0 : it->second;
}

std::vector<std::int32_t> android_keys_for_event(const engine::InputEvent &event) {
    const auto *key = dynamic_cast<const engine::InputEventKey *>(&event);
    if (!key) return {};
    // The logical key wins when the event has one; an event that carries a position alone goes
    // through the plain layout.
    const std::int32_t logical =
        key->keycode != 0 ? key->keycode : key_of_position(key->physical_keycode);
    const std::int32_t code = logical != 0 ? android_keycode(logical) : 0;
    if (code == 0) return {};
    std::vector<std::int32_t> out;
    // The fixed order of the held keys lets build() recognise equal chords by comparing the
    // vectors.
    if (key->ctrl_pressed) out.push_back(113);
    if (key->alt_pressed) out.push_back(57);
    if (key->shift_pressed) out.push_back(59);
    if (key->meta_pressed) out.push_back(117);
    // When Shift itself is pressed and also reported as held, 59 is already in the list and the
    // result stays {59}.
    if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
    return out;
}

engine::Json build(const GameSettings &settings) {
    const std::string dot = " \u00B7 ";
    const bool inverted = settings.camera_inverted_for_device("keyboard");

    engine::Json gameplay = engine::Json::array();
    for (std::size_t i = 0; i < GameSettings::INPUT_ACTIONS.size(); ++i) {
        std::string name(GameSettings::INPUT_ACTIONS[i]);
        std::string label = GameSettings::ACTION_LABELS.at(name);
        // An inverted camera swaps the two labels, while ids and key codes stay with their
        // actions. The swap happens before translation, because the catalog is asked for the final
        // English text.
        if (inverted && name == GameSettings::ACTION_CAMERA_LEFT) label = "CAMERA RIGHT";
        if (inverted && name == GameSettings::ACTION_CAMERA_RIGHT) label = "CAMERA LEFT";
        auto binding = settings.keyboard_bindings().find(name);
        if (binding == settings.keyboard_bindings().end() || binding->second == 0) continue;
        const std::int32_t code = android_keycode(std::int32_t(binding->second));
        if (code == 0) continue;
        // The id follows the index in INPUT_ACTIONS, so a skipped action does not renumber the
        // others: index 2 is 103 either way. Index 18 gives 119, the last id before the fixed 120
        // of the mouse entry below.
        gameplay.push_back(action(101 + int(i), engine::tr(label), {code}));
    }
    gameplay.push_back(action(120,
                              engine::tr("CAMERA") + (inverted ? dot + engine::tr("REVERSED") : ""),
                              {}, {"right_drag"}));

    // The label owns its text because some labels are joined from a translation and an arrow.
    struct MenuAction {
        const char *name;
        std::string label;
    };
    const MenuAction menu_actions[] = {
        {engine::InputMap::UI_UP, engine::tr("UP")},
        {engine::InputMap::UI_DOWN, engine::tr("DOWN")},
        {engine::InputMap::UI_LEFT, engine::tr("LEFT")},
        {engine::InputMap::UI_RIGHT, engine::tr("RIGHT")},
        {engine::InputMap::UI_ACCEPT, engine::tr("DONE")},
        {engine::InputMap::UI_CANCEL, engine::tr("CANCEL")},
        {engine::InputMap::UI_FOCUS_NEXT, engine::tr("MENU") + " \u2192"},
        {engine::InputMap::UI_FOCUS_PREV, engine::tr("MENU") + " \u2190"},
    };
    engine::Json menu = engine::Json::array();
    const engine::InputMap &map = settings.input_map();
    for (std::size_t i = 0; i < std::size(menu_actions); ++i) {
        const MenuAction &entry = menu_actions[i];
        if (!map.has_action(entry.name)) continue;
        // Chords already added for this action. Two events can give the same codes, for example
        // one bound by key and one by position, and that chord is listed once.
        std::vector<std::vector<std::int32_t>> kept;
        for (const auto &event : map.action_get_events(entry.name)) {
            if (!event || !dynamic_cast<const engine::InputEventKey *>(event.get())) continue;
            std::vector<std::int32_t> keys = android_keys_for_event(*event);
            if (keys.empty() || std::find(kept.begin(), kept.end(), keys) != kept.end()) continue;
            kept.push_back(keys);
            // The list has already grown here, so numbering starts at 1: the second chord of
            // UI_ACCEPT, index 4, gets 1000 + 400 + 2 = 1402. Ids stay distinct while an action
            // has fewer than 100 chords.
            menu.push_back(action(1000 + 100 * int(i) + int(kept.size()), entry.label, keys));
        }
    }
    menu.push_back(action(1901, engine::tr("DONE"), {}, {"left_click"}));
    menu.push_back(action(1902, engine::tr("UP"), {}, {"scroll_up"}));
    menu.push_back(action(1903, engine::tr("DOWN"), {}, {"scroll_down"}));

    // These codes do not follow the settings. They can be checked against the key table: {113, 47}
    // is Ctrl with 's', and 47 alone, used for RESIZE OBJECT, is the same letter without Ctrl.
    engine::Json editor = engine::Json::array({
        action(2001, engine::tr("SAVE LOCAL"), {113, 47}),
        action(2002, engine::tr("UNDO"), {113, 54}),
        action(2003, engine::tr("REDO"), {113, 53}),
        action(2004, engine::tr("DUPLICATE SELECTED OBJECT"), {113, 32}),
        action(2005, engine::tr("DELETE SELECTED OBJECT"), {112}),
        action(2006, engine::tr("FRAME SELECTED OBJECT"), {34}),
        action(2007, engine::tr("MOVE OBJECT"), {35}),
        action(2008, engine::tr("ROTATE OBJECT"), {46}),
        action(2009, engine::tr("RESIZE OBJECT"), {47}),
        action(2010, engine::tr("CANCEL"), {111}),
        action(2020, engine::tr("Select in 3D"), {}, {"left_click"}),
        action(2021, engine::tr("SELECTED OBJECT"), {}, {"left_drag"}),
        action(2022, engine::tr("CAMERA"), {}, {"right_drag"}),
        action(2023, engine::tr("MOVE VIEW"), {}, {"middle_click", "movement"}),
        action(2024, engine::tr("CAMERA") + " +", {}, {"scroll_up"}),
        action(2025, engine::tr("CAMERA") + " \u2212", {}, {"scroll_down"}),
    });
    // Single letters from the same table: 29, 32, 51 and 47 are 'a', 'd', 'w' and 's', and 33 and
    // 45 are 'e' and 'q'.
    engine::Json explore = engine::Json::array({
        action(3001, engine::tr("MOVE LEFT"), {29}),
        action(3002, engine::tr("MOVE RIGHT"), {32}),
        action(3003, engine::tr("MOVE FORWARD"), {51}),
        action(3004, engine::tr("MOVE BACK"), {47}),
        action(3005, engine::tr("UP"), {33}),
        action(3006, engine::tr("DOWN"), {45}),
    });

    engine::Json groups = engine::Json::array();
    groups.push_back(group(100, engine::tr("GAMEPLAY"), std::move(gameplay)));
    groups.push_back(group(200, engine::tr("MENU"), std::move(menu)));
    groups.push_back(group(300, engine::tr("EDITOR"), std::move(editor)));
    groups.push_back(
        group(400, engine::tr("EDITOR") + dot + engine::tr("EXPLORE"), std::move(explore)));
    return {{"groups", std::move(groups)}};
}

}  // namespace velmora::pc_input_map
