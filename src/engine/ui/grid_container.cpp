/*
 * Lays children out in a grid, filling cells row by row. _minimum_size adds up the largest minimum
 * of each column and row plus the gaps. _sort_children measures again, lets share widen the
 * expanding tracks to fill the container, turns the track sizes into offsets and fits each child
 * into its cell. Both passes number the cells the same way, by dividing a running index by
 * _columns.
 */
#include "engine/ui/grid_container.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace engine {

namespace {

// Sizes of the expanding tracks: equal shares of what is left, a track whose minimum is larger
// than its share keeps the minimum and the rest is shared again.
void share(std::vector<float> &sizes, const std::set<int> &expanding, float total) {
    // Tracks outside the pool keep their minimums, so what they take comes off the total before
    // anything is split.
    float fixed = 0;
    std::set<int> pool = expanding;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (!pool.count(int(i))) fixed += sizes[i];
    float available = total - fixed;
    for (bool refit = true; refit && !pool.empty();) {
        refit = false;
        float each = available / float(pool.size());
        for (int i : pool) {
            // With 300 to split over minimums 150, 20 and 20, the first share is 100. The 150
            // track leaves the pool, and the other two get (300 - 150) / 2 = 75.
            if (sizes[size_t(i)] > each) {
                available -= sizes[size_t(i)];
                pool.erase(i);
                refit = true;
                // Erasing ends the walk over the pool, and the share has to be worked out again
                // for the smaller pool anyway.
                break;
            }
        }
    }
    if (pool.empty()) return;
    float each = available / float(pool.size());
    for (int i : pool) sizes[size_t(i)] = std::max(sizes[size_t(i)], each);
}

}  // namespace

void GridContainer::set_columns(int columns) {
    // _columns is a divisor in both passes below, so it must stay at least 1.
    _columns = std::max(1, columns);
    update_minimum_size();
    queue_sort();
}

Vector2 GridContainer::_minimum_size() const {
    std::map<int, float> col_w, row_h;
    int i = 0;
    for (Node *child : children()) {
        auto *c = dynamic_cast<Control *>(child);
        if (!c || !c->is_visible()) continue;
        Vector2 m = c->combined_minimum_size();
        int col = i % _columns, row = i / _columns;
        col_w[col] = std::max(col_w[col], m.x);
        row_h[row] = std::max(row_h[row], m.y);
        // Counts visible controls only, so a hidden child leaves no empty cell.
        ++i;
    }
    const float hsep = float(get_theme_constant("h_separation"));
    const float vsep = float(get_theme_constant("v_separation"));
    Vector2 min;
    for (auto &[k, w] : col_w) min.x += w;
    for (auto &[k, h] : row_h) min.y += h;
    if (!col_w.empty()) min.x += hsep * float(col_w.size() - 1);
    if (!row_h.empty()) min.y += vsep * float(row_h.size() - 1);
    return min;
}

void GridContainer::_sort_children() {
    auto kids = _sortable_children();
    if (kids.empty()) return;
    // Two children in a four-column grid make two columns, so unused columns add no gaps.
    const int cols = std::min<int>(_columns, int(kids.size()));
    // Rounds up: 5 children in 3 columns give (5 + 3 - 1) / 3 = 2 rows.
    const int rows = int((kids.size() + size_t(_columns) - 1) / size_t(_columns));
    std::vector<float> col_w(size_t(cols), 0), row_h(size_t(rows), 0);
    std::set<int> col_expand, row_expand;
    for (size_t i = 0; i < kids.size(); ++i) {
        int col = int(i) % _columns, row = int(i) / _columns;
        Vector2 m = kids[i]->combined_minimum_size();
        col_w[size_t(col)] = std::max(col_w[size_t(col)], m.x);
        row_h[size_t(row)] = std::max(row_h[size_t(row)], m.y);
        if (kids[i]->h_size_flags() & SIZE_EXPAND) col_expand.insert(col);
        if (kids[i]->v_size_flags() & SIZE_EXPAND) row_expand.insert(row);
    }
    const float hsep = float(get_theme_constant("h_separation"));
    const float vsep = float(get_theme_constant("v_separation"));
    share(col_w, col_expand, size().x - hsep * float(cols - 1));
    share(row_h, row_expand, size().y - vsep * float(rows - 1));
    const bool rtl = is_layout_rtl();
    std::vector<float> col_x(static_cast<size_t>(cols)), row_y(static_cast<size_t>(rows));
    float x = 0, y = 0;
    for (int c = 0; c < cols; ++c) {
        col_x[size_t(c)] = x;
        x += col_w[size_t(c)] + hsep;
    }
    for (int r = 0; r < rows; ++r) {
        row_y[size_t(r)] = y;
        y += row_h[size_t(r)] + vsep;
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        int col = int(i) % _columns, row = int(i) / _columns;
        Rect2 cell(col_x[size_t(col)], row_y[size_t(row)], col_w[size_t(col)], row_h[size_t(row)]);
        // Mirrors the cell: in a width of 300, a cell at 0 that is 100 wide moves to 200.
        if (rtl) cell.position.x = size().x - cell.position.x - cell.size.x;
        fit_child_in_rect(kids[i], cell);
    }
}

}  // namespace engine
