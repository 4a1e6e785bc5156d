// Places its children in a row (or, vertical, a column) with a separation: each gets its
// minimum size along the axis, and children that expand share what is left by stretch ratio.
// A horizontal box in a right-to-left layout runs from the right.
#pragma once

#include "engine/ui/container.h"

namespace engine {

class BoxContainer : public Container {
public:
    enum class Alignment { Begin, Center, End };

    explicit BoxContainer(bool vertical = false) : _vertical(vertical) {}
    const char *class_name() const override { return "BoxContainer"; }

    void set_vertical(bool vertical);
    bool is_vertical() const { return _vertical; }
    void set_alignment(Alignment alignment);
    Alignment alignment() const { return _alignment; }
    // Convenience for the "separation" theme constant.
    void set_separation(int separation) { add_theme_constant_override("separation", separation); }

protected:
    void _sort_children() override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override {
        return {_vertical ? "VBoxContainer" : "HBoxContainer", "BoxContainer"};
    }

private:
    bool _vertical;
    Alignment _alignment = Alignment::Begin;
};

class HBoxContainer final : public BoxContainer {
public:
    HBoxContainer() : BoxContainer(false) {}
    const char *class_name() const override { return "HBoxContainer"; }
};

class VBoxContainer final : public BoxContainer {
public:
    VBoxContainer() : BoxContainer(true) {}
    const char *class_name() const override { return "VBoxContainer"; }
};

}  // namespace engine
