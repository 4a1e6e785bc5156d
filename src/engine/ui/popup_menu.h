// A list of choices in a popup: items with a text, an id, optional check mark, disabled items
// and separators. Hover or the up/down actions highlight, a click or accept chooses and closes.
#pragma once

#include <string>
#include <vector>

#include "engine/text/text_line.h"
#include "engine/ui/popup.h"

namespace engine {

class PopupMenu : public Popup {
public:
    Signal<int> id_pressed;
    Signal<int> index_pressed;

    PopupMenu();
    const char *class_name() const override { return "PopupMenu"; }

    // `id` -1 takes the item's index.
    void add_item(const std::string &text, int id = -1);
    void add_check_item(const std::string &text, int id = -1);
    void add_separator();
    void clear();
    int item_count() const { return int(_items.size()); }
    void set_item_text(int index, const std::string &text);
    std::string item_text(int index) const;
    int item_id(int index) const;
    int item_index(int id) const;  // -1 when absent
    void set_item_disabled(int index, bool disabled);
    bool is_item_disabled(int index) const;
    void set_item_checked(int index, bool checked);
    bool is_item_checked(int index) const;
    bool is_item_separator(int index) const;
    void set_hide_on_item_selection(bool hide) { _hide_on_select = hide; }
    // The highlighted item (-1 none).
    void set_focused_item(int index);
    int focused_item() const { return _focused; }
    Rect2 item_rect(int index) const;
    // Chooses the item as a click would.
    void activate_item(int index);

protected:
    void _draw() override;
    void _gui_input(const InputEvent &event) override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"PopupMenu"}; }
    void _popped_up() override;
    void _text_changed() override;

private:
    struct Item {
        std::string text;
        int id = -1;
        bool disabled = false, checkable = false, checked = false, separator = false;
        TextLine line;
    };
    float _row_height(int index) const;
    void _prepare(int index) const;
    int _item_at(const Vector2 &point) const;
    int _step(int from, int direction) const;
    mutable std::vector<Item> _items;
    int _focused = -1;
    bool _hide_on_select = true;
};

}  // namespace engine
