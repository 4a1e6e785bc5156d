/*
 * Checks the JSON document that pc_input_map::build makes from a GameSettings and its input map,
 * and the key translation beneath it. Each fixture test changes one input, such as a binding, a
 * camera inversion, a menu event or the language, then builds the document and compares ids, keys
 * or labels. The golden text fixes the whole default document; the other tests pick groups and
 * actions by their position in it, so a new or moved action there shifts their indexes too.
 */
#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/input/key_names.h"
#include "engine/io/translation_server.h"
#include "game/core/game_settings.h"
#include "game/services/pc_input_map.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

// The description as the default "arrows" profile gives it with the standard menu keys.
const std::string GOLDEN =
    R"({"groups":[{"actions":[{"id":101,"keys":[21],"label":"MOVE LEFT","mouse":[]},{"id":102,"ke)"
    R"(ys":[22],"label":"MOVE RIGHT","mouse":[]},{"id":103,"keys":[19],"label":"MOVE FORWARD","mo)"
    R"(use":[]},{"id":104,"keys":[20],"label":"MOVE BACK","mouse":[]},{"id":105,"keys":[45],"labe)"
    R"(l":"CAMERA LEFT","mouse":[]},{"id":106,"keys":[32],"label":"CAMERA RIGHT","mouse":[]},{"id)"
    R"(":107,"keys":[111],"label":"PAUSE / MENU","mouse":[]},{"id":120,"keys":[],"label":"CAMERA")"
    R"(,"mouse":["right_drag"]}],"id":100,"label":"GAMEPLAY"},{"actions":[{"id":1001,"keys":[19],)"
    R"("label":"UP","mouse":[]},{"id":1101,"keys":[20],"label":"DOWN","mouse":[]},{"id":1201,"key)"
    R"(s":[21],"label":"LEFT","mouse":[]},{"id":1301,"keys":[22],"label":"RIGHT","mouse":[]},{"id)"
    R"(":1401,"keys":[66],"label":"DONE","mouse":[]},{"id":1402,"keys":[160],"label":"DONE","mous)"
    R"(e":[]},{"id":1403,"keys":[62],"label":"DONE","mouse":[]},{"id":1501,"keys":[111],"label":")"
    R"(CANCEL","mouse":[]},{"id":1601,"keys":[61],"label":"MENU →","mouse":[]},{"id":1701,"keys":)"
    R"([59,61],"label":"MENU ←","mouse":[]},{"id":1901,"keys":[],"label":"DONE","mouse":["left_cl)"
    R"(ick"]},{"id":1902,"keys":[],"label":"UP","mouse":["scroll_up"]},{"id":1903,"keys":[],"labe)"
    R"(l":"DOWN","mouse":["scroll_down"]}],"id":200,"label":"MENU"},{"actions":[{"id":2001,"keys")"
    R"(:[113,47],"label":"SAVE LOCAL","mouse":[]},{"id":2002,"keys":[113,54],"label":"UNDO","mous)"
    R"(e":[]},{"id":2003,"keys":[113,53],"label":"REDO","mouse":[]},{"id":2004,"keys":[113,32],"l)"
    R"(abel":"DUPLICATE SELECTED OBJECT","mouse":[]},{"id":2005,"keys":[112],"label":"DELETE SELE)"
    R"(CTED OBJECT","mouse":[]},{"id":2006,"keys":[34],"label":"FRAME SELECTED OBJECT","mouse":[])"
    R"(},{"id":2007,"keys":[35],"label":"MOVE OBJECT","mouse":[]},{"id":2008,"keys":[46],"label":)"
    R"("ROTATE OBJECT","mouse":[]},{"id":2009,"keys":[47],"label":"RESIZE OBJECT","mouse":[]},{"i)"
    R"(d":2010,"keys":[111],"label":"CANCEL","mouse":[]},{"id":2020,"keys":[],"label":"Select in )"
    R"(3D","mouse":["left_click"]},{"id":2021,"keys":[],"label":"SELECTED OBJECT","mouse":["left_)"
    R"(drag"]},{"id":2022,"keys":[],"label":"CAMERA","mouse":["right_drag"]},{"id":2023,"keys":[])"
    R"(,"label":"MOVE VIEW","mouse":["middle_click","movement"]},{"id":2024,"keys":[],"label":"CA)"
    R"(MERA +","mouse":["scroll_up"]},{"id":2025,"keys":[],"label":"CAMERA −","mouse":["scroll_do)"
    R"(wn"]}],"id":300,"label":"EDITOR"},{"actions":[{"id":3001,"keys":[29],"label":"MOVE LEFT",")"
    R"(mouse":[]},{"id":3002,"keys":[32],"label":"MOVE RIGHT","mouse":[]},{"id":3003,"keys":[51],)"
    R"("label":"MOVE FORWARD","mouse":[]},{"id":3004,"keys":[47],"label":"MOVE BACK","mouse":[]},)"
    R"({"id":3005,"keys":[33],"label":"UP","mouse":[]},{"id":3006,"keys":[45],"label":"DOWN","mou)"
    R"(se":[]}],"id":400,"label":"EDITOR · EXPLORE"}]})";

// The map belongs to the fixture and each GameSettings is local to a test body, so the map
// outlives the settings that hold a pointer to it.
class PcInputMapTest : public TreeTest {
protected:
    // The keys of the MENU group come from this map, so it is filled before a test adds events or
    // builds a document.
    PcInputMapTest() { map.add_default_interface_actions(); }

    // Sets the logical key only. A test that needs a physical position as well fills in
    // physical_keycode itself.
    static engine::InputEventKey key(std::int32_t code, bool shift = false) {
        engine::InputEventKey event;
        event.pressed = true;
        event.keycode = code;
        event.shift_pressed = shift;
        return event;
    }
    // Keeps the order of the document, so comparing two results checks order as well as presence.
    static std::vector<int> ids_of(const engine::Json &group) {
        std::vector<int> ids;
        for (const auto &action : group["actions"]) ids.push_back(action["id"].get<int>());
        return ids;
    }

    engine::InputMap map;
};

TEST_F(PcInputMapTest, TheDefaultProfileGivesTheGoldenDocument) {
    GameSettings settings(&map);
    // The comparison is on text, so a changed id, label, key or order fails here. A chord is one
    // list with the modifier first: action 1701 has [59,61], where 59 is the code that shift gives
    // in the Translation test below.
    EXPECT_EQ(engine::canonical_json(pc_input_map::build(settings)), GOLDEN);
}

TEST_F(PcInputMapTest, AKeyWithoutACodeDropsOnlyItsAction) {
    GameSettings settings(&map);
    settings.set_keyboard_binding(GameSettings::ACTION_CAMERA_LEFT, 0x40000068);  // F13: no code
    const engine::Json doc = pc_input_map::build(settings);
    // Only 105 is missing. The later ids do not move up to close the gap: 106 keeps its id
    // although its index falls from 5 to 4.
    EXPECT_EQ(ids_of(doc["groups"][0]), (std::vector<int>{101, 102, 103, 104, 106, 107, 120}));
}

TEST_F(PcInputMapTest, AnInvertedKeyboardCameraSwapsTheLabels) {
    GameSettings settings(&map);
    settings.set_device_camera_inverted("keyboard", true, false);
    const engine::Json gameplay = pc_input_map::build(settings)["groups"][0]["actions"];
    // Index 4 is id 105 and index 5 is id 106. The labels change places while the keys stay, so
    // key 45 is still at index 4 but now reads CAMERA RIGHT.
    EXPECT_EQ(gameplay[4]["label"], "CAMERA RIGHT");
    EXPECT_EQ(gameplay[4]["keys"], engine::Json::array({45}));
    EXPECT_EQ(gameplay[5]["label"], "CAMERA LEFT");
    // Index 7 is id 120, the mouse drag. Its label gets the suffix although the inversion was set
    // for the keyboard.
    EXPECT_EQ(gameplay[7]["label"], "CAMERA \u00B7 REVERSED");
}

TEST_F(PcInputMapTest, MenuKeysAreDeduplicatedPerAction) {
    // With shift held the key list is [59,19], not the default [19], so this is no duplicate and
    // takes the next id, 1002.
    map.action_add_event(engine::InputMap::UI_UP, key(engine::keys::UP, true));
    map.action_add_event(engine::InputMap::UI_UP, key('w'));
    auto again = key('w');
    again.physical_keycode = 26;  // the same key press, told apart by the map but not the document
    map.action_add_event(engine::InputMap::UI_UP, again);
    GameSettings settings(&map);
    const engine::Json menu = pc_input_map::build(settings)["groups"][1]["actions"];
    ASSERT_GE(menu.size(), 3u);
    EXPECT_EQ(menu[0]["id"], 1001);
    EXPECT_EQ(menu[1]["id"], 1002);
    EXPECT_EQ(menu[1]["keys"], engine::Json::array({59, 19}));
    EXPECT_EQ(menu[2]["id"], 1003);
    EXPECT_EQ(menu[2]["keys"], engine::Json::array({51}));
    // 1101 is the first DOWN action. Were the repeated 'w' kept, its second [51] would stand here
    // as another UP action.
    EXPECT_EQ(menu[3]["id"], 1101);
}

TEST_F(PcInputMapTest, ALanguageChangeKeepsTheIdsAndTranslatesEachWord) {
    auto german = std::make_shared<engine::Translation>("de");
    // Composed labels are translated piece by piece. There is no entry for "MENU →" or "CAMERA ·
    // REVERSED", only for MENU, CAMERA and REVERSED, and the signs between them stay as they are.
    const std::pair<const char *, const char *> words[] = {
        {"MOVE LEFT", "NACH LINKS"}, {"CAMERA", "KAMERA"},    {"REVERSED", "UMGEKEHRT"},
        {"MENU", "MEN\u00DC"},       {"EDITOR", "EDITOR-DE"}, {"EXPLORE", "ERKUNDEN"},
        {"GAMEPLAY", "SPIEL"},       {"DONE", "FERTIG"},
    };
    for (const auto &[english, text] : words) german->add_message(english, text);
    engine::TranslationServer::process().add_translation(german);
    GameSettings settings(&map);
    settings.set_device_camera_inverted("keyboard", true, false);
    // Built from the same settings before the locale changes, so the language is the only
    // difference between the two documents.
    const engine::Json english = pc_input_map::build(settings);
    engine::TranslationServer::process().set_locale("de");
    const engine::Json translated = pc_input_map::build(settings);
    // The translation server is shared by the whole process. The locale and the translation are
    // put back before the checks, which read only the finished documents, so later tests find
    // English again.
    engine::TranslationServer::process().set_locale("en");
    engine::TranslationServer::process().remove_translation(german);

    for (std::size_t g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(ids_of(translated["groups"][g]), ids_of(english["groups"][g]));
    }
    // Searches all groups, which works because an id occurs once in the document. A missing id
    // gives "(none)" and so a readable mismatch.
    auto label_of = [&](int id) -> std::string {
        for (const auto &group : translated["groups"])
            for (const auto &action : group["actions"])
                if (action["id"] == id) return action["label"].get<std::string>();
        return "(none)";
    };
    struct Row {
        int id;
        const char *label;
    };
    // The arrows are not translated; texts without a translation stay English.
    const Row rows[] = {
        {101, "NACH LINKS"},        {120, "KAMERA \u00B7 UMGEKEHRT"}, {1401, "FERTIG"},
        {1601, "MEN\u00DC \u2192"}, {1701, "MEN\u00DC \u2190"},       {1901, "FERTIG"},
        {2024, "KAMERA +"},         {2025, "KAMERA \u2212"},          {3001, "NACH LINKS"},
        {102, "MOVE RIGHT"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(label_of(row.id), row.label);
    }
    EXPECT_EQ(translated["groups"][0]["label"], "SPIEL");
    EXPECT_EQ(translated["groups"][3]["label"], "EDITOR-DE \u00B7 ERKUNDEN");
}

// Needs neither a tree nor a map, since the functions work on the key or event alone.
TEST(PcInputMapKeys, Translation) {
    struct Row {
        std::int32_t key;
        std::int32_t code;
    };
    // Letters and digits run in step with their codes: 'a' is 29 and 'z' is 29 + 25 = 54; '0' is 7
    // and '9' is 7 + 9 = 16. For 0x40000061 and 0x40000062 the higher key has the lower code, so
    // one offset cannot serve both. A key without a code gives 0.
    const std::vector<Row> rows = {
        {'a', 29},
        {'z', 54},
        {'0', 7},
        {'9', 16},
        {0x4000003A, 131},
        {0x40000045, 142},
        {0x40000062, 144},
        {0x40000061, 153},
        {27, 111},
        {13, 66},
        {0x40000058, 160},
        {127, 112},
        {' ', 62},
        {'`', 68},
        {0x400000E1, 59},
        {0x40000101, 0},
        {0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(pc_input_map::android_keycode(row.key), row.code);
    }
    engine::InputEventKey event;
    event.pressed = true;
    event.physical_keycode = 4;  // the A position, no logical key
    event.ctrl_pressed = event.alt_pressed = event.shift_pressed = event.meta_pressed = true;
    // The modifiers come first in a fixed order, ctrl, alt, shift, meta, and the key last. Without
    // a logical key the physical position decides, and gives the same 29 as 'a'.
    EXPECT_EQ(pc_input_map::android_keys_for_event(event),
              (std::vector<std::int32_t>{113, 57, 59, 117, 29}));
    engine::InputEventKey shift;
    shift.keycode = 0x400000E1;
    shift.shift_pressed = true;
    // Shift is both the key and the held modifier here. Its code must appear once, not as [59,59].
    EXPECT_EQ(pc_input_map::android_keys_for_event(shift), (std::vector<std::int32_t>{59}));
    engine::InputEventMouseButton click;
    EXPECT_TRUE(pc_input_map::android_keys_for_event(click).empty());
}

}  // namespace
}  // namespace velmora::test
