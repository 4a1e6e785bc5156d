// Shows the pictures of the SubViewports among its children in its rectangle. With `stretch`
// the viewports take the container's size (divided by `stretch_shrink`); otherwise the container
// is at least as large as they are. Pointer events over it go on, in the viewport's pixels, to
// an interface viewport inside each SubViewport; keys too while the container has the focus.
#pragma once

#include "engine/render/sub_viewport.h"
#include "engine/ui/container.h"

namespace engine {

class SubViewportContainer : public Container {
public:
    SubViewportContainer();
    const char *class_name() const override { return "SubViewportContainer"; }

    void set_stretch(bool stretch);
    bool is_stretch_enabled() const { return _stretch; }
    void set_stretch_shrink(int shrink);
    std::vector<SubViewport *> sub_viewports() const;

protected:
    void _sort_children() override;
    Vector2 _minimum_size() const override;
    void _draw() override;
    void _gui_input(const InputEvent &event) override;
    void _notification(int what) override;
    void _process(double) override { queue_redraw(); }

private:
    bool _stretch = false;
    int _shrink = 1;
};

}  // namespace engine
