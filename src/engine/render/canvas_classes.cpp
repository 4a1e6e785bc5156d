// The 2D canvas nodes in the class registry: the drawing order of pages and overlays.
#include "engine/render/canvas_item.h"
#include "engine/render/canvas_layer.h"
#include "engine/resource/class_db.h"
#include "engine/resource/engine_classes.h"

namespace engine {

// Binds names to getters, setters and signals, so these nodes can be handled by name. Both classes
// are registered directly on Node, so CanvasLayer gets none of the CanvasItem properties such as
// modulate or z_index. A name here must stay paired with the accessors of the same value.
void register_canvas_classes(ClassDB &db) {
    db.register_class<CanvasItem, Node>("CanvasItem")
        .property("visible", &CanvasItem::is_visible, &CanvasItem::set_visible, true)
        .property("modulate", &CanvasItem::modulate, &CanvasItem::set_modulate, Color(1, 1, 1, 1))
        .property("self_modulate", &CanvasItem::self_modulate, &CanvasItem::set_self_modulate,
                  Color(1, 1, 1, 1))
        .property("z_index", &CanvasItem::z_index, &CanvasItem::set_z_index, 0)
        .property("z_as_relative", &CanvasItem::is_z_relative, &CanvasItem::set_z_as_relative, true)
        .property("top_level", &CanvasItem::is_set_as_top_level, &CanvasItem::set_as_top_level,
                  false)
        .signal("visibility_changed", &CanvasItem::visibility_changed)
        .signal("hidden", &CanvasItem::hidden);
    // Layer 1 lies above the items outside any CanvasLayer, which CanvasFrame::collect puts on
    // layer 0.
    db.register_class<CanvasLayer, Node>("CanvasLayer")
        .property("layer", &CanvasLayer::layer, &CanvasLayer::set_layer, 1)
        .property("visible", &CanvasLayer::is_visible, &CanvasLayer::set_visible, true)
        .signal("visibility_changed", &CanvasLayer::visibility_changed);
}

}  // namespace engine
