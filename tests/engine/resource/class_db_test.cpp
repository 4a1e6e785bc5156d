/*
 * Checks the class registry: making objects from class names, reading and writing properties as
 * variants, calling methods by name, converting resource handles and duplicating resources. The
 * tests work on the shared ClassDB instance, after the fixture has registered the test classes in
 * it. Nodes come from it as raw pointers that the caller owns, resources as shared handles.
 * Refusals show in different ways: a null object, an empty optional, a false result, or a property
 * that keeps its old value.
 */
#include "engine/resource/class_db.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/box_shape_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/standard_material.h"
#include "scene_fixture.h"

namespace {

using namespace engine;
using velmora::test::TestModule;

class ClassDBTest : public ::testing::Test {
protected:
    // Runs before each test, so when several tests share a process the registration is repeated
    // and has to bear that.
    void SetUp() override { velmora::test::register_test_classes(); }
    // Bound before SetUp runs, yet it sees the test classes, because it refers to the instance
    // itself.
    ClassDB &db = ClassDB::instance();
};

TEST_F(ClassDBTest, CreatesByNameAndKnowsTheClassChain) {
    std::unique_ptr<Node> module(db.instantiate_node("TestModule"));
    ASSERT_TRUE(module);
    EXPECT_NE(dynamic_cast<TestModule *>(module.get()), nullptr);
    EXPECT_EQ(db.class_of(*module)->name, "TestModule");
    EXPECT_TRUE(db.is_parent_class("TestModule", "Node3D"));
    EXPECT_TRUE(db.is_parent_class("TestModule", "Node"));
    EXPECT_FALSE(db.is_parent_class("Node3D", "TestModule"));
    EXPECT_EQ(db.instantiate_node("NoSuchClass"), nullptr);
    // Abstract classes and the wrong kind give nothing.
    EXPECT_FALSE(db.instantiate_resource("Shape3D"));
    // BoxMesh is registered, but as a resource: asking for it as a node gives null, while the
    // resource call on the next line gives a handle that also answers to its base, Mesh.
    EXPECT_EQ(db.instantiate_node("BoxMesh"), nullptr);
    EXPECT_TRUE(db.instantiate_resource("BoxMesh").is<Mesh>());

    // Inherited properties come first.
    auto props = db.properties("TestModule");
    ASSERT_GE(props.size(), 4u);
    EXPECT_EQ(props.front()->name, "process_mode");
    const PropertyInfo *speed = db.find_property("TestModule", "speed");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->type, Variant::Type::REAL);
    EXPECT_TRUE(speed->has_range);
    EXPECT_EQ(speed->range_max, 20.0);
    // Being registered and being stored are separate: preview can be found by name although it is
    // not marked as stored.
    EXPECT_FALSE(db.find_property("TestModule", "preview")->stored);
}

TEST_F(ClassDBTest, PropertiesByNameKeepTheirKinds) {
    TestModule module;
    struct Case {
        const char *property;
        Variant value;
        bool taken;
    };
    // The rows run in order on one module. The first sets panel_count to 7, so the refused real in
    // the second must leave that 7 in place.
    const Case cases[] = {
        {"panel_count", Variant(7), true},
        {"panel_count", Variant(7.0), false},  // a real never becomes an int
        {"speed", Variant(3), true},           // an int is a fine real
        {"speed", Variant("fast"), false},
        {"link_id", Variant("door-a"), true},
        {"mode", Variant(2), true},
        {"transform", Variant(Transform3D::from_origin({1, 2, 3})), true},
    };
    for (const Case &c : cases) {
        Variant before;
        ASSERT_TRUE(db.get(module, c.property, before)) << c.property;
        // The result is true even when the value has an unsuitable type; false is for a name the
        // class does not have, as the end of the test shows. Reading the property back is
        // therefore the way to notice a refused value.
        EXPECT_TRUE(db.set(module, c.property, c.value));
        Variant after;
        db.get(module, c.property, after);
        if (c.taken)
            EXPECT_EQ(after.as_real(-1), c.value.as_real(-1)) << c.property;
        else
            EXPECT_EQ(after, before) << c.property;
    }
    // The integer 2 from the table has become an enum value, and the transform row is confirmed
    // through the node's position.
    EXPECT_EQ(module.mode, TestModule::Mode::Rolling);
    EXPECT_EQ(module.position(), Vector3(1, 2, 3));
    Variant ignored;
    EXPECT_FALSE(db.get(module, "no_such_property", ignored));
    EXPECT_FALSE(db.set(module, "no_such_property", 1));
}

TEST_F(ClassDBTest, CapabilityQueriesAndCallsByName) {
    TestModule module;
    Node plain;
    EXPECT_TRUE(db.has_method(module, "set_preview_mode"));
    EXPECT_FALSE(db.has_method(plain, "set_preview_mode"));
    EXPECT_TRUE(db.has_member(module, "_finishing"));
    EXPECT_TRUE(db.has_member(module, "speed"));
    EXPECT_FALSE(db.has_member(plain, "_finishing"));
    EXPECT_TRUE(db.has_signal(module, "activated"));
    EXPECT_TRUE(db.has_signal(module, "ready"));  // inherited

    auto result = db.call(module, "set_preview_mode", {true});
    // The optional is filled when the method was found and called, and empty when the class has no
    // such method, as for the plain node below.
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(module.preview);
    module.speed = 4.5;
    EXPECT_EQ(db.call(module, "get_speed")->as_real(), 4.5);
    EXPECT_FALSE(db.call(plain, "set_preview_mode").has_value());

    // A subclass the registry does not know answers for the class it names.
    struct Unlisted : TestModule {};
    Unlisted unlisted;
    // Method lookup still works through TestModule, but class_of wants the exact class and gives
    // null for the subclass.
    EXPECT_TRUE(db.has_method(unlisted, "set_preview_mode"));
    EXPECT_EQ(db.class_of(unlisted), nullptr);
}

TEST_F(ClassDBTest, ResourceHandlesConvertAlongTheRegisteredChain) {
    auto box = std::make_shared<BoxMesh>();
    ResourceRef as_box(box);
    // The handle must give the very pointer a static_cast gives, not just one that is not null.
    EXPECT_EQ(as_box.get<Mesh>().get(), static_cast<Mesh *>(box.get()));
    EXPECT_EQ(as_box.get<PrimitiveMesh>().get(), static_cast<PrimitiveMesh *>(box.get()));
    EXPECT_EQ(as_box.get<Material>(), nullptr);

    // This handle is made from a pointer to the base type, yet it still finds the real class
    // behind it and converts back down.
    ResourceRef as_mesh{std::shared_ptr<Mesh>(box)};
    EXPECT_EQ(as_mesh.get<BoxMesh>(), box);
    EXPECT_EQ(as_mesh, as_box);  // the same object, whatever it is seen as
    EXPECT_EQ(db.class_of(as_mesh)->name, "BoxMesh");
    ResourceRef plain_mesh(std::make_shared<Mesh>());
    // The way down works only if the object really is a BoxMesh; a plain Mesh gives null.
    EXPECT_EQ(plain_mesh.get<BoxMesh>(), nullptr);
}

TEST_F(ClassDBTest, DuplicationCopiesStoredPropertiesAndDeepCopiesSubResources) {
    auto material = std::make_shared<StandardMaterial>();
    material->albedo_color = Color(1, 0, 0, 1);
    auto box = std::make_shared<BoxMesh>();
    box->set_size({2, 3, 4});
    box->set_material(material);

    auto shallow = db.duplicate(ResourceRef(box)).get<BoxMesh>();
    ASSERT_TRUE(shallow);
    EXPECT_NE(shallow, box);
    EXPECT_EQ(shallow->get_size(), Vector3(2, 3, 4));
    EXPECT_EQ(shallow->get_material(), material);  // shared

    // With true as the second argument the material is copied along with the box, so recolouring
    // the copy must leave the first material red.
    auto deep = db.duplicate(ResourceRef(box), true).get<BoxMesh>();
    auto private_material = std::dynamic_pointer_cast<StandardMaterial>(deep->get_material());
    ASSERT_TRUE(private_material);
    EXPECT_NE(private_material, material);
    private_material->albedo_color = Color(0, 1, 0, 1);  // a module's own tint
    EXPECT_EQ(material->albedo_color, Color(1, 0, 0, 1));

    auto shape = std::make_shared<BoxShape3D>(Vector3(1, 2, 3));
    // The handle is made from a Shape3D pointer, and that class cannot be instantiated, so the
    // copy has to be made from the object's real class.
    auto shape_copy = db.duplicate(ResourceRef(std::shared_ptr<Shape3D>(shape))).get<BoxShape3D>();
    ASSERT_TRUE(shape_copy);
    shape_copy->set_size({5, 5, 5});
    EXPECT_EQ(shape->size(), Vector3(1, 2, 3));
}

}  // namespace
