/*
 * Walks a node tree depth first, recording each node's input state before switching it off, and
 * later replays the records. Restore before suspending the same tree again: a second pass would
 * record the switched-off state, and since records replay in order, that state would win.
 */
#include "game/setup/scene_suspension.h"

#include <vector>

#include "engine/core/node.h"
#include "engine/resource/class_db.h"

namespace velmora {

void SceneSuspension::suspend(engine::Node *root) {
    if (root) _suspend_node(root);
}

void SceneSuspension::_suspend_node(engine::Node *node) {
    Snapshot snapshot;
    snapshot.node = node;
    // The order matters, as `restore` reads these four by index.
    snapshot.switches = {node->is_processing_input(), node->is_processing_unhandled_input(),
                         node->is_processing_unhandled_key_input(),
                         node->is_processing_shortcut_input()};
    if (auto *control = dynamic_cast<engine::Control *>(node)) {
        snapshot.is_control = true;
        snapshot.focus_mode = control->focus_mode();
        control->set_focus_mode(engine::Control::FocusMode::None);
    }
    _snapshots.push_back(snapshot);
    node->set_process_input(false);
    node->set_process_unhandled_input(false);
    node->set_process_unhandled_key_input(false);
    node->set_process_shortcut_input(false);
    // Fingers held on the on-screen controls must not keep steering once the sheet is gone.
    engine::ClassDB &classes = engine::ClassDB::instance();
    // Looked up by method name, so this code needs no knowledge of the node types that offer it.
    if (classes.has_method(*node, "release_all")) classes.call(*node, "release_all");
    if (classes.has_method(*node, "_reset_edit_input")) classes.call(*node, "_reset_edit_input");
    // Weak: releasing held input may make a node drop a child of its own.
    std::vector<engine::WeakRef<engine::Node>> children;
    for (engine::Node *child : node->children(true)) children.emplace_back(child);
    for (const auto &child : children) {
        if (child) _suspend_node(child.get());
    }
}

void SceneSuspension::restore() {
    for (const Snapshot &snapshot : _snapshots) {
        engine::Node *node = snapshot.node.get();
        // Nodes freed since the suspension are skipped; nodes added since then have no record and
        // stay as they are.
        if (!node || node->is_queued_for_deletion()) continue;
        node->set_process_input(snapshot.switches[0]);
        node->set_process_unhandled_input(snapshot.switches[1]);
        node->set_process_unhandled_key_input(snapshot.switches[2]);
        node->set_process_shortcut_input(snapshot.switches[3]);
        // The static cast is valid because `is_control` was set by a successful dynamic cast of
        // this same node.
        if (snapshot.is_control)
            static_cast<engine::Control *>(node)->set_focus_mode(snapshot.focus_mode);
    }
    _snapshots.clear();
}

}  // namespace velmora
