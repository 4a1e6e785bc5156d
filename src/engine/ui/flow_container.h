// Places its children one after another at their minimum sizes and starts a new line when the
// next child would pass the edge (rows for a horizontal flow, columns for a vertical one).
// Children that expand share what is left on their line.
#pragma once

#include "engine/ui/container.h"

namespace engine {

class FlowContainer : public Container {
public:
    explicit FlowContainer(bool vertical = false) : _vertical(vertical) {}
    const char *class_name() const override { return "FlowContainer"; }
    bool is_vertical() const { return _vertical; }
    // How many lines the last sort made.
    int line_count() const { return _lines; }

protected:
    void _sort_children() override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override {
        return {_vertical ? "VFlowContainer" : "HFlowContainer", "FlowContainer"};
    }

private:
    bool _vertical;
    int _lines = 0;
    size_t _last_lines = 0;
    float _last_across = -1;
};

class HFlowContainer final : public FlowContainer {
public:
    HFlowContainer() : FlowContainer(false) {}
    const char *class_name() const override { return "HFlowContainer"; }
};

class VFlowContainer final : public FlowContainer {
public:
    VFlowContainer() : FlowContainer(true) {}
    const char *class_name() const override { return "VFlowContainer"; }
};

}  // namespace engine
