/*
 * Drives the on-screen keyboard sheet that a controller opens over a focused text field, from the
 * press of A to the text being written back or dropped. The sheet edits a draft of its own, so the
 * field keeps its text until the entry is finished. Opening pauses the tree and takes the field
 * out of focus handling, and closing undoes this. Tests press the sheet's buttons by emitting
 * their signals, or send keys and actions through the tree, then check the draft, the field and
 * the recorded signals. Each opening needs a focused, editable target.
 */
#include "game/setup/controller_text_entry_overlay.h"

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/key_names.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/text_edit.h"
#include "game/setup/device_setup.h"
#include "setup_fixture.h"

namespace velmora {
namespace {

// Holds a sheet and one focused field reading "Oak". The field's change and submit signals go into
// one list, so tests can check their order as well as their number.
class ControllerTextEntryTest : public test::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        input = std::make_unique<engine::Input>(tree(), &input_map);
        entry = new ControllerTextEntryOverlay();
        gui->add_child(entry);
        field = new engine::LineEdit();
        field->set_text("Oak");
        field->set_focus_mode(engine::Control::FocusMode::All);
        page->add_child(field);
        field->text_changed.connect(
            [this](const std::string &t) { reports.push_back("changed " + t); });
        field->text_submitted.connect(
            [this](const std::string &t) { reports.push_back("submitted " + t); });
        step();
        field->grab_focus();
    }

    // A press of A as the input service hands it over.
    bool press_a() {
        engine::InputEventJoypadButton event;
        event.button_index = ControllerTextEntryOverlay::BUTTON_A;
        event.pressed = true;
        return entry->handle_controller_input(event);
    }
    // Sends the key through the tree, so it takes the route of real keyboard input, whereas
    // press_a() calls the sheet's handler directly and can return whether the event was taken.
    void type_key(std::int32_t code, char32_t unicode, bool echo = false) {
        engine::InputEventKey event;
        event.keycode = event.physical_keycode = code;
        event.unicode = unicode;
        event.pressed = true;
        event.echo = echo;
        tree().dispatch_input(event);
    }
    // Gives the index of the focused key, 100 plus the index for a button of the action row, or -1
    // when neither has the focus. The offset keeps the two ranges apart.
    int focused_key() const {
        for (int i = 0; i < ControllerTextEntryOverlay::KEY_COUNT; ++i)
            if (entry->key_button(i)->has_focus()) return i;
        for (int i = 0; i < 5; ++i)
            if (entry->footer_button(i)->has_focus()) return 100 + i;
        return -1;
    }

    std::unique_ptr<engine::Input> input;
    ControllerTextEntryOverlay *entry = nullptr;
    engine::LineEdit *field = nullptr;
    std::vector<std::string> reports;
};

// The setup host is registered as a service of the tree before the sheet opens, and its request is
// made while the sheet is up. It must still be waiting after half a second and open by itself once
// the sheet is gone.
TEST_F(ControllerTextEntryTest, APressOfAOnAnEditableFieldOpensTheSheetAndPausesTheGame) {
    auto *host = new DeviceSetup();
    tree().services().add(host);
    gui->add_child(host);
    ASSERT_TRUE(press_a());
    step();
    EXPECT_TRUE(entry->is_open());
    EXPECT_EQ(entry->preview()->text(), "Oak│");
    EXPECT_EQ(focused_key(), 10);  // "q"
    EXPECT_TRUE(tree().is_paused());
    // With its focus mode at None the field cannot win the focus back from the sheet while the
    // draft is being edited.
    EXPECT_EQ(field->focus_mode(), engine::Control::FocusMode::None);
    // A setup asked for meanwhile waits for the sheet to close.
    host->request_setup("keyboard", true);
    advance(0.5);
    EXPECT_FALSE(host->is_open());
    EXPECT_FALSE(press_a());  // while open every event goes on as usual
    entry->finish(false);
    advance(0.3);
    EXPECT_TRUE(host->is_open());
}

// Returning false leaves the event to other handlers, so the sheet may claim a press only when it
// really opens: the button has to be A and the field has to be editable.
TEST_F(ControllerTextEntryTest, AReadOnlyFieldOrAnotherButtonIsNotTaken) {
    engine::InputEventJoypadButton b;
    b.button_index = 1;
    b.pressed = true;
    EXPECT_FALSE(entry->handle_controller_input(b));
    field->set_editable(false);
    EXPECT_FALSE(press_a());
    EXPECT_FALSE(entry->is_open());
}

// "Velmora1" has exactly the 8 characters allowed, so "w" is refused. Erasing must still work at
// the limit, and leaves 7.
TEST_F(ControllerTextEntryTest, TheLengthLimitHoldsWhileErasingStillWorks) {
    field->set_max_length(8);
    field->set_text("Velmora1");
    press_a();
    entry->key_button(11)->pressed.emit();  // "w"
    EXPECT_EQ(entry->draft(), "Velmora1");
    entry->footer_button(ControllerTextEntryOverlay::ERASE)->pressed.emit();
    EXPECT_EQ(entry->draft(), "Velmora");
}

// The keys are numbered along rows of ten, digits first: 0 is "1", 10 is "q", 20 is "a", and so
// "g" is 24. The case toggle changes both what a letter key types and the label it shows, while
// digits keep theirs.
TEST_F(ControllerTextEntryTest, TheCaseToggleCapitalisesLettersOnly) {
    field->set_text("");
    press_a();
    entry->footer_button(ControllerTextEntryOverlay::CASE)->pressed.emit();
    entry->key_button(24)->pressed.emit();  // "g"
    entry->key_button(0)->pressed.emit();   // "1"
    EXPECT_EQ(entry->draft(), "G1");
    EXPECT_EQ(entry->key_button(0)->text(), "1");
    EXPECT_EQ(entry->key_button(24)->text(), "G");
}

// The change is reported even though the draft equals the old text, and it comes before the
// submission. The caret ends up behind the last character, at column 3 for "Oak".
TEST_F(ControllerTextEntryTest, DoneWritesTheDraftAndReportsAChangeAndASubmission) {
    press_a();
    entry->footer_button(ControllerTextEntryOverlay::DONE)->pressed.emit();
    step();
    EXPECT_EQ(reports, (std::vector<std::string>{"changed Oak", "submitted Oak"}));
    EXPECT_EQ(field->caret_column(), 3u);
    EXPECT_TRUE(field->has_focus());
    EXPECT_FALSE(tree().is_paused());

    reports.clear();
    // Opening again works without another grab_focus(), because closing gave the focus back to the
    // field. Start on the controller finishes the entry just as the done button does.
    press_a();
    entry->footer_button(ControllerTextEntryOverlay::SPACE)->pressed.emit();
    entry->key_button(20)->pressed.emit();  // "a"
    joy_button(ControllerTextEntryOverlay::BUTTON_START);
    EXPECT_EQ(field->text(), "Oak a");
}

// Each pass types an "a" into the draft first, so an unchanged field proves that the draft was
// dropped. The list also stays empty across the set_text() calls, which shows that setting the
// text from code reports nothing.
TEST_F(ControllerTextEntryTest, CancellingLeavesTheFieldAsItWasAndFocusesIt) {
    for (const char *how : {"button", "action", "escape"}) {
        field->set_text("Oak");
        field->grab_focus();
        press_a();
        entry->key_button(20)->pressed.emit();
        if (std::string(how) == "button")
            entry->footer_button(ControllerTextEntryOverlay::CANCEL)->pressed.emit();
        else if (std::string(how) == "action")
            tap_action("ui_cancel");
        else
            tap_key(engine::keys::ESCAPE);
        step();
        EXPECT_FALSE(entry->is_open()) << how;
        EXPECT_EQ(field->text(), "Oak") << how;
        EXPECT_TRUE(field->has_focus()) << how;
    }
    EXPECT_TRUE(reports.empty());
}

// Focus runs in a ring: up from the top row enters the action row, down from the bottom row does
// too, and down from the action row returns to the top keys. Right from the end of a row wraps to
// its start. In the last check, up from key 10 lands on key 0, ten lower.
TEST_F(ControllerTextEntryTest, FocusMovesBetweenTheKeysAndTheActionRow) {
    press_a();
    step();
    using engine::Side;
    EXPECT_EQ(entry->key_button(0)->focus_neighbor(Side::Top),
              entry->footer_button(ControllerTextEntryOverlay::CASE));
    EXPECT_EQ(entry->key_button(39)->focus_neighbor(Side::Bottom),
              entry->footer_button(ControllerTextEntryOverlay::DONE));
    EXPECT_EQ(entry->footer_button(ControllerTextEntryOverlay::CANCEL)->focus_neighbor(Side::Top),
              entry->key_button(36));  // "m"
    EXPECT_EQ(entry->footer_button(ControllerTextEntryOverlay::ERASE)->focus_neighbor(Side::Bottom),
              entry->key_button(4));  // "5"
    EXPECT_EQ(entry->key_button(9)->focus_neighbor(Side::Right), entry->key_button(0));
    tap_action("ui_up");  // from "q"
    EXPECT_EQ(focused_key(), 0);
}

// Key code 8 erases one character per event, echoes included, so "ab" is empty after two. Enter
// finishes the entry and writes the draft instead of adding a character.
TEST_F(ControllerTextEntryTest, AHardwareKeyboardTypesErasesAndFinishes) {
    field->set_text("ab");
    press_a();
    type_key(8, 0);
    type_key(8, 0, true);  // held: repeats erase too
    EXPECT_EQ(entry->draft(), "");
    type_key('z', U'z');
    type_key(engine::keys::ENTER, U'\r');
    EXPECT_EQ(field->text(), "z");
}

// queue_free() only marks the field, which goes away while the time advances, so the field pointer
// must not be used after that. The pause has to end here too, or the game would stay stopped with
// no sheet to close.
TEST_F(ControllerTextEntryTest, TheTargetGoingAwayClosesTheSheetWithoutWriting) {
    press_a();
    field->queue_free();
    advance(0.1);
    EXPECT_FALSE(entry->is_open());
    EXPECT_FALSE(tree().is_paused());
}

// The press still counts as taken although no sheet opens. The field's text and length limit are
// handed on with the request, so the system keyboard starts from the same state.
TEST_F(ControllerTextEntryTest, ASystemKeyboardIsUsedWhereThePlatformHasOne) {
    input->set_virtual_keyboard_available(true);
    field->set_max_length(12);
    ASSERT_TRUE(press_a());
    EXPECT_FALSE(entry->is_open());
    EXPECT_FALSE(tree().is_paused());
    EXPECT_TRUE(input->is_virtual_keyboard_shown());
    EXPECT_EQ(input->virtual_keyboard_request().text, "Oak");
    EXPECT_EQ(input->virtual_keyboard_request().max_length, 12);
}

// The editor starts empty and takes the focus from the fixture's field, so the sheet has to pick
// its target by focus at the moment of the press.
TEST_F(ControllerTextEntryTest, AMultiLineEditorTakesTheDraftWithoutALimit) {
    auto *notes = new engine::TextEdit();
    notes->set_focus_mode(engine::Control::FocusMode::All);
    page->add_child(notes);
    step();
    notes->grab_focus();
    ASSERT_TRUE(press_a());
    entry->key_button(10)->pressed.emit();
    entry->footer_button(ControllerTextEntryOverlay::DONE)->pressed.emit();
    EXPECT_EQ(notes->text(), "q");
}

}  // namespace
}  // namespace velmora
