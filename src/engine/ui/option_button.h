// A button showing one choice of a list, opening a menu of the choices below itself. Items carry
// ids (values); `select` sets the choice without a signal, a choice made in the menu emits
// `item_selected`. The menu's font size can differ from the button's ("popup_font_size").
#pragma once

#include "engine/ui/button.h"
#include "engine/ui/popup_menu.h"

namespace engine {

class OptionButton : public Button {
public:
    Signal<int> item_selected;  // index

    OptionButton();
    const char *class_name() const override { return "OptionButton"; }

    void add_item(const std::string &text, int id = -1);
    void add_separator();
    void clear();
    int item_count() const { return _menu->item_count(); }
    void set_item_text(int index, const std::string &text);
    std::string item_text(int index) const { return _menu->item_text(index); }
    int item_id(int index) const { return _menu->item_id(index); }
    int item_index(int id) const { return _menu->item_index(id); }
    void set_item_disabled(int index, bool disabled) { _menu->set_item_disabled(index, disabled); }
    // Shows the item without emitting `item_selected`; -1 shows nothing.
    void select(int index);
    int selected() const { return _selected; }
    int selected_id() const { return item_id(_selected); }
    PopupMenu *popup() const { return _menu; }
    void show_popup();

protected:
    void _pressed() override { show_popup(); }
    void _draw() override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"OptionButton", "Button"}; }
    float _end_reserve() const override;
    void _notification(int what) override;

private:
    PopupMenu *_menu = nullptr;
    int _selected = -1;
};

}  // namespace engine
