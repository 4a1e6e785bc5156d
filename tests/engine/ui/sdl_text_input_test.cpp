// The window's typed text and input-method compositions, as SDL delivers them, reach the focused
// text field; SDL's text input is on only while an editable field has the focus.
#include <SDL.h>

#include <cstring>

#include "engine/input/input.h"
#include "engine/platform/sdl_event_pump.h"
#include "engine/ui/line_edit.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

struct SdlTextInputTest : ui_test::GuiTest {
    Input input{t.tree()};
    SdlEventPump pump{t.tree(), input};

    LineEdit *field() {
        auto *e = add<LineEdit>(viewport);
        e->set_rect(Rect2(10, 10, 300, 36));
        e->grab_focus();
        return e;
    }
    void composing(const char *text) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING;
        std::strncpy(e.edit.text, text, sizeof(e.edit.text) - 1);
        e.edit.start = int(std::strlen(text));
        pump.handle(e);
    }
    void committed(const char *text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
        pump.handle(e);
    }
};

TEST_F(SdlTextInputTest, CompositionThenCommittedTextReachTheFocusedField) {
    auto *e = field();
    composing("\xE3\x81\x8B");  // a kana being composed
    EXPECT_EQ(e->ime_composition(), "\xE3\x81\x8B");
    EXPECT_EQ(e->text(), "");
    composing("\xE8\x9A\x8A");  // the candidate changes
    EXPECT_EQ(e->ime_composition(), "\xE8\x9A\x8A");
    committed("\xE8\x9A\x8A");
    EXPECT_EQ(e->ime_composition(), "");
    t.step();  // the typed text arrives as key presses in the frame
    EXPECT_EQ(e->text(), "\xE8\x9A\x8A");
    composing("x");
    composing("");  // the composition was abandoned
    EXPECT_EQ(e->ime_composition(), "");
    EXPECT_EQ(e->text(), "\xE8\x9A\x8A");
}

TEST_F(SdlTextInputTest, CompositionWithoutAFocusedFieldGoesNowhere) {
    auto *e = field();
    e->release_focus();
    composing("a");
    EXPECT_EQ(e->ime_composition(), "");
    t.step();
    // A viewport that leaves lets go of the window's text.
    EXPECT_EQ(input.text_input_owner(), viewport);
    viewport->free();
    viewport = nullptr;
    EXPECT_EQ(input.text_input_owner(), nullptr);
    composing("a");
    EXPECT_FALSE(input.wants_text_input());
}

TEST_F(SdlTextInputTest, TextInputIsOnWhileAnEditableFieldHasTheFocus) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    const bool was_active = SDL_IsTextInputActive();
    SDL_StopTextInput();
    auto *e = field();
    t.step();
    EXPECT_TRUE(SDL_IsTextInputActive());
    e->release_focus();
    t.step();
    EXPECT_FALSE(SDL_IsTextInputActive());
    e->grab_focus();
    e->set_editable(false);
    t.step();
    EXPECT_FALSE(SDL_IsTextInputActive());
    e->set_editable(true);
    t.step();
    EXPECT_TRUE(SDL_IsTextInputActive());
    if (was_active)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
