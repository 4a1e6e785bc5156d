// The measures of the language picker for a window size and view: compact or not, the centred
// panel, its margins and fonts, the grid's columns and whether the footer's buttons stack.
// Pure, so the picker's look at every window size is tested without drawing it.
#pragma once

#include "engine/math/rect2.h"
#include "engine/math/vector2.h"

namespace velmora {

struct LanguagePickerLayout {
    bool compact = false;
    float outer_margin = 28;
    engine::Rect2 panel;
    float inner_margin = 26;
    float row_gap = 14;
    int title_font = 32;
    int subtitle_font = 17;
    float language_button_height = 76;
    int selected_font = 18;
    float selected_min_height = 0;
    int columns = 4;
    bool footer_stacked = false;

    static constexpr float MAX_PANEL_WIDTH = 1180;
    static constexpr float MAX_PANEL_HEIGHT = 850;
    static constexpr float COLLAPSED_MAX_WIDTH = 620;
    static constexpr float COLLAPSED_MAX_HEIGHT = 370;

    static LanguagePickerLayout compute(engine::Vector2 size, bool expanded);
    // 4 from 860, 3 from 640, 2 from 480, else 1.
    static int columns_for(float panel_width);
};

}  // namespace velmora
