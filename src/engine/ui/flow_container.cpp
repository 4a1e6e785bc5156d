/*
 * Places visible child controls one after another along an axis and starts a new line when the
 * next child would pass the container's own length. Measuring repeats the wrapping that sorting
 * does, at the current size, so the minimum across the lines depends on the length last given. A
 * sort that changes the lines therefore asks for a new measurement.
 */
#include "engine/ui/flow_container.h"

#include <algorithm>

namespace engine {

Vector2 FlowContainer::_minimum_size() const {
    // Along the flow the widest child is enough (one per line); across, the sorted lines.
    const int axis = _vertical ? 1 : 0;
    float along = 0;
    for (Node *child : children()) {
        auto *c = dynamic_cast<Control *>(child);
        if (!c || !c->is_visible()) continue;
        along = std::max(along, c->combined_minimum_size()[axis]);
    }
    Vector2 min;
    min[axis] = along;
    // Across: the extent the current lines need.
    float across = 0;
    const float line_sep = float(get_theme_constant(_vertical ? "h_separation" : "v_separation"));
    const float item_sep = float(get_theme_constant(_vertical ? "v_separation" : "h_separation"));
    float pos = 0, line = 0;
    const float limit = size()[axis];
    bool any = false;
    for (Node *child : children()) {
        auto *c = dynamic_cast<Control *>(child);
        if (!c || !c->is_visible()) continue;
        Vector2 m = c->combined_minimum_size();
        // The first child never wraps, even when it is longer than the limit, so no empty line is
        // counted.
        if (any && pos + m[axis] > limit) {
            across += line + line_sep;
            pos = 0;
            line = 0;
        }
        // The position already includes the gap before the next child: with limit 100, gap 10 and
        // children of 40, the second ends at 90 and the third wraps.
        pos += m[axis] + item_sep;
        line = std::max(line, m[1 - axis]);
        any = true;
    }
    across += line;
    min[1 - axis] = across;
    return min;
}

void FlowContainer::_sort_children() {
    auto kids = _sortable_children();
    const int axis = _vertical ? 1 : 0;
    const float limit = size()[axis];
    const float line_sep = float(get_theme_constant(_vertical ? "h_separation" : "v_separation"));
    const float item_sep = float(get_theme_constant(_vertical ? "v_separation" : "h_separation"));
    struct Line {
        size_t first, count;
        float used, thickness;
        int expanding;
    };
    std::vector<Line> lines;
    float pos = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        Vector2 m = kids[i]->combined_minimum_size();
        if (lines.empty() || (lines.back().count > 0 && pos + m[axis] > limit)) {
            lines.push_back({i, 0, 0, 0, 0});
            pos = 0;
        }
        Line &line = lines.back();
        line.count++;
        // Leaves out the trailing gap, so limit minus used is the real free space: 100 - 90 gives
        // two expanding children 5 each.
        line.used = pos + m[axis];
        pos += m[axis] + item_sep;
        line.thickness = std::max(line.thickness, m[1 - axis]);
        if (((_vertical ? kids[i]->v_size_flags() : kids[i]->h_size_flags()) & SIZE_EXPAND) != 0)
            line.expanding++;
    }
    _lines = int(lines.size());
    const bool rtl = !_vertical && is_layout_rtl();
    float across = 0;
    for (const Line &line : lines) {
        float extra = line.expanding > 0 ? (limit - line.used) / float(line.expanding) : 0;
        // A lone child longer than the limit makes this negative; without the clamp an expanding
        // one would shrink below its minimum.
        if (extra < 0) extra = 0;
        float at = 0;
        for (size_t k = 0; k < line.count; ++k) {
            Control *c = kids[line.first + k];
            Vector2 m = c->combined_minimum_size();
            float len = m[axis];
            if (((_vertical ? c->v_size_flags() : c->h_size_flags()) & SIZE_EXPAND) != 0)
                len += extra;
            Rect2 r;
            if (_vertical) {
                r = Rect2(across, at, line.thickness, len);
            } else {
                r = Rect2(at, across, len, line.thickness);
                // Mirrors the slot: at width 100, a 40 long child at 0 goes to x = 60.
                if (rtl) r.position.x = size().x - at - len;
            }
            fit_child_in_rect(c, r);
            at += len + item_sep;
        }
        across += line.thickness + line_sep;
    }
    // The lines decide the height a parent must give: tell it when that changed.
    if (lines.size() != _last_lines || across != _last_across) {
        // Stored before the call, so a sort triggered from within it compares against the new
        // values and does not announce the same change again.
        _last_lines = lines.size();
        _last_across = across;
        update_minimum_size();
    }
}

}  // namespace engine
