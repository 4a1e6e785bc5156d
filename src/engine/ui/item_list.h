// A scrolling list of text items (each with an optional icon): one or several selected, chosen
// by click or by the up/down actions while focused, activated by a double click or accept.
#pragma once

#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "engine/text/text_line.h"
#include "engine/ui/control.h"
#include "engine/ui/scroll_bar.h"

namespace engine {

class ItemList : public Control {
public:
    enum class SelectMode { Single, Multi };

    Signal<int> item_selected;
    Signal<int, bool> multi_selected;
    Signal<int> item_activated;

    ItemList();
    const char *class_name() const override { return "ItemList"; }

    int add_item(const std::string &text, std::shared_ptr<const Texture> icon = nullptr);
    void remove_item(int index);
    void clear();
    int item_count() const { return int(_items.size()); }
    void set_item_text(int index, const std::string &text);
    std::string item_text(int index) const;
    void set_item_disabled(int index, bool disabled);
    void set_select_mode(SelectMode mode) { _mode = mode; }
    // Without signals, as screens restoring a state need.
    void select(int index, bool single = true);
    void deselect(int index);
    void deselect_all();
    bool is_selected(int index) const;
    std::vector<int> selected_items() const;
    int current() const { return _current; }
    Rect2 item_rect(int index) const;  // local pixels, scroll applied
    int item_at(const Vector2 &point) const;
    void ensure_current_is_visible();
    VScrollBar *v_scroll_bar() const { return _bar; }

protected:
    void _draw() override;
    void _gui_input(const InputEvent &event) override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"ItemList"}; }
    void _size_changed() override { _update_bar(); }
    void _text_changed() override;

private:
    struct Item {
        std::string text;
        std::shared_ptr<const Texture> icon;
        bool selected = false, disabled = false;
        TextLine line;
    };
    float _row_height() const;
    Rect2 _inner() const;
    void _update_bar();
    void _choose(int index, bool toggle);
    mutable std::vector<Item> _items;
    SelectMode _mode = SelectMode::Single;
    int _current = -1;
    VScrollBar *_bar = nullptr;
};

}  // namespace engine
