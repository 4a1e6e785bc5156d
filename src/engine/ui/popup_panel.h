// A popup with a panel behind its children, which fill it inside the panel's margins.
#pragma once

#include "engine/ui/popup.h"

namespace engine {

class PopupPanel : public Popup {
public:
    const char *class_name() const override { return "PopupPanel"; }

protected:
    void _draw() override;
    Vector2 _minimum_size() const override;
    void _size_changed() override;
    void _child_minimum_size_changed(Control *) override {
        update_minimum_size();
        _size_changed();
    }
    std::vector<std::string> _theme_types() const override { return {"PopupPanel"}; }
};

}  // namespace engine
