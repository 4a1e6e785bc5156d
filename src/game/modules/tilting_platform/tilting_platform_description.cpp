// The tilting platform as the catalog, the settings table and the class registry know it. Its
// scene is the root alone; the platform builds its deck and joint in code.
#include <utility>
#include <vector>

#include "engine/physics/animatable_body_3d.h"
#include "game/modules/module_description.h"
#include "game/modules/special_module.h"
#include "game/modules/tilting_platform/tilting_platform.h"

namespace velmora {

namespace {

// Returns a root without a parent, so the caller takes it over. It has no deck until _ready runs.
engine::Node *build_tilting_platform_scene() {
    auto *root = new TiltingPlatform();
    root->set_name("TiltingPlatform");
    return root;
}

}  // namespace

// Returns a list with one module, whose catalog id and scene name differ: special_tilting_platform
// and tilting_maze.
std::vector<ModuleDescription> tilting_platform_modules() {
    ModuleDescription module;
    module.id = "module:special_tilting_platform";
    module.title = "Tilting Platform";
    module.scene = "tilting_maze";
    module.description =
        "A flat wooden platform that tilts toward the ball in every direction. Returns to "
        "level when empty; maximum tilt is adjustable.";
    // The limits and defaults repeat those in the platform's setters and constants, so both places
    // must change together. If this table allowed a width of 20, the setter would still store 18.
    module.settings = {
        settings::number("max_tilt_degrees", "MAXIMUM TILT", 0.0, 45.0, 30.0, 0.5, "°",
                         "The flat platform tilts toward the ball in every direction. It "
                         "returns to level when empty."),
        settings::number("response_speed", "TILT RESPONSE", 0.3, 6.0, 2.0, 0.1, "",
                         "Higher values make the platform react faster to the ball's position."),
        settings::number("width", "PLATFORM WIDTH", 8.0, 18.0, 10.0, 0.5, "m",
                         "Width of the wooden deck before object scaling."),
        settings::number("depth", "PLATFORM LENGTH", 10.0, 24.0, 12.0, 0.5, "m",
                         "Length of the wooden deck before object scaling."),
    };
    // Copies the settings, so it must follow their assignment; the copy also outlives the local
    // module.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        register_module_class<TiltingPlatform>(db, TiltingPlatform::CLASS_NAME, settings)
            .property("enabled", &TiltingPlatform::enabled, &TiltingPlatform::set_enabled, true)
            .method("reset_state", [](TiltingPlatform &platform,
                                      const engine::VariantArray &) { platform.reset_state(); })
            .method("tilt_angles",
                    [](TiltingPlatform &platform, const engine::VariantArray &) {
                        // Hands out both angles in radians, although the maximum tilt setting is
                        // in degrees.
                        return platform.tilt_angles();
                    })
            .method("deck_body",
                    [](TiltingPlatform &platform, const engine::VariantArray &) {
                        // The deck is replaced when width or depth changes, so callers should ask
                        // again after such a change and not keep the pointer.
                        return engine::Variant(platform.deck_body());
                    })
            .signal("occupancy_changed")
            .signal("platform_crossed");
    };
    module.build_scene = &build_tilting_platform_scene;
    std::vector<ModuleDescription> modules;
    // Moves the finished description; nothing may be read from module after this.
    modules.push_back(std::move(module));
    return modules;
}

}  // namespace velmora
