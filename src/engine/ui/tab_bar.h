// A row of tabs, one selected: click a tab, or with the focus on the bar move with left/right
// (mirrored right to left). Titles are translated when shown. Used by TabContainer and on its own.
#pragma once

#include <string>
#include <vector>

#include "engine/text/text_line.h"
#include "engine/ui/control.h"

namespace engine {

class TabBar : public Control {
public:
    Signal<int> tab_changed;   // the selection moved to another tab
    Signal<int> tab_selected;  // a tab was chosen, even the one already selected
    Signal<int> tab_clicked;

    TabBar();
    const char *class_name() const override { return "TabBar"; }

    void add_tab(const std::string &title);
    void remove_tab(int index);
    void clear_tabs();
    int tab_count() const { return int(_tabs.size()); }
    void set_tab_title(int index, const std::string &title);
    std::string tab_title(int index) const;
    void set_tab_disabled(int index, bool disabled);
    bool is_tab_disabled(int index) const;
    void set_tab_hidden(int index, bool hidden);
    bool is_tab_hidden(int index) const;
    void set_current_tab(int index);
    int current_tab() const { return _current; }
    // Each tab's rectangle in local pixels (empty for hidden tabs).
    Rect2 tab_rect(int index) const;
    int tab_at(const Vector2 &point) const;

protected:
    void _draw() override;
    void _gui_input(const InputEvent &event) override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"TabContainer", "TabBar"}; }
    void _notification(int what) override;
    void _text_changed() override;

private:
    struct Tab {
        std::string title;
        bool disabled = false, hidden = false;
        TextLine line;
    };
    Vector2 _tab_size(int index) const;
    void _select(int index, bool by_user);
    int _step(int from, int direction) const;
    mutable std::vector<Tab> _tabs;
    int _current = -1;
    int _hovered = -1;
};

}  // namespace engine
