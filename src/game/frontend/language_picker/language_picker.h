// The full-screen chooser of the interface language among the catalog's 60. Choosing a language
// previews it at once across the whole interface; confirming stores it through GameSettings;
// cancelling brings back the language shown at opening. On first launch it opens collapsed on
// the language the settings hold, with no Cancel, and cannot be left without confirming.
//
// The caller creates it, adds it as a child and calls `open`; it takes all input while open,
// keeps running while the game is paused, emits `confirmed` (after storing) then `closed`, and
// frees itself at the end of the frame in which it was dismissed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/ui/control.h"
#include "game/frontend/language_picker/language_picker_layout.h"

namespace engine {
class BoxContainer;
class Button;
class GridContainer;
class Label;
class LineEdit;
class PanelContainer;
class ScrollContainer;
class VBoxContainer;
}  // namespace engine

namespace velmora {

class GameSettings;

class LanguagePicker final : public engine::Control {
public:
    static constexpr const char *PATH = "Menu/language_picker";
    static constexpr const char *BRAND = "VELMORA · KORVANE";
    static constexpr const char *SKY = "Menu/Assets/menu_oak_sky.jpg";
    static constexpr int DRAW_ORDER = 350;
    static constexpr double FADE_SECONDS = 0.22;
    static constexpr int NAME_FONT = 20;
    static constexpr int NAME_FONT_SMALLEST = 13;

    engine::Signal<std::string> confirmed;
    engine::Signal<> closed;

    LanguagePicker();
    const char *class_name() const override { return "LanguagePicker"; }

    // Must be in the tree.
    void open(bool first_launch = false);
    // Previews the (normalised) code in the whole interface; the settings are not touched.
    void choose_language(const std::string &code);
    void confirm_selection();
    // Not in first-launch mode: restores the locale shown at opening and dismisses.
    void close();

    // ---- what the picker shows (callers and tests) ----
    bool is_open() const { return _opened; }
    bool is_first_launch() const { return _first_launch; }
    bool is_expanded() const { return _expanded; }
    const std::string &selected_code() const { return _selected_code; }
    const LanguagePickerLayout &current_layout() const { return _metrics; }
    engine::Button *language_button(const std::string &code) const;
    // The codes whose buttons the search leaves shown, in catalog order.
    std::vector<std::string> shown_codes() const;
    bool is_empty_notice_shown() const;
    engine::LineEdit *search_field() const { return _search; }
    engine::Button *confirm_button() const { return _confirm; }
    engine::Button *cancel_button() const { return _cancel; }
    engine::Button *change_button() const { return _change; }
    engine::Label *selected_line() const { return _selected_line; }
    engine::Control *panel() const;
    engine::Control *background() const { return _background; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _ready() override;
    void _process(double delta) override;
    void _input(const engine::InputEvent &event) override;
    void _unhandled_input(const engine::InputEvent &event) override;

private:
    void _build();
    void _layout();
    void _fit_language_name(engine::Button *button);
    void _fit_all_names();
    void _filter_languages(const std::string &query);
    void _refresh_selection();
    void _refresh_text();
    void _expand_languages();
    void _link_focus();
    void _dismiss();
    void _style_language_button(engine::Button *button, bool selected);
    engine::Task<> _focus_selection();

    GameSettings *_settings = nullptr;
    bool _first_launch = false;
    bool _expanded = true;
    bool _opened = false;
    bool _committed = false;
    bool _opening_focus_pending = false;
    std::string _selected_code = "en";
    std::string _initial_locale = "en";
    double _open_time = 0.0;
    LanguagePickerLayout _metrics;

    engine::Control *_background = nullptr;
    engine::Control *_shade = nullptr;
    engine::PanelContainer *_panel = nullptr;
    engine::VBoxContainer *_rows = nullptr;
    engine::Label *_brand = nullptr;
    engine::Label *_title = nullptr;
    engine::Label *_subtitle = nullptr;
    engine::LineEdit *_search = nullptr;
    engine::ScrollContainer *_scroll = nullptr;
    engine::GridContainer *_grid = nullptr;
    engine::Label *_empty_notice = nullptr;
    engine::Label *_selected_line = nullptr;
    engine::Button *_change = nullptr;
    engine::BoxContainer *_footer = nullptr;
    engine::Button *_cancel = nullptr;
    engine::Button *_confirm = nullptr;
    std::map<std::string, engine::Button *, std::less<>> _buttons;
    std::vector<std::string> _order;  // catalog order
};

}  // namespace velmora
