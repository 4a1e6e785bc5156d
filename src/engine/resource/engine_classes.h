// Registration of the engine's own classes with the class registry, one function per area so
// each area keeps its classes next to its code. `ClassDB::instance()` runs them once on first
// use; an area that adds classes adds its function here.
#pragma once

namespace engine {

class ClassDB;

void register_core_classes(ClassDB &db);      // Node, Node3D, Timer (resource)
void register_render_classes(ClassDB &db);    // meshes, materials, textures, mesh nodes
void register_canvas_classes(ClassDB &db);    // canvas items and layers (render)
void register_render_node_classes(ClassDB &db);  // lights, cameras, text, particles (render)
void register_physics_classes(ClassDB &db);      // collision shapes, bodies (physics)
void register_animation_classes(ClassDB &db);    // Animation, AnimationPlayer (animation)
void register_audio_classes(ClassDB &db);        // sound and film players (audio)
void register_ui_classes(ClassDB &db);           // controls and containers (ui)
void register_resource_classes(ClassDB &db);   // PackedScene

inline void register_engine_classes(ClassDB &db) {
    register_core_classes(db);
    register_render_classes(db);
    register_render_node_classes(db);
    register_canvas_classes(db);
    register_physics_classes(db);
    register_animation_classes(db);
    register_audio_classes(db);
    register_ui_classes(db);
    register_resource_classes(db);
}

}  // namespace engine
