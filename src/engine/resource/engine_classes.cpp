// The core classes in the class registry; core itself cannot see the registry.
#include "engine/resource/engine_classes.h"

#include "engine/core/node_3d.h"
#include "engine/core/timer.h"
#include "engine/resource/class_db.h"

namespace engine {

// The names given here are what a saved scene holds: PackedScene writes class, property and signal
// names as text and finds them again by that text. Renaming one means that files saved under the
// old name no longer match it. Node is registered before the two classes that name it as their
// base.
void register_core_classes(ClassDB &db) {
    // The enum default is cast to a 64-bit integer, the same type the scene format uses for its
    // whole numbers.
    db.register_class<Node>("Node")
        .property("process_mode", &Node::process_mode, &Node::set_process_mode,
                  static_cast<std::int64_t>(Node::ProcessMode::INHERIT))
        .property("process_priority", &Node::process_priority, &Node::set_process_priority, 0)
        .property("physics_process_priority", &Node::physics_process_priority,
                  &Node::set_physics_process_priority, 0)
        .signal("ready", &Node::ready)
        .signal("tree_entered", &Node::tree_entered)
        .signal("tree_exiting", &Node::tree_exiting)
        .signal("tree_exited", &Node::tree_exited)
        .signal("renamed", &Node::renamed)
        .signal("child_entered_tree", &Node::child_entered_tree)
        .signal("child_exiting_tree", &Node::child_exiting_tree);
    db.register_class<Node3D, Node>("Node3D")
        .property("transform", &Node3D::transform, &Node3D::set_transform, Transform3D())
        .property("visible", &Node3D::is_visible, &Node3D::set_visible, true)
        .property("top_level", &Node3D::is_set_as_top_level, &Node3D::set_as_top_level, false)
        .signal("visibility_changed", &Node3D::visibility_changed);
    db.register_class<Timer, Node>("Timer")
        .property("wait_time", &Timer::wait_time, &Timer::set_wait_time, 1.0)
        .property("one_shot", &Timer::is_one_shot, &Timer::set_one_shot, false)
        .property("autostart", &Timer::has_autostart, &Timer::set_autostart, false)
        .method("start",
                [](Timer &t, const VariantArray &args) {
                    // Only the first argument is used. With an empty array the timer is started
                    // with -1.0, with [2.5] it is started with 2.5, and -1.0 is also the fallback
                    // handed to as_real.
                    t.start(args.empty() ? -1.0 : args[0].as_real(-1.0));
                })
        .method("stop", [](Timer &t, const VariantArray &) { t.stop(); })
        .signal("timeout", &Timer::timeout);
}

}  // namespace engine
