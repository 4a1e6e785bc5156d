// The catalog description of the size gate module.
#include <utility>
#include <vector>

#include "engine/resource/class_db.h"
#include "game/modules/module_description.h"
#include "game/modules/size_gate/size_gate.h"
#include "game/modules/size_gate/size_gate_scene.h"
#include "game/modules/size_gate/special_player_size.h"
#include "game/modules/special_module.h"

namespace velmora {

namespace {

// The one behaviour of the three gates, with the ball-size controller it adds to the ball. The
// behaviour takes any factor from 0.35 to 2.5; each gate's catalog setting narrows that.
void register_size_classes(engine::ClassDB &db) {
    // The three modules below all name this function as their register_class, so it has to
    // tolerate repeated calls: the first registers both classes and later ones return here.
    if (db.class_exists(SizeGate::CLASS_NAME)) return;
    // The limits are the controller's own constants, the same ones set_target_size and
    // request_size clamp to, so the declared range cannot drift from the enforced one.
    const std::vector<SettingsField> behaviour = {
        settings::number("target_size", "BALL SIZE", SpecialPlayerSize::MIN_SIZE,
                         SpecialPlayerSize::MAX_SIZE, SizeGate::DEFAULT_SIZE, 0.05, "×", ""),
    };
    register_module_class<SizeGate>(db, SizeGate::CLASS_NAME, behaviour)
        .property("enabled", &SizeGate::enabled, &SizeGate::set_enabled, true)
        .signal("size_requested", &SizeGate::size_requested);
    // The controller is registered as a plain node class, with its calls reachable by name. Each
    // lambda unpacks the argument list itself and supplies the defaults that the C++ declarations
    // would give.
    db.register_class<SpecialPlayerSize, engine::Node>(SpecialPlayerSize::CLASS_NAME)
        .method("request_size",
                [](SpecialPlayerSize &size, const engine::VariantArray &args) {
                    // An empty list returns false without reaching the controller. The second
                    // argument is optional: a call with just 2.0 passes a null source, so the size
                    // is not tied to the life of any node.
                    return !args.empty() &&
                           size.request_size(
                               args[0].as_real(),
                               args.size() > 1 ? args[1].as_object<engine::Node>() : nullptr);
                })
        .method("restore_original",
                [](SpecialPlayerSize &size, const engine::VariantArray &args) {
                    // No argument means true, the same default as in C++; only an explicit false
                    // takes the path that skips the room test.
                    size.restore_original(args.empty() || args[0].as_bool());
                })
        .method("acknowledge_transport_position",
                [](SpecialPlayerSize &size, const engine::VariantArray &) {
                    size.acknowledge_transport_position();
                })
        .method("current_size", [](SpecialPlayerSize &size,
                                   const engine::VariantArray &) { return size.current_size(); })
        .method("target_size", [](SpecialPlayerSize &size,
                                  const engine::VariantArray &) { return size.target_size(); })
        .method("is_blocked", [](SpecialPlayerSize &size,
                                 const engine::VariantArray &) { return size.is_blocked(); })
        .signal("size_changed", &SpecialPlayerSize::size_changed)
        .signal("size_blocked", &SpecialPlayerSize::size_blocked);
}

}  // namespace

// Lists the miniature, giant and normal gates in that order. They share one class and the same
// dependencies; what sets them apart is the scene builder, which fixes the starting factor, and
// the range of the setting, if there is one.
std::vector<ModuleDescription> size_gate_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_size_miniature";
        module.title = "Miniature Gate";
        module.scene = "size_gate_miniature";
        module.register_class = &register_size_classes;
        module.build_scene = &build_size_gate_miniature_scene;
        module.description =
            "Makes the ball small enough for narrow passages. Its actual collision size changes "
            "too.";
        // The last name is the same string as SizeGate::FIELD_SHADER, which _build loads at run
        // time, so renaming the shader means changing it here in all three entries too.
        module.extra_dependencies = {"Module/Special/size_gate",
                                     "Module/Special/special_player_size",
                                     "Module/Special/size_gate_surface"};
        // The range starts at SpecialPlayerSize::MIN_SIZE and ends at 0.95, so this gate can't be
        // set to restore or enlarge the ball. The default 0.45 is also the factor
        // build_size_gate_miniature_scene passes.
        module.settings = {
            settings::number("target_size", "BALL SIZE", 0.35, 0.95, 0.45, 0.05, "×",
                             "A value of 0.45 makes the ball 45% of its usual size. Use a Normal "
                             "Size Gate to restore it."),
        };
        modules.push_back(std::move(module));
    }
    {
        ModuleDescription module;
        module.id = "module:special_size_giant";
        module.title = "Giant Gate";
        module.scene = "size_gate_giant";
        module.register_class = &register_size_classes;
        module.build_scene = &build_size_gate_giant_scene;
        module.description =
            "Enlarges the ball. Leave enough clearance after the gate; it waits to grow if a wall "
            "or ceiling is too close.";
        module.extra_dependencies = {"Module/Special/size_gate",
                                     "Module/Special/special_player_size",
                                     "Module/Special/size_gate_surface"};
        // The range begins just above normal size and ends at SpecialPlayerSize::MAX_SIZE; a
        // larger limit here would have no effect, as the gate clamps to 2.5. The default 2.0
        // matches the factor in build_size_gate_giant_scene.
        module.settings = {
            settings::number("target_size", "BALL SIZE", 1.05, 2.5, 2.0, 0.05, "×",
                             "A value of 2 doubles the ball size. Growth waits until there is "
                             "enough free space."),
        };
        modules.push_back(std::move(module));
    }
    {
        ModuleDescription module;
        module.id = "module:special_size_normal";
        module.title = "Normal Size Gate";
        module.scene = "size_gate_normal";
        module.register_class = &register_size_classes;
        module.build_scene = &build_size_gate_normal_scene;
        module.description =
            "Restores the ball's normal size after a miniature or giant section. Respawning also "
            "restores normal size.";
        module.extra_dependencies = {"Module/Special/size_gate",
                                     "Module/Special/special_player_size",
                                     "Module/Special/size_gate_surface"};
        // No settings are given, so the factor 1.0 comes only from build_size_gate_normal_scene.
        // Without that call the gate would keep SizeGate::DEFAULT_SIZE, 0.45, and shrink the ball.
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
