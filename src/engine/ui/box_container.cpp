/*
 * Measures and places children along one axis. The minimum size adds up the children's minimums
 * along that axis and takes the largest across it. Sorting starts from the real length, takes off
 * the separations and the children that don't expand, shares the rest among those that do, and
 * then turns the running offsets into whole-pixel rectangles.
 */
#include "engine/ui/box_container.h"

#include <algorithm>
#include <cmath>

namespace engine {

void BoxContainer::set_vertical(bool vertical) {
    if (_vertical == vertical) return;
    _vertical = vertical;
    update_minimum_size();
    queue_sort();
}

void BoxContainer::set_alignment(Alignment alignment) {
    _alignment = alignment;
    queue_sort();
}

Vector2 BoxContainer::_minimum_size() const {
    const int separation = get_theme_constant("separation");
    Vector2 min;
    bool first = true;
    for (Node *child : children()) {
        auto *c = dynamic_cast<Control *>(child);
        if (!c || !c->is_visible()) continue;
        Vector2 m = c->combined_minimum_size();
        if (_vertical) {
            // The separation comes before each visible child but the first: minimums of 30, 50 and
            // 20 with a separation of 4 give 108.
            min.y += m.y + (first ? 0 : float(separation));
            min.x = std::max(min.x, m.x);
        } else {
            min.x += m.x + (first ? 0 : float(separation));
            min.y = std::max(min.y, m.y);
        }
        first = false;
    }
    return min;
}

void BoxContainer::_sort_children() {
    auto kids = _sortable_children();
    // Besides saving work, this keeps the unsigned `kids.size() - 1` below from wrapping around.
    if (kids.empty()) return;
    const int axis = _vertical ? 1 : 0;
    const float separation = float(get_theme_constant("separation"));
    const float length = size()[axis];
    struct Slot {
        float min, size;
        bool stretch;
    };
    std::vector<Slot> slots;
    float fixed = 0, ratio_total = 0;
    int expanding = 0;
    for (Control *c : kids) {
        float min = c->combined_minimum_size()[axis];
        bool stretch = ((_vertical ? c->v_size_flags() : c->h_size_flags()) & SIZE_EXPAND) != 0;
        // The size starts at the minimum, which stays in force for an expanding child when the
        // ratios add up to 0.
        slots.push_back({min, min, stretch});
        if (stretch) {
            ratio_total += c->stretch_ratio();
            ++expanding;
        } else {
            fixed += min;
        }
    }
    // This goes negative when the box is too short. Shares then fall below the minimums, so the
    // expanding children keep those and the row runs past the end.
    float available = length - separation * float(kids.size() - 1) - fixed;
    // Share the space by ratio; a child whose share is below its minimum keeps the minimum and
    // leaves the pool, and the rest is shared again.
    std::vector<bool> settled(kids.size(), false);
    // Each pass settles at most one child and then starts over, because the shares of the others
    // have shrunk and one that fitted may no longer do so. With 300 to share at equal ratios and
    // minimums of 200, 50 and 50, the first share of 100 is too small for 200; that child settles,
    // and the other two get 50 each.
    for (bool refit = true; refit && expanding > 0;) {
        refit = false;
        for (size_t i = 0; i < kids.size(); ++i) {
            if (!slots[i].stretch || settled[i]) continue;
            float share = ratio_total > 0 ? available * kids[i]->stretch_ratio() / ratio_total : 0;
            if (share < slots[i].min) {
                settled[i] = true;
                ratio_total -= kids[i]->stretch_ratio();
                available -= slots[i].min;
                slots[i].size = slots[i].min;
                refit = true;
                break;
            }
        }
    }
    float used = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        if (slots[i].stretch && !settled[i] && ratio_total > 0)
            slots[i].size = available * kids[i]->stretch_ratio() / ratio_total;
        used += slots[i].size;
    }
    used += separation * float(kids.size() - 1);
    float offset = 0;
    // Alignment matters only when no child expands. With a length of 200 and 150 used, Center
    // starts at 25 and End at 50.
    if (expanding == 0) {
        if (_alignment == Alignment::Center)
            offset = std::floor((length - used) * 0.5f);
        else if (_alignment == Alignment::End)
            offset = length - used;
    }
    const bool mirrored = !_vertical && is_layout_rtl();
    for (size_t i = 0; i < kids.size(); ++i) {
        // Whole pixels: each edge is the running offset cut to an integer, so sizes add up.
        float from = std::floor(offset);
        // The offset keeps its fraction and only the edges are cut: two children of 10.5 without
        // separation cover 0 to 10 and 10 to 21, so no gap or overlap appears.
        offset += slots[i].size;
        float to = std::floor(offset);
        offset += separation;
        Rect2 r;
        if (_vertical) {
            r = Rect2(0, from, size().x, to - from);
        } else {
            r = Rect2(from, 0, to - from, size().y);
            // Offsets are worked out from the left and flipped only here: in a box 200 wide, a
            // child spanning 0 to 50 lands at x = 150.
            if (mirrored) r.position.x = size().x - to;
        }
        fit_child_in_rect(kids[i], r);
    }
}

}  // namespace engine
