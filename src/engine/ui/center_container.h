// Centres each child at its minimum size (or puts its centre on the top-left corner).
#pragma once

#include "engine/ui/container.h"

namespace engine {

class CenterContainer final : public Container {
public:
    const char *class_name() const override { return "CenterContainer"; }
    void set_use_top_left(bool enabled);

protected:
    void _sort_children() override;
    Vector2 _minimum_size() const override;

private:
    bool _use_top_left = false;
};

}  // namespace engine
