/*
 * Works out the picker's measures from the window size and the view alone. `compute` sizes and
 * centres the panel first, because the column count and the footer's stacking depend on the final
 * panel width, not on the window's.
 */
#include "game/frontend/language_picker/language_picker_layout.h"

#include <algorithm>

namespace velmora {

int LanguagePickerLayout::columns_for(float panel_width) {
    if (panel_width >= 860) return 4;
    if (panel_width >= 640) return 3;
    if (panel_width >= 480) return 2;
    return 1;
}

LanguagePickerLayout LanguagePickerLayout::compute(engine::Vector2 size, bool expanded) {
    LanguagePickerLayout l;
    const float w = size.x, h = size.y;
    l.compact = h < 640 || w < 1000;
    l.outer_margin = l.compact ? 12 : 28;
    // The lower bounds of 240 and 260 win over the margins in a tiny window. An expanded 1280 by
    // 720 window is not compact and gives a panel of 1180 by 664 at (50, 28).
    float width = std::min(MAX_PANEL_WIDTH, std::max(240.0f, w - 2 * l.outer_margin));
    float height = std::min(MAX_PANEL_HEIGHT, std::max(260.0f, h - 2 * l.outer_margin));
    if (!expanded) {
        width = std::min(width, COLLAPSED_MAX_WIDTH);
        height = std::min(height, COLLAPSED_MAX_HEIGHT);
    }
    l.panel = engine::Rect2(engine::Vector2((w - width) * 0.5f, (h - height) * 0.5f),
                            engine::Vector2(width, height));
    l.inner_margin = l.compact ? 16 : 26;
    l.row_gap = l.compact ? 8 : 14;
    l.title_font = l.compact ? 24 : 32;
    l.subtitle_font = l.compact ? 15 : 17;
    l.language_button_height = l.compact ? 64 : 76;
    l.selected_font = expanded ? 18 : 26;
    l.selected_min_height = expanded ? 0 : 52;
    l.columns = columns_for(width);
    l.footer_stacked = width < 600;
    return l;
}

}  // namespace velmora
