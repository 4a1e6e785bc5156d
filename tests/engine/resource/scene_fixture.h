// Node classes shaped like the game's (a course module with settings, holders of a mesh and a
// shape) and a text dump of a tree through the class registry, for comparing trees that went
// through packing, files and instancing.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node_3d.h"
#include "engine/physics/shape_3d.h"
#include "engine/render/mesh.h"
#include "engine/resource/class_db.h"

namespace velmora::test {

// A module with the kinds of settings course pieces carry.
class TestModule : public engine::Node3D {
public:
    enum class Mode { Idle, Swinging, Rolling };

    double speed = 1.0;
    int panel_count = 4;
    std::string link_id;
    Mode mode = Mode::Idle;
    engine::VariantArray waypoints;
    engine::VariantDictionary tuning;
    bool _finishing = false;  // probed by name, never stored
    bool preview = false;

    void set_preview_mode(bool on) { preview = on; }
    const char *class_name() const override { return "TestModule"; }
};

class TestMeshHolder : public engine::Node3D {
public:
    std::shared_ptr<engine::Mesh> mesh;
    const char *class_name() const override { return "TestMeshHolder"; }
};

class TestShapeHolder : public engine::Node3D {
public:
    std::shared_ptr<engine::Shape3D> shape;
    bool disabled = false;
    const char *class_name() const override { return "TestShapeHolder"; }
};

// Registers the classes above once per process.
void register_test_classes();

// One line per node in tree order: depth, name, class, scene file, owner, unique flag, every
// property the registry knows (resources expanded through their own properties), groups and
// metas.
std::string dump_tree(const engine::Node *root);
std::string dump_value(const engine::Variant &value);

// A tree with every kind the tests care about, not in any scene tree. `sub_scene_path`, when
// given, is instanced below it as a sub-scene.
engine::Node *build_course(const std::string &sub_scene_path = {});

}  // namespace velmora::test
