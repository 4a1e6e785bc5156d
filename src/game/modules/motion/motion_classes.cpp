/*
 * Registers the trap motions and their editable properties with the ClassDB. The base class goes
 * in first, then motion_class() gives each motion the shared method and preview properties, and
 * the returned builder is chained with the fields of that motion.
 */
#include "game/modules/motion/motion_classes.h"

#include "engine/render/material.h"
#include "engine/resource/class_db.h"
#include "game/modules/motion/hit_arm.h"
#include "game/modules/motion/propeller_arm.h"
#include "game/modules/motion/trap_motion.h"

namespace velmora {

namespace {

// T must derive from MotionBehaviour, which is named as the parent class and supplies the members
// used here. The builder is returned so that callers can add their own fields to it.
template <class T>
engine::ClassBuilder<T> motion_class(engine::ClassDB &db, const char *name) {
    engine::ClassBuilder<T> builder = db.register_class<T, MotionBehaviour>(name);
    builder
        .method("_apply_motion",
                [](T &motion, const engine::VariantArray &args) {
                    // A call without arguments poses the body for time 0.
                    motion._apply_motion(args.empty() ? 0.0 : args[0].as_real());
                })
        .property(
            "preview_in_editor", [](const T &motion) { return motion.preview_in_editor; },
            [](T &motion, bool value) { motion.preview_in_editor = value; }, false)
        .property("editor_preview_speed", &T::editor_preview_speed, &T::set_editor_preview_speed,
                  1.0)
        .range(0.05, 4.0);
    return builder;
}

}  // namespace

void register_motion_classes(engine::ClassDB &db) {
    // The check lets the base be registered beforehand by other code; the motions below have no
    // such check.
    if (!db.class_exists("MotionBehaviour"))
        db.register_class<MotionBehaviour, engine::Node3D>("MotionBehaviour");
    // The defaults repeat the member initialisers in HitArm, so a change to one needs the same
    // change in the other. The smallest times, 0.02 and 0.05, lie well above the 0.001 floor that
    // offset_at() divides by.
    motion_class<HitArm>(db, HitArm::CLASS_NAME)
        .field("hit_distance", &HitArm::hit_distance, 3.0)
        .range(0.1, 8.0)
        .field("hit_time", &HitArm::hit_time, 0.1)
        .range(0.02, 2.0)
        .field("return_time", &HitArm::return_time, 0.6)
        .range(0.05, 4.0)
        .field("wait_time", &HitArm::wait_time, 0.35)
        .range(0.0, 4.0)
        .field("hit_direction", &HitArm::hit_direction, engine::Vector3(-1, 0, 0));
    motion_class<PropellerArm>(db, PropellerArm::CLASS_NAME)
        .field("blade_turns_per_second", &PropellerArm::blade_turns_per_second, 4.0)
        .range(0.1, 12.0);
    // Each range follows the field it limits. The two axes, the material override and the
    // collision proxy flag have none, and the material override is also registered without a
    // default.
    motion_class<TrapMotion>(db, TrapMotion::CLASS_NAME)
        .field("motion_type", &TrapMotion::motion_type, 0)
        .range(0, 8)
        .field("motion_axis", &TrapMotion::motion_axis, engine::Vector3(0, 1, 0))
        .field("secondary_axis", &TrapMotion::secondary_axis, engine::Vector3(1, 0, 0))
        .field("speed", &TrapMotion::speed, 1.0)
        .range(0.05, 12.0)
        .field("distance", &TrapMotion::distance, 2.0)
        .range(0.0, 12.0)
        .field("angle_degrees", &TrapMotion::angle_degrees, 35.0)
        .range(0.0, 180.0)
        .field("attack_time", &TrapMotion::attack_time, 0.18)
        .range(0.02, 3.0)
        .field("return_time", &TrapMotion::return_time, 0.75)
        .range(0.05, 5.0)
        .field("wait_time", &TrapMotion::wait_time, 0.45)
        .range(0.0, 5.0)
        .field("phase_offset", &TrapMotion::phase_offset, 0.0)
        .range(0.0, 1.0)
        .field("moving_material_override", &TrapMotion::moving_material_override)
        .field("build_collision_proxies_from_children",
               &TrapMotion::build_collision_proxies_from_children, false);
}

}  // namespace velmora
