// Shows a Range as a filled bar: "background" then "fill" style boxes, filling from the start
// (mirrored right to left), the end, the top or the bottom, optionally with the percentage.
#pragma once

#include "engine/text/text_line.h"
#include "engine/ui/range.h"

namespace engine {

class ProgressBar final : public Range {
public:
    enum class FillMode { BeginToEnd, EndToBegin, TopToBottom, BottomToTop };

    ProgressBar() { set_mouse_filter(MouseFilter::Ignore); }
    const char *class_name() const override { return "ProgressBar"; }

    void set_fill_mode(FillMode mode);
    FillMode fill_mode() const { return _fill_mode; }
    void set_show_percentage(bool show);
    bool is_percentage_shown() const { return _show_percentage; }
    // The filled part in local pixels.
    Rect2 fill_rect() const;

protected:
    void _draw() override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"ProgressBar"}; }

private:
    FillMode _fill_mode = FillMode::BeginToEnd;
    bool _show_percentage = true;
    mutable TextLine _line;
};

}  // namespace engine
