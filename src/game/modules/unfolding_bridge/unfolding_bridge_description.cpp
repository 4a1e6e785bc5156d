// The unfolding bridge as the catalog, the settings table and the class registry know it. Its
// scene is the root alone; the bridge builds its landings and panels in code.
#include <utility>
#include <vector>

#include "engine/physics/animatable_body_3d.h"
#include "game/modules/module_description.h"
#include "game/modules/special_module.h"
#include "game/modules/unfolding_bridge/unfolding_bridge.h"

namespace velmora {

namespace {

// Makes a new root on each call and keeps no pointer to it. The landings and panels appear when
// the bridge's `_ready` runs, so the returned node has no children yet.
engine::Node *build_unfolding_bridge_scene() {
    auto *root = new UnfoldingBridge();
    root->set_name("UnfoldingBridge");
    return root;
}

}  // namespace

std::vector<ModuleDescription> unfolding_bridge_modules() {
    ModuleDescription module;
    module.id = "module:special_unfolding_bridge";
    module.title = "Unfolding Bridge";
    module.scene = "unfolding_bridge";
    module.description =
        "Wooden panels open ahead of the ball and fold behind it. Shown fully open while "
        "building so you can place its landings.";
    // The limits and defaults repeat those in the setters and the `DEFAULT_` constants of
    // `UnfoldingBridge`, and the keys must match `set_setting` exactly, because an unknown key is
    // refused there. Change both sides together.
    module.settings = {
        settings::whole("panel_count", "NUMBER OF PANELS", 4.0, 32.0, 10.0, 1.0, "",
                        "More panels make a longer bridge. The end landing moves with them."),
        settings::number("panel_length", "PANEL LENGTH", 0.8, 2.5, 1.4, 0.1, "m",
                         "Length of each hinged wooden panel."),
        settings::number("width", "BRIDGE WIDTH", 2.0, 6.0, 3.4, 0.1, "m",
                         "Width of the bridge and its two fixed landings."),
        settings::number("unfold_speed", "UNFOLD SPEED", 0.5, 5.0, 2.6, 0.1, "",
                         "How quickly each panel opens. Use Test Level to check your crossing "
                         "speed."),
        settings::number("fold_delay", "FOLD DELAY", 0.25, 8.0, 1.2, 0.25, "s",
                         "Time before a panel folds after the ball passes. A panel waits while "
                         "a body blocks it."),
        settings::number("ahead_distance", "OPEN AHEAD", 3.0, 15.0, 7.0, 0.5, "m",
                         "How far ahead of the ball the bridge prepares its panels."),
    };
    // Holds its own copy of the settings, taken at this point, so the list must be complete before
    // this line and stays usable after `module` is moved away.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        // `enabled` is registered as a property of its own because `set_setting` has no key for
        // it. The methods below adapt the argument array to the typed calls.
        register_module_class<UnfoldingBridge>(db, UnfoldingBridge::CLASS_NAME, settings)
            .property("enabled", &UnfoldingBridge::enabled, &UnfoldingBridge::set_enabled, true)
            .method("reset_state", [](UnfoldingBridge &bridge,
                                      const engine::VariantArray &) { bridge.reset_state(); })
            .method("bridge_length",
                    [](UnfoldingBridge &bridge, const engine::VariantArray &) {
                        return bridge.bridge_length();
                    })
            .method("open_amount",
                    [](UnfoldingBridge &bridge, const engine::VariantArray &args) {
                        // A missing argument becomes -1, which lies outside the span and so gives
                        // 0. A fractional index is cut toward zero: 2.9 reads panel 2.
                        return bridge.open_amount(
                            args.empty() ? -1 : static_cast<int>(args[0].as_real()));
                    })
            .method("panel_body",
                    [](UnfoldingBridge &bridge, const engine::VariantArray &args) {
                        // The same -1 gives a null body here. A body that is found belongs to the
                        // current assembly and is freed by the next rebuild, so callers should ask
                        // again after changing the shape.
                        return engine::Variant(bridge.panel_body(
                            args.empty() ? -1 : static_cast<int>(args[0].as_real())));
                    })
            .signal("panel_opened")
            .signal("panel_folded")
            .signal("crossing_completed");
    };
    module.build_scene = &build_unfolding_bridge_scene;
    std::vector<ModuleDescription> modules;
    // `module` is empty of useful content after the move, so every field has to be set before this
    // line.
    modules.push_back(std::move(module));
    return modules;
}

}  // namespace velmora
