// Takes the input of a whole scene away while a modal sheet is shown over it, and gives back what
// every node had. Used by the keyboard and controller setup host and by the controller text
// entry alike, so that both switch off the same four input stages: a paused node that listens for
// shortcuts or unhandled keys would otherwise still react to keys the sheet leaves alone.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/control.h"

namespace engine {
class Node;
}

namespace velmora {

class SceneSuspension {
public:
    // Snapshots `root` and every node below it (parents first), switches off their input,
    // unhandled input, unhandled key input and shortcut input, makes controls unable to take
    // focus, and lets go of held touches: `release_all` and `_reset_edit_input` are called on
    // every node whose class offers them. A null root suspends nothing.
    void suspend(engine::Node *root);
    // Gives every node that still exists and is not about to be freed its switches (and a
    // control its focus mode) back. The snapshots are dropped.
    void restore();

    bool empty() const { return _snapshots.empty(); }
    std::size_t size() const { return _snapshots.size(); }

private:
    struct Snapshot {
        engine::WeakRef<engine::Node> node;
        std::array<bool, 4> switches{};
        bool is_control = false;
        engine::Control::FocusMode focus_mode = engine::Control::FocusMode::None;
    };
    void _suspend_node(engine::Node *node);

    std::vector<Snapshot> _snapshots;
};

}  // namespace velmora
