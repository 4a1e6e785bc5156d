/*
 * Registers the test node classes, turns a node tree into comparable text and builds a sample
 * course to run through it. dump_tree reads each node's properties through the getters in ClassDB
 * and passes the values to dump_value, which hands resources to dump_resource, and that reads
 * their properties the same way. A class therefore has to be registered before its fields appear
 * in a dump. build_course registers the classes itself and returns a root that the caller must
 * free.
 */
#include "scene_fixture.h"

#include <mutex>

#include "engine/physics/box_shape_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/standard_material.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/resource/packed_scene.h"

namespace velmora::test {

using namespace engine;

// ClassDB is one instance for the whole process, so the static flag lets every fixture or builder
// call this freely while the registrations run once.
void register_test_classes() {
    static std::once_flag once;
    std::call_once(once, [] {
        ClassDB &db = ClassDB::instance();
        db.register_class<TestModule, Node3D>("TestModule")
            .field("speed", &TestModule::speed, 1.0)
            .range(0.0, 20.0)
            .field("panel_count", &TestModule::panel_count, 4)
            .field("link_id", &TestModule::link_id, "")
            .field("mode", &TestModule::mode, 0)
            .field("waypoints", &TestModule::waypoints)
            .field("tuning", &TestModule::tuning)
            .field("preview", &TestModule::preview, false)
            .not_stored()
            .method("set_preview_mode",
                    [](TestModule &m, const VariantArray &args) {
                        // A call without arguments counts as true, so naming the method alone
                        // switches the preview on.
                        m.set_preview_mode(args.empty() || args[0].as_bool());
                    })
            .method("get_speed", [](TestModule &m, const VariantArray &) { return m.speed; })
            .signal("activated")
            .member("_finishing");
        db.register_class<TestMeshHolder, Node3D>("TestMeshHolder")
            .field("mesh", &TestMeshHolder::mesh);
        db.register_class<TestShapeHolder, Node3D>("TestShapeHolder")
            .field("shape", &TestShapeHolder::shape)
            .field("disabled", &TestShapeHolder::disabled, false);
    });
}

namespace {
std::string dump_resource(const ResourceRef &ref, int depth) {
    ClassDB &db = ClassDB::instance();
    const ClassInfo *info = db.class_of(ref);
    // Without a class record there is no property list to walk, so the text ends here.
    if (!info) return "<unregistered resource>";
    std::string out = "<" + info->name;
    // The path is part of the text, so two resources with equal values but different paths dump
    // differently.
    std::string path = ResourceLoader::instance().path_of(ref);
    if (!path.empty()) out += " @" + path;
    // Depths 0 to 8 list their properties and depth 9 prints only its head, so a resource whose
    // property refers straight back to it does not recurse forever.
    if (depth > 8) return out + " ...>";
    for (const PropertyInfo *p : db.properties(info->name)) {
        Variant v = p->getter(ClassObject(ref));
        out += " " + p->name + "=";
        // Nested resources go to dump_resource directly because dump_value would restart the depth
        // at 0.
        out += v.is<ResourceRef>() ? dump_resource(v.as_resource(), depth + 1) : dump_value(v);
    }
    return out + ">";
}
}  // namespace

std::string dump_value(const Variant &value) {
    if (auto *ref = value.get_if<ResourceRef>()) return dump_resource(*ref, 0);
    if (auto *a = value.get_if<VariantArray>()) {
        std::string out = "[";
        for (const Variant &v : *a) out += dump_value(v) + ",";
        return out + "]";
    }
    if (auto *d = value.get_if<VariantDictionary>()) {
        std::string out = "{";
        // Entries come in the dictionary's own iteration order; nothing is sorted here.
        for (const auto &[k, v] : *d) out += dump_value(k) + ":" + dump_value(v) + ",";
        return out + "}";
    }
    // The type name keeps values with equal text apart, such as the integer 7 and the string "7".
    return std::string(Variant::type_name(value.type())) + "(" + value.to_string() + ")";
}

std::string dump_tree(const Node *root) {
    std::string out;
    ClassDB &db = ClassDB::instance();
    // A std::function rather than a plain lambda, because the visitor has to call itself by name.
    std::function<void(const Node *, int)> visit = [&](const Node *node, int depth) {
        const ClassInfo *info = db.class_of(*node);
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + node->name() + " : " +
               (info ? info->name : std::string("?"));
        // Owner and scene file are printed only below the root, so a difference in the root's own
        // does not show.
        if (node != root) {
            // An owner other than the root is printed by name, which tells nodes owned inside a
            // sub-scene from those the course owns.
            out += " owner=" + (node->owner() == root ? std::string("root")
                                : node->owner() ? node->owner()->name()
                                                : std::string("none"));
            if (!node->scene_file_path().empty()) out += " file=" + node->scene_file_path();
        }
        if (node->is_unique_name_in_owner()) out += " %";
        // A node of an unregistered class shows "?" above and lists no properties, but its groups,
        // metas and children still follow.
        if (info)
            for (const PropertyInfo *p : db.properties(info->name))
                out += " " + p->name + "=" + dump_value(p->getter(ClassObject(const_cast<Node *>(node))));
        // The "!" marks a persistent group: the modules below give "group:modules!" but
        // "group:swinging".
        for (const std::string &g : node->groups())
            out += " group:" + g + (node->is_group_persistent(g) ? "!" : "");
        for (const std::string &m : node->meta_list())
            out += " meta:" + m + "=" + dump_value(node->get_meta(m));
        out += "\n";
        for (const Node *child : node->children()) visit(child, depth + 1);
    };
    visit(root, 0);
    return out;
}

// An empty path, or a sub-scene that fails to load, gives the same course without the "Finish"
// node.
Node *build_course(const std::string &sub_scene_path) {
    register_test_classes();
    auto *root = new Node3D();
    root->set_name("Course");
    root->add_to_group("course", true);
    root->set_meta("level_id", "0123abcd");

    auto *modules = root->create_child<Node3D>("Modules");
    // The owner decides what belongs to the scene, so every node meant to be packed gets the root
    // as owner, however deep it sits.
    modules->set_owner(root);

    // One material serves both the box and the custom mesh, so the course has a resource reached
    // from two different meshes.
    auto material = std::make_shared<StandardMaterial>();
    material->albedo_color = Color(0.25f, 0.9f, 1.0f, 1.0f);
    material->emission_enabled = true;
    material->emission_energy_multiplier = 1.08f;
    material->albedo_texture = Texture::from_rgba(2, 1, {255, 0, 0, 255, 0, 255, 0, 128});
    auto box = std::make_shared<BoxMesh>();
    box->set_size({4, 0.5f, 2});
    box->set_subdivide_width(3);
    box->set_material(material);

    auto custom = std::make_shared<Mesh>();
    MeshArrays tri;
    tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    tri.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    tri.uvs = {{0, 0}, {1, 0}, {0, 1}};
    // With this order the edges 0 to 2 and 0 to 1 have a cross product of (0, 1, 0), the same way
    // the normals point; 0, 1, 2 would face down.
    tri.indices = {0, 2, 1};
    custom->add_surface_from_arrays(PrimitiveType::Triangles, tri, material);

    for (int i = 0; i < 3; ++i) {
        auto *module = modules->create_child<TestModule>("Swing");
        module->set_owner(root);
        // Speeds run 2.5, 3.5, 4.5 and panel counts 10, 11, 12: inside the registered range for
        // speed, and different from the defaults 1.0 and 4, so a lost value shows in a dump.
        module->speed = 2.5 + i;
        module->panel_count = 10 + i;
        module->link_id = "door-" + std::to_string(i);
        module->mode = TestModule::Mode::Swinging;
        module->waypoints = {Vector3(1, 2, 3), Variant(i), Variant("é-ü")};
        // One string key and one integer key, so key types have to survive as well as values.
        module->tuning = {{Variant("gain"), Variant(0.1)}, {Variant(7), Variant(true)}};
        module->set_position({float(i) * 3.0f, 1.0f, -2.5f});
        module->set_rotation({0.1f * i, 0.5f, 0.0f});
        module->add_to_group("modules", true);
        module->add_to_group("swinging");
        module->set_meta("module_index", i);
        module->set_meta("tint", Color(1, 0.5f, 0.25f, 1));
        // Only one of the three may carry this flag, as they share an owner and were all created
        // with the name "Swing".
        if (i == 1) module->set_unique_name_in_owner(true);

        auto *deck = module->create_child<TestMeshHolder>("Deck");
        deck->set_owner(root);
        deck->mesh = box;  // shared by all three
        deck->set_visible(i != 2);
    }
    auto *ground = root->create_child<TestMeshHolder>("Ground");
    ground->set_owner(root);
    ground->mesh = custom;
    auto *collider = ground->create_child<TestShapeHolder>("Collider");
    collider->set_owner(root);
    collider->shape = std::make_shared<BoxShape3D>(Vector3(10, 1, 10));
    collider->disabled = true;

    // A helper node the course does not own (built at run time) is not part of the scene.
    root->create_child<Node>("RuntimeHelper");

    if (!sub_scene_path.empty()) {
        auto scene = ResourceLoader::instance().load_scene(sub_scene_path);
        Node *sub = scene ? scene->instantiate() : nullptr;
        if (sub) {
            sub->set_name("Finish");
            modules->add_child(sub);
            sub->set_owner(root);
            // The cast is unchecked, so the root of the sub-scene must be a Node3D.
            static_cast<Node3D *>(sub)->set_position({0, 0, -40});
            sub->add_to_group("finish", true);
        }
    }
    return root;
}

}  // namespace velmora::test
