// The render nodes and their resources through a packed scene: encoded, decoded and instanced
// again with every setting they were given.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/box_mesh.h"
#include "engine/render/camera_3d.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/directional_light_3d.h"
#include "engine/render/label_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/world_environment.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"

using namespace engine;

namespace {

// Adds a named child and also makes the root its owner, so that each node is tied to the scene
// being packed. The returned pointer is for setting the node up; the caller does not delete it.
template <class T>
T *owned_child(Node *root, const char *name) {
    auto *node = root->create_child<T>(name);
    node->set_owner(root);
    return node;
}

// Sends a node tree through bytes and back: pack, encode, decode, instantiate. A failed stage is
// reported but does not stop the function, so the result may be null and callers have to check it.
// The caller owns the returned tree.
std::unique_ptr<Node> repack(const Node *root) {
    PackedScene scene;
    EXPECT_EQ(scene.pack(root), OK);
    // Starts as a failure, so the check below passes only if encode() really reports success.
    Error error = FAILED;
    std::string bytes = scene.encode(&error);
    EXPECT_EQ(error, OK);
    // A second, empty scene does the decoding, so whatever comes back must have travelled in the
    // bytes.
    PackedScene loaded;
    EXPECT_EQ(loaded.decode(bytes), OK);
    return std::unique_ptr<Node>(loaded.instantiate());
}

}  // namespace

TEST(RenderClasses, LightsCameraTextParticlesAndEnvironmentSurviveAPackedScene) {
    // The root has settings of its own, which makes it part of what is tested and not just a
    // container.
    auto root = std::make_unique<SubViewport>();
    root->set_name("Preview");
    root->set_size(80, 80);
    root->set_transparent_background(true);
    root->set_msaa(SubViewport::Msaa::X2);
    root->set_update_mode(SubViewport::UpdateMode::Once);

    auto *sun = owned_child<DirectionalLight3D>(root.get(), "Sun");
    sun->set_energy(1.4f);
    sun->set_shadow_enabled(true);
    sun->set_color(Color(1, 0.9f, 0.8f, 1));
    auto *camera = owned_child<Camera3D>(root.get(), "Camera");
    // The far distance is a whole number that a float holds exactly, so a lost digit in the
    // encoding would show.
    camera->set_orthogonal(1.16f, 0.05f, 4000000.0f);
    auto *label = owned_child<Label3D>(root.get(), "CreatorText");
    label->set_text("Hello");
    label->set_font_size(80);
    label->set_pixel_size(0.012f);
    label->set_outline_size(10);
    label->set_outline_modulate(Color(0.063f, 0.145f, 0.184f, 1));
    label->set_billboard_mode(Label3D::BillboardMode::Enabled);
    auto *sparks = owned_child<CPUParticles3D>(root.get(), "CheckpointBits");
    sparks->emitter().amount = 7;
    sparks->emitter().lifetime = 0.62f;
    sparks->emitter().one_shot = true;
    sparks->emitter().local_coords = false;
    sparks->emitter().emission_shape = ParticleEmitter::Shape::Sphere;
    // The ramp is a list of pairs; the last stop's zero alpha is checked later as a sign that the
    // order and the values both survive.
    sparks->emitter().color_ramp = {{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}};
    sparks->set_visibility_aabb(AABB({-2, -1, -2}, {4, 3, 4}));
    auto env = std::make_shared<Environment>();
    env->ambient_light_color = Color(0.9f, 0.95f, 1.0f, 1);
    env->ambient_light_energy = 0.65f;
    env->background_mode = Environment::Background::Sky;
    owned_child<WorldEnvironment>(root.get(), "Environment")->set_environment(env);
    auto *motes = owned_child<MultiMeshInstance3D>(root.get(), "Motes");
    // This is the deepest nesting here: the node holds a MultiMesh, which in turn holds a BoxMesh,
    // and all three must come back.
    auto mm = std::make_shared<MultiMesh>();
    mm->set_mesh(std::make_shared<BoxMesh>());
    // The count comes first because it makes the instances that the next calls write to. Only
    // instance 1 is changed, so its colour shows that data stays with its index.
    mm->set_instance_count(2);
    mm->set_instance_transform(1, Transform3D::from_origin({0, 2, 0}));
    mm->set_instance_color(1, Color(0, 1, 0, 1));
    motes->set_multimesh(mm);

    // The original tree stays alive next to the copy, as the outline colour is compared with the
    // original label further down.
    std::unique_ptr<Node> copy = repack(root.get());
    // Also catches a failed repack(), since casting a null pointer gives null. Later each node is
    // looked up by name and asserted before use, so a missing one ends the test instead of
    // crashing it.
    auto *view = dynamic_cast<SubViewport *>(copy.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->get_width(), 80);
    EXPECT_TRUE(view->get_transparent_background());
    EXPECT_EQ(view->get_msaa(), SubViewport::Msaa::X2);
    EXPECT_EQ(view->get_update_mode(), SubViewport::UpdateMode::Once);

    auto *sun2 = view->get_node<DirectionalLight3D>("Sun");
    ASSERT_NE(sun2, nullptr);
    EXPECT_FLOAT_EQ(sun2->get_energy(), 1.4f);
    EXPECT_TRUE(sun2->has_shadow());
    auto *camera2 = view->get_node<Camera3D>("Camera");
    ASSERT_NE(camera2, nullptr);
    EXPECT_EQ(camera2->get_projection(), Camera3D::ProjectionType::Orthogonal);
    EXPECT_FLOAT_EQ(camera2->get_far(), 4000000.0f);
    auto *label2 = view->get_node<Label3D>("CreatorText");
    ASSERT_NE(label2, nullptr);
    EXPECT_EQ(label2->get_text(), "Hello");
    EXPECT_EQ(label2->get_font_size(), 80);
    EXPECT_FLOAT_EQ(label2->get_pixel_size(), 0.012f);
    EXPECT_EQ(label2->get_billboard_mode(), Label3D::BillboardMode::Enabled);
    EXPECT_TRUE(label2->get_outline_modulate().is_equal_approx(label->get_outline_modulate()));
    auto *sparks2 = view->get_node<CPUParticles3D>("CheckpointBits");
    ASSERT_NE(sparks2, nullptr);
    EXPECT_EQ(sparks2->emitter().amount, 7);
    EXPECT_TRUE(sparks2->emitter().one_shot);
    EXPECT_FALSE(sparks2->emitter().local_coords);
    EXPECT_EQ(sparks2->emitter().emission_shape, ParticleEmitter::Shape::Sphere);
    // The size is asserted because element 1 is read straight after.
    ASSERT_EQ(sparks2->emitter().color_ramp.size(), 2u);
    EXPECT_FLOAT_EQ(sparks2->emitter().color_ramp[1].second.a, 0.0f);
    EXPECT_EQ(sparks2->get_visibility_aabb(), AABB({-2, -1, -2}, {4, 3, 4}));
    auto *env2 = view->get_node<WorldEnvironment>("Environment");
    ASSERT_NE(env2, nullptr);
    ASSERT_TRUE(env2->get_environment());
    EXPECT_FLOAT_EQ(env2->get_environment()->ambient_light_energy, 0.65f);
    EXPECT_EQ(env2->get_environment()->background_mode, Environment::Background::Sky);
    auto *motes2 = view->get_node<MultiMeshInstance3D>("Motes");
    ASSERT_NE(motes2, nullptr);
    ASSERT_TRUE(motes2->get_multimesh());
    EXPECT_EQ(motes2->get_multimesh()->get_instance_count(), 2);
    EXPECT_TRUE(motes2->get_multimesh()->get_instance_color(1).is_equal_approx(Color(0, 1, 0, 1)));
    // The mesh must return as a BoxMesh; a plain Mesh with the same triangles would fail the cast.
    EXPECT_TRUE(std::dynamic_pointer_cast<BoxMesh>(motes2->get_multimesh()->get_mesh()));
}

TEST(RenderClasses, ShaderMaterialKeepsItsShaderAndParametersOfTheRightKind) {
    // Both uniforms have defaults that differ from the values set below, so a copy that lost its
    // parameters would show 0.2, 0.8, 1.0 and 0.0 instead.
    auto shader = Shader::from_code(
        "uniform vec4 portal_color = vec4(0.2, 0.8, 1.0, 1.0);\nuniform float charge = 0.0;\n"
        "void fragment() { ALBEDO = portal_color.rgb; }");
    ASSERT_TRUE(shader);
    auto material = std::make_shared<ShaderMaterial>(shader);
    material->set_shader_parameter("portal_color", Color(1, 0, 0, 1));
    material->set_shader_parameter("charge", 0.75f);

    ClassDB &db = ClassDB::instance();
    // The true asks for a deep copy, which duplicates the shader along with the material. That is
    // why the pointers must differ below while the code is equal.
    ResourceRef copy_ref = db.duplicate(ResourceRef(material), true);
    auto copy = copy_ref.get<ShaderMaterial>();
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->get_shader());
    EXPECT_NE(copy->get_shader(), shader) << "a deep copy has a shader of its own";
    EXPECT_EQ(copy->get_shader()->code(), shader->code());
    // std::get throws if the variant holds another type, so these lines check the kind of each
    // parameter as well as its value.
    EXPECT_TRUE(std::get<Color>(copy->get_shader_parameter("portal_color"))
                    .is_equal_approx(Color(1, 0, 0, 1)));
    EXPECT_FLOAT_EQ(std::get<float>(copy->get_shader_parameter("charge")), 0.75f);

    // A stored value of the wrong kind is left out rather than misread.
    VariantDictionary bad;
    bad[Variant("charge")] = Variant(std::string("high"));
    // Setting the property succeeds as a whole even though its one entry is dropped. The float
    // parameter keeps its earlier 0.75 and does not fall back to the shader's default of 0.
    EXPECT_TRUE(db.set(copy_ref, "shader_parameters", Variant(bad)));
    EXPECT_FLOAT_EQ(std::get<float>(copy->get_shader_parameter("charge")), 0.75f);
}
