// Typing with a controller alone: a press of A on a focused, editable text field opens the
// system's on-screen keyboard where the platform has one, and otherwise a full-screen keyboard
// sheet of its own on which the text is typed with the controller and then written back into the
// field. While the sheet is open the page underneath is paused and takes no input, and keyboard
// and controller setup sheets are held back. The input service makes it as its child under the
// class name "ControllerTextEntry" and offers it every event first.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/core/input_manager.h"
#include "game/setup/scene_suspension.h"

namespace engine {
class Button;
class Control;
class InputEvent;
class Label;
}  // namespace engine

namespace velmora {

class ControllerTextEntryOverlay final : public ControllerTextEntry {
public:
    // Above every overlay of the game and below the page transition's cover, so that a field
    // of any overlay is never typed into blind beneath it.
    static constexpr int LAYER = 590;
    static constexpr int BUTTON_A = 0;
    static constexpr int BUTTON_X = 2;
    static constexpr int BUTTON_START = 6;
    // The character keys, ten to a row.
    static constexpr const char *KEYS = "1234567890qwertyuiopasdfghjkl-zxcvbnm.,'";
    static constexpr int COLUMNS = 10;
    static constexpr int KEY_COUNT = 40;
    // The action row, left to right.
    enum Footer { CASE = 0, SPACE = 1, ERASE = 2, CANCEL = 3, DONE = 4 };

    ControllerTextEntryOverlay();
    ~ControllerTextEntryOverlay() override;
    const char *class_name() const override { return "ControllerTextEntryOverlay"; }

    // True when the event opened a keyboard for the focused field and is used up.
    bool handle_controller_input(const engine::InputEvent &event) override;
    // Opens the sheet for `field` (a single-line field or a multi-line editor).
    void open_fallback(engine::Control *field);

    bool is_open() const { return _sheet != nullptr; }
    const std::string &draft() const { return _draft; }
    bool uppercase() const { return _uppercase; }
    engine::Button *key_button(int index) const;
    engine::Button *footer_button(int index) const;
    engine::Label *preview() const { return _preview; }
    // The footer's actions, as their buttons do.
    void toggle_case();
    void type_text(const std::string &text);
    void erase();
    void finish(bool done);

protected:
    void _input(const engine::InputEvent &event) override;
    void _process(double delta) override;

private:
    void _build_sheet();
    void _link_focus();
    void _update_preview();
    bool _target_alive() const;
    bool _same_scene() const;

    engine::WeakRef<engine::Control> _target;
    engine::Control *_sheet = nullptr;
    engine::Label *_preview = nullptr;
    std::string _draft;
    bool _uppercase = false;
    std::vector<engine::Button *> _keys;
    std::vector<engine::Button *> _footer;
    SceneSuspension _suspended;
    bool _paused_before = false;
    bool _had_scene = false;
    engine::WeakRef<engine::Node> _scene;
};

}  // namespace velmora
