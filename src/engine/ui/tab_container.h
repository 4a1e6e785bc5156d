// Pages with a tab bar above them: each child control is a page titled by its name (or
// `set_tab_title`); only the current page shows. The bar takes the focus and moves between tabs.
#pragma once

#include "engine/ui/container.h"
#include "engine/ui/tab_bar.h"

namespace engine {

class TabContainer : public Container {
public:
    Signal<int> tab_changed;
    Signal<int> tab_selected;

    TabContainer();
    const char *class_name() const override { return "TabContainer"; }

    int tab_count() const { return int(_pages().size()); }
    void set_current_tab(int index);
    int current_tab() const { return _bar->current_tab(); }
    Control *current_tab_control() const;
    Control *tab_control(int index) const;
    void set_tab_title(int index, const std::string &title);
    std::string tab_title(int index) const;
    void set_tab_disabled(int index, bool disabled);
    void set_tab_hidden(int index, bool hidden);
    TabBar *tab_bar() const { return _bar; }
    void set_tabs_visible(bool visible);

protected:
    void _sort_children() override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"TabContainer"}; }
    void _draw() override;

private:
    std::vector<Control *> _pages() const;
    void _sync_tabs();
    void _show_current();
    TabBar *_bar = nullptr;
    bool _syncing = false;
    std::vector<std::string> _titles;  // explicit titles by page index
};

}  // namespace engine
