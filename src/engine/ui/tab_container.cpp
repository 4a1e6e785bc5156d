/*
 * Keeps a TabBar in step with the container's child controls and shows one page at a time. Page i
 * and tab i share one index, taken from child order. Adding, removing or reordering children leads
 * to _sync_tabs(), which rebuilds the bar; a tab change in the bar leads to _show_current(), then
 * to the container's own signal. The bar holds the current index, so the container stores no copy
 * of it.
 */
#include "engine/ui/tab_container.h"

#include <algorithm>

namespace engine {

TabContainer::TabContainer() {
    _bar = new TabBar();
    _bar->set_name("_tab_bar");
    add_child(_bar, InternalMode::FRONT);
    _bar->tab_changed.connect(this, [this](int index) {
        if (_syncing) return;
        _show_current();
        tab_changed.emit(index);
    });
    _bar->tab_selected.connect(this, [this](int index) { tab_selected.emit(index); });
    child_entered_tree.connect(this, [this](Node *n) {
        if (n == _bar) return;
        _sync_tabs();
    });
    child_exiting_tree.connect(this, [this](Node *n) {
        if (n == _bar) return;
        // Leaving pages still count among the children now; sync after they have gone.
        WeakRef<TabContainer> self(this);
        // The call runs later, when the container itself may be gone, so it holds a weak reference
        // and does nothing if that is empty.
        call_deferred([self]() {
            if (TabContainer *t = self.get()) t->_sync_tabs();
        });
    });
    child_order_changed.connect(this, [this]() { _sync_tabs(); });
}

// Children that are not controls are skipped, so a page's index can be lower than its index among
// the children.
std::vector<Control *> TabContainer::_pages() const {
    std::vector<Control *> out;
    for (Node *child : children())
        if (auto *c = dynamic_cast<Control *>(child)) out.push_back(c);
    return out;
}

void TabContainer::_sync_tabs() {
    auto pages = _pages();
    // While this is set, the tab_changed handler returns early, so a rebuild neither shows
    // half-built pages nor tells listeners of a change. Pages are shown once, after it is cleared.
    _syncing = true;
    // Read before clear_tabs(), as the rebuild starts from an empty bar. A bar without a selection
    // gives -1, which becomes 0, so the first page to arrive is selected.
    const int current = std::max(_bar->current_tab(), 0);
    _bar->clear_tabs();
    _titles.resize(pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        _bar->add_tab(_titles[i].empty() ? pages[i]->name() : _titles[i]);
    // With tab 2 of three current and one page gone, min(2, 1) selects tab 1.
    if (!pages.empty()) _bar->set_current_tab(std::min(current, int(pages.size()) - 1));
    _syncing = false;
    _show_current();
    update_minimum_size();
    queue_sort();
}

void TabContainer::_show_current() {
    auto pages = _pages();
    const int current = _bar->current_tab();
    for (size_t i = 0; i < pages.size(); ++i) pages[i]->set_visible(int(i) == current);
    queue_sort();
}

void TabContainer::set_current_tab(int index) {
    if (index < 0 || index >= tab_count()) return;
    _bar->set_current_tab(index);
}

Control *TabContainer::current_tab_control() const {
    return tab_control(current_tab());
}

Control *TabContainer::tab_control(int index) const {
    auto pages = _pages();
    return index >= 0 && index < int(pages.size()) ? pages[size_t(index)] : nullptr;
}

void TabContainer::set_tab_title(int index, const std::string &title) {
    if (index < 0 || index >= tab_count()) return;
    _titles.resize(size_t(tab_count()));
    _titles[size_t(index)] = title;
    // An empty title brings back the page's name, as _sync_tabs() does.
    _bar->set_tab_title(index, title.empty() ? tab_control(index)->name() : title);
}

std::string TabContainer::tab_title(int index) const {
    return _bar->tab_title(index);
}

void TabContainer::set_tab_disabled(int index, bool disabled) {
    _bar->set_tab_disabled(index, disabled);
}

void TabContainer::set_tab_hidden(int index, bool hidden) {
    _bar->set_tab_hidden(index, hidden);
}

void TabContainer::set_tabs_visible(bool visible) {
    _bar->set_visible(visible);
    update_minimum_size();
    queue_sort();
}

Vector2 TabContainer::_minimum_size() const {
    Vector2 page;
    for (Control *c : _pages()) {
        Vector2 m = c->combined_minimum_size();
        // Hidden pages count too, so switching tabs does not resize the container. Pages of 100x40
        // and 60x90 need 100x90.
        page = Vector2(std::max(page.x, m.x), std::max(page.y, m.y));
    }
    page = page + get_theme_stylebox("panel")->minimum_size();
    Vector2 bar = _bar->is_visible() ? _bar->combined_minimum_size() : Vector2();
    return Vector2(std::max(page.x, bar.x), page.y + bar.y);
}

void TabContainer::_sort_children() {
    const float bar_h = _bar->is_visible() ? _bar->combined_minimum_size().y : 0;
    _bar->set_rect(Rect2(0, 0, size().x, bar_h));
    Rect2 page_rect(0, bar_h, size().x, size().y - bar_h);
    Rect2 inner = get_theme_stylebox("panel")->content_rect(page_rect);
    for (Control *c : _pages())
        if (c->is_visible()) fit_child_in_rect(c, inner);
}

void TabContainer::_draw() {
    const float bar_h = _bar->is_visible() ? _bar->size().y : 0;
    draw_style_box(*get_theme_stylebox("panel"), Rect2(0, bar_h, size().x, size().y - bar_h));
}

}  // namespace engine
