// The catalog description of the four pneumatic tube pieces, which share one behaviour and its
// two settings.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"
#include "game/modules/pneumatic_tube/pneumatic_tube.h"
#include "game/modules/pneumatic_tube/pneumatic_tube_scene.h"
#include "game/modules/special_module.h"

namespace velmora {

// Describes the catalog's four tube pieces as data. A local lambda fills in what they share: the
// dependency, the two settings and the class registration. The calls below it supply the id,
// title, scene name, text and scene builder. Nothing is registered or built here: each description
// carries callbacks that run later, registration against a class database and the builder for its
// scene. The pieces come back in the order they are pushed: intake, straight, 45° bend, 90° bend.
std::vector<ModuleDescription> pneumatic_tube_modules() {
    // Captures nothing and takes the builder as a plain function pointer, so a scene builder
    // passed in cannot carry state of its own.
    auto piece = [](const char *id, const char *title, const char *scene, const char *text,
                    engine::Node *(*build)()) {
        ModuleDescription module;
        module.id = id;
        module.title = title;
        module.scene = scene;
        module.description = text;
        module.extra_dependencies = {"Module/Special/pneumatic_tube"};
        // The limits and defaults repeat those in PneumaticTube: its setters clamp to 4..30 and
        // 4..35, and its fields start at 12 and 16. Change both places together, or the setting
        // offers values that the piece then clamps.
        module.settings = {
            settings::number(
                "transit_speed", "TUBE TRAVEL SPEED", 4.0, 30.0, 12.0, 0.5, "m/s",
                "Speed inside this segment. Join matching ends to continue into another tube."),
            settings::number("exit_speed", "TUBE EXIT SPEED", 4.0, 35.0, 16.0, 0.5, "m/s",
                             "Launch speed at an open end. Connected ends carry the ball straight "
                             "into the next segment."),
        };
        // The four pieces share one behaviour; registering it again changes nothing.
        module.register_class = [settings = module.settings](engine::ClassDB &db) {
            // Whichever piece registers first wins. That is harmless because each callback holds
            // its own copy of the same settings list, so the order of the four does not matter.
            if (db.class_exists(PneumaticTube::CLASS_NAME)) return;
            // The defaults given for piece_type, supports_enabled and enabled match the initial
            // values of the fields in the class; path_curve is given none.
            register_module_class<PneumaticTube>(db, PneumaticTube::CLASS_NAME, settings)
                .property("path_curve", &PneumaticTube::path_curve, &PneumaticTube::set_path_curve)
                .property("piece_type", &PneumaticTube::piece_type, &PneumaticTube::set_piece_type,
                          0)
                .range(0, 4)
                .property("supports_enabled", &PneumaticTube::supports_enabled,
                          &PneumaticTube::set_supports_enabled, true)
                .property("enabled", &PneumaticTube::enabled, &PneumaticTube::set_enabled, true)
                .property("preview_only", &PneumaticTube::preview_only,
                          &PneumaticTube::set_preview_mode, false)
                .method("is_loaded", [](PneumaticTube &tube,
                                        const engine::VariantArray &) { return tube.is_loaded(); })
                .method("curve_for_piece",
                        [](PneumaticTube &, const engine::VariantArray &args) {
                            // A call without arguments asks for kind 0, which is the default
                            // curve. The tube it is called on is ignored, since the curve depends
                            // on the kind alone.
                            const int kind = args.empty() ? 0 : static_cast<int>(args[0].as_int());
                            return engine::Variant(PneumaticTube::curve_for_piece(kind));
                        })
                .signal("capture_started")
                .signal("segment_entered")
                .signal("launched")
                .signal("capture_cancelled")
                .signal("connection_blocked");
        };
        module.build_scene = build;
        return module;
    };
    std::vector<ModuleDescription> modules;
    // The lengths and angles in these texts are plain words, not read from curve_for_piece, so a
    // changed curve needs its text edited by hand.
    modules.push_back(piece("module:special_pneumatic_intake", "Pneumatic Intake",
                            "pneumatic_intake",
                            "A 2 m entrance for a transparent tube route. Join its outlet to a "
                            "straight tube or bend, then roll into the open mouth.",
                            &build_pneumatic_intake_scene));
    modules.push_back(piece("module:special_pneumatic_straight", "Pneumatic Straight",
                            "pneumatic_straight",
                            "A 6 m transparent tube. Join matching ends to build a continuous "
                            "route; an open outlet launches the ball.",
                            &build_pneumatic_straight_scene));
    modules.push_back(piece("module:special_pneumatic_elbow_45", "Pneumatic Bend 45°",
                            "pneumatic_elbow_45",
                            "A transparent 45° bend. Rotate it around its entrance to turn left, "
                            "right, up or down, then connect the next tube.",
                            &build_pneumatic_elbow_45_scene));
    modules.push_back(piece("module:special_pneumatic_elbow_90", "Pneumatic Bend 90°",
                            "pneumatic_elbow_90",
                            "A transparent 90° bend. Combine it with straight tubes and other "
                            "bends to make a complete route in three dimensions.",
                            &build_pneumatic_elbow_90_scene));
    return modules;
}

}  // namespace velmora
