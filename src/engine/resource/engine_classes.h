// Registration of the engine's own classes with the class registry, one function per area so
// each area keeps its classes next to its code. `ClassDB::instance()` runs them once on first
// use; an area that adds classes adds its function here.
#pragma once

namespace engine {

class ClassDB;

void register_core_classes(ClassDB &db);      // Node, Node3D
void register_render_classes(ClassDB &db);    // meshes, materials, textures, mesh nodes
void register_render_node_classes(ClassDB &db);  // lights, cameras, text, particles (render)
void register_physics_classes(ClassDB &db);   // collision shapes, bodies
void register_animation_classes(ClassDB &db);  // Animation, AnimationPlayer
void register_resource_classes(ClassDB &db);   // PackedScene

inline void register_engine_classes(ClassDB &db) {
    register_core_classes(db);
    register_render_classes(db);
    register_render_node_classes(db);
    register_physics_classes(db);
    register_animation_classes(db);
    register_resource_classes(db);
}

}  // namespace engine
