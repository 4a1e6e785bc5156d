/*
 * Creates the interface layer as an internal child and keeps its size equal to the root's visible
 * size, initially and on every resize.
 */
#include "engine/ui/window_root.h"

#include "engine/ui/gui_viewport.h"

namespace engine {

WindowRoot::WindowRoot() {
    set_name("root");
    _gui = new GuiViewport();
    _gui->set_name("Interface");
    _gui->_serves_parent = true;
    add_child(_gui, InternalMode::FRONT);
    set_size(DEFAULT_WIDTH, DEFAULT_HEIGHT);
    _gui->set_size(get_visible_size());
    size_changed.connect(this, [this] { _gui->set_size(get_visible_size()); });
}

}  // namespace engine
