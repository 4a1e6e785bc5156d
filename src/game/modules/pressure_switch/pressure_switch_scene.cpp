#include "game/modules/pressure_switch/pressure_switch_scene.h"

#include "engine/physics/static_body_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"
#include "game/modules/pressure_switch/pressure_switch.h"

namespace velmora {

engine::Node *build_pressure_switch_scene() {
    using Kit = WorkshopVisuals;
    auto *root = new PressureSwitch();
    root->set_name("PressureSwitch");

    // The plate is one low solid disk; the kit's octagonal base and brass band dress it.
    constexpr float TOP = PressureSwitch::PLATE_TOP;
    auto *platform = root->create_child<engine::StaticBody3D>("Platform");
    SceneParts::cylinder_shape(platform, "Shape", {0, TOP / 2, 0}, 1.2f, TOP);
    Kit::cylinder(platform, "Base", {0, TOP / 2, 0}, 1.2f, TOP,
                  Kit::material(Kit::DARK_IRON, 0.6f));

    // Low enough that a ball rolling past at its side is not a candidate.
    SceneParts::box_sensor(root, "ContactCandidates", {0, TOP + 0.45f, 0}, {2.5f, 0.9f, 2.5f});

    auto *visual = root->create_child<engine::Node3D>("Visual");
    auto light = Kit::glow(engine::Color(0.04f, 0.8f, 0.94f), 0.6f);
    Kit::ring(visual, "Light", {0, TOP + 0.004f, 0}, 0.6f, 0.022f, light);
    Kit::cylinder(visual, "Plate", {0, TOP - 0.015f, 0}, 0.85f, 0.03f,
                  Kit::material(Kit::DARK_IRON, 0.6f));
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
