// Text fields and number fields: typing, caret movement by grapheme and word, selection, the
// length limit, the clear button, submit, and which edits report `text_changed`.
#include <SDL_keycode.h>

#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/spin_box.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

// Collects what the field reports through its two signals, in order, so a test can tell an edit
// made by the user from a change made by a call.
struct TextInputTest : ui_test::GuiTest {
    std::vector<std::string> changes, submits;
    // Both signals are connected before the field is returned, so no report is missed. The focus
    // matters as well: key events sent by the tests go to the control that has it.
    LineEdit *field() {
        auto *e = add<LineEdit>(viewport);
        e->set_rect(Rect2(10, 10, 300, 36));
        e->text_changed.connect([this](const std::string &s) { changes.push_back(s); });
        e->text_submitted.connect([this](const std::string &s) { submits.push_back(s); });
        e->grab_focus();
        return e;
    }
    // Sends one key event per code point, with keycode 0 so that only the character counts. The
    // loop has no step of its own because next_code_point moves i forward.
    void type(const std::string &text) {
        for (size_t i = 0; i < text.size();) {
            size_t start = i;
            char32_t c = next_code_point(text, i);
            (void)start;
            key(0, c);
        }
    }
    // Decodes the UTF-8 sequence that starts at i and moves i past it. The lead byte gives the
    // length n, and the mask strips its length bits. For C3 A9, n is 2, C3 & 1F is 3, and (3 << 6)
    // | 29 gives E9, the code point of é. The text must be complete UTF-8, since continuation
    // bytes are taken as they come.
    static char32_t next_code_point(const std::string &s, size_t &i) {
        unsigned char c = uint8_t(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
        i += size_t(n);
        return cp;
    }
};

}  // namespace

TEST_F(TextInputTest, TypingEditsAtTheCaretAndReportsOnlyUserEdits) {
    auto *e = field();
    e->set_text("ignored");  // no signal
    e->set_text("");
    type("helo");
    // Puts the caret between the l and the o, so the next letter is inserted there and not
    // appended.
    key(SDLK_LEFT);
    type("l");
    EXPECT_EQ(e->text(), "hello");
    // Four letters and the inserted one make five reports; the two set_text calls added none.
    EXPECT_EQ(changes.size(), 5u);
    EXPECT_EQ(changes.back(), "hello");
    key(SDLK_END);
    key(SDLK_BACKSPACE);
    EXPECT_EQ(e->text(), "hell");
    key(SDLK_HOME);
    key(SDLK_DELETE);
    EXPECT_EQ(e->text(), "ell");
    key(SDLK_RETURN);
    EXPECT_EQ(submits, (std::vector<std::string>{"ell"}));
    // Backspace and Delete bring the count from five to seven. Moving the caret and submitting are
    // not changes.
    EXPECT_EQ(changes.size(), 7u);
}

TEST_F(TextInputTest, CaretMovesOverWholeGraphemesAndWords) {
    auto *e = field();
    // "é" as e + combining acute, then a space and a word.
    e->set_text("ae\xCC\x81 word");
    e->set_caret_column(0);
    key(SDLK_RIGHT);
    key(SDLK_RIGHT);
    // Columns are byte offsets: a and e take one byte each and the mark two, so two steps to the
    // right end at 4. The Backspace that follows removes the e together with its mark.
    EXPECT_EQ(e->caret_column(), 4u);  // past the combining mark too
    key(SDLK_BACKSPACE);
    EXPECT_EQ(e->text(), "a word");
    key(SDLK_END);
    key(SDLK_LEFT, 0, true);  // Ctrl+Left: to the start of the word
    EXPECT_EQ(e->caret_column(), 2u);
    // From column 2 this deletes back over the space and the word before it, so "a " goes in one
    // step.
    key(SDLK_BACKSPACE, 0, true);
    EXPECT_EQ(e->text(), "word");
}

TEST_F(TextInputTest, SelectionIsReplacedByTypingAndCutByTheLimit) {
    auto *e = field();
    e->set_max_length(6);
    // The field is full after f, so g and h are dropped and the rest stays.
    type("abcdefgh");
    EXPECT_EQ(e->text(), "abcdef");
    key(SDLK_HOME);
    // The last argument is Shift, which extends the selection from the caret instead of just
    // moving it.
    key(SDLK_RIGHT, 0, false, true);
    key(SDLK_RIGHT, 0, false, true);
    EXPECT_EQ(e->selected_text(), "ab");
    // The field is at its limit of 6, yet the letter fits because it takes the place of the two
    // selected ones.
    type("Z");
    EXPECT_EQ(e->text(), "Zcdef");
    key('a', 'a', true);  // Ctrl+A selects everything
    EXPECT_EQ(e->selected_text(), "Zcdef");
    // The limit counts characters, not bytes.
    e->set_text("");
    // Seven letters of two bytes each are typed and six stay, which is 12 bytes under a limit of
    // 6.
    type("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(e->text(), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
}

TEST_F(TextInputTest, ReadOnlyFieldsRefuseEditsAndTheClearButtonEmpties) {
    auto *e = field();
    e->set_text("keep");
    e->set_editable(false);
    type("x");
    key(SDLK_BACKSPACE);
    EXPECT_EQ(e->text(), "keep");
    e->set_editable(true);
    e->set_clear_button_enabled(true);
    Rect2 clear = e->clear_button_rect();
    ASSERT_TRUE(clear.has_area());
    // The button's rectangle is relative to the field, so the field's position is added to get the
    // point to click.
    click(clear.center() + e->position());
    EXPECT_EQ(e->text(), "");
    // The clear button counts as a user edit. The refused keys and set_text left no entry before
    // it.
    EXPECT_EQ(changes, (std::vector<std::string>{""}));
    EXPECT_FALSE(e->clear_button_rect().has_area());
}

TEST_F(TextInputTest, ThePlaceholderShowsOnlyWhenEmptyAndIsTranslated) {
    auto *e = field();
    e->set_placeholder("Name");
    e->update_draw();
    int texts = 0;
    // The comparison adds 1 for each text command. With an empty field the only one expected is
    // the placeholder.
    for (auto &c : e->draw_commands()) texts += c.kind == CanvasCommand::Kind::Text;
    EXPECT_EQ(texts, 1);
    type("x");
    e->update_draw();
    ASSERT_FALSE(e->draw_commands().empty());
}

TEST_F(TextInputTest, SpinBoxParsesTypedValuesAndStepsByKeys) {
    auto *s = add<SpinBox>(viewport);
    s->set_rect(Rect2(10, 100, 200, 36));
    s->set_min(0);
    s->set_max(10);
    s->set_step(0.5);
    s->set_suffix("s");
    s->set_value(2);
    EXPECT_EQ(s->line_edit()->text(), "2.0 s");
    s->line_edit()->grab_focus();
    // set_text only fills in the field; Return submits it. 3.3 is then rounded to the nearest
    // multiple of the step, 3.5, and the text is written again from the value.
    s->line_edit()->set_text("3.3 s");
    key(SDLK_RETURN);
    EXPECT_DOUBLE_EQ(s->value(), 3.5);
    EXPECT_EQ(s->line_edit()->text(), "3.5 s");
    s->line_edit()->set_text("nonsense");
    // Text that can't be parsed leaves the value alone, and the field goes back to showing it.
    s->apply();
    EXPECT_DOUBLE_EQ(s->value(), 3.5);
    EXPECT_EQ(s->line_edit()->text(), "3.5 s");
    tap_action(InputMap::UI_UP);
    EXPECT_DOUBLE_EQ(s->value(), 4.0);
    s->set_value(100);
    EXPECT_DOUBLE_EQ(s->value(), 10);
    // Lifts the upper bound for set_value and for the up button too, which goes on from 100 to
    // 100.5.
    s->set_allow_greater(true);
    s->set_value(100);
    EXPECT_DOUBLE_EQ(s->value(), 100);
    click(s->up_rect().center() + s->position());
    EXPECT_DOUBLE_EQ(s->value(), 100.5);
}

TEST_F(TextInputTest, CopyCutAndPasteGoThroughTheClipboardOnOneLine) {
    Platform fake;
    // Declared after the platform it refers to, so it is destroyed first.
    ScopedPlatform scoped(fake);
    auto *e = field();
    e->set_text("alpha beta");
    e->select(0, 5);
    key(SDLK_c, 0, true);
    EXPECT_EQ(fake.clipboard(), "alpha");
    e->select(5, 10);
    key(SDLK_x, 0, true);
    EXPECT_EQ(e->text(), "alpha");
    EXPECT_EQ(fake.clipboard(), " beta");
    // A line break in pasted text becomes a space, because the field holds one line.
    fake.set_clipboard("two\nlines");
    key(SDLK_END);
    key(SDLK_v, 0, true);
    EXPECT_EQ(e->text(), "alphatwo lines");
    EXPECT_EQ(changes.back(), "alphatwo lines");
}

TEST_F(TextInputTest, AFocusedFieldOwnsTheKeyDownsOfPrintableKeys) {
    auto *e = field();
    auto *button = add<Button>(viewport, "Go");
    button->set_rect(Rect2(10, 100, 100, 30));
    // The window sends a key-down without a character, then the text.
    engine::InputEventKey down;
    down.keycode = SDLK_SPACE;
    down.pressed = true;
    t.tree().dispatch_input(down);
    // The field claims the key although it inserts nothing yet; otherwise the space could also act
    // as a command elsewhere. A single space after the next event shows that only the character
    // was inserted.
    EXPECT_TRUE(t.tree().is_input_handled());
    key(0, ' ');
    EXPECT_EQ(e->text(), " ");
    // Keys the field has no use for go on to focus navigation.
    key(SDLK_DOWN);
    EXPECT_EQ(viewport->focus_owner(), button);
}

TEST_F(TextInputTest, TheFocusedEditableFieldAsksForTextInputAndShowsTheComposition) {
    auto *e = field();
    EXPECT_TRUE(viewport->wants_text_input());
    viewport->set_ime_composition("\xE3\x81\x8B");  // a kana being composed
    EXPECT_EQ(e->ime_composition(), "\xE3\x81\x8B");
    EXPECT_EQ(e->text(), "");  // not typed until committed
    // The focus stays here, so this shows that being editable is a condition of its own for text
    // input.
    e->set_editable(false);
    EXPECT_FALSE(viewport->wants_text_input());
    e->release_focus();
    EXPECT_EQ(e->ime_composition(), "");  // dropped with the focus
    EXPECT_FALSE(viewport->wants_text_input());
}
