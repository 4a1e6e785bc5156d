/*
 * Checks that shader source text becomes typed uniforms and render flags, that unusable text is
 * refused with a message, and that a material guards its parameters by name and type. The first
 * two tests call Shader::from_code and look at the shader it gives or at the error string it
 * fills. The last one hands a parsed shader to a ShaderMaterial, so the default it reads back
 * there has passed through the parser as well.
 */
#include "engine/render/shader.h"

#include <gtest/gtest.h>

#include "engine/render/shader_material.h"

using namespace engine;

TEST(Shader, ReadsParametersDefaultsAndRenderModes) {
    std::string error;
    auto shader = Shader::from_code(R"(
render_mode unshaded, blend_mix, cull_disabled;
uniform vec4 field_color : source_color = vec4(0.1, 0.2, 0.3, 1.0);
uniform vec3 direction = vec3(0.0, 1.0, 0.0);
uniform float charge = 0.25;
uniform sampler2D pattern;
void fragment() { ALBEDO = field_color.rgb * charge; }
)",
                                    &error);
    ASSERT_TRUE(shader) << error;
    EXPECT_TRUE(shader->unshaded());
    EXPECT_TRUE(shader->blend());
    EXPECT_TRUE(shader->cull_disabled());
    EXPECT_FALSE(shader->depth_test_disabled());
    // The sampler counts as a uniform although it has no default: field_color, direction, charge
    // and pattern make four.
    ASSERT_EQ(shader->uniforms().size(), 4u);
    EXPECT_EQ(std::get<Color>(shader->find_uniform("field_color")->default_value),
              Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(std::get<Vector3>(shader->find_uniform("direction")->default_value),
              Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(std::get<float>(shader->find_uniform("charge")->default_value), 0.25f);
    // GLSL ES takes no initialisers or hints: the compiled text has none.
    EXPECT_EQ(shader->glsl().find("= 0.25"), std::string::npos);
    EXPECT_EQ(shader->glsl().find("source_color"), std::string::npos);
    EXPECT_EQ(shader->glsl().find("render_mode"), std::string::npos);
}

TEST(Shader, RefusesSourcesItCannotUse) {
    struct Case {
        const char *why, *code;
    };
    // Each source breaks a single rule, so a refusal can be tied to the reason printed with it.
    for (auto [why, code] : std::initializer_list<Case>{
             {"unknown render mode", "render_mode glow_everything;\nvoid fragment() {}"},
             {"unsupported type", "uniform mat4 m;\nvoid fragment() {}"},
             {"unreadable default", "uniform float f = banana;\nvoid fragment() {}"},
             {"wrong component count", "uniform vec3 v = vec3(1.0, 2.0);\nvoid fragment() {}"},
             {"declared twice", "uniform float f;\nuniform float f;\nvoid fragment() {}"},
             {"no fragment function", "uniform float f;"}}) {
        // Declared inside the loop so that text left by an earlier case cannot satisfy the check
        // for a message.
        std::string error;
        EXPECT_FALSE(Shader::from_code(code, &error)) << why;
        EXPECT_FALSE(error.empty()) << why;
    }
}

TEST(ShaderMaterial, SetsOnlyKnownParametersOfTheRightType) {
    auto shader = Shader::from_code(
        "uniform float charge = 0.5;\nuniform vec4 portal_color;\nvoid fragment() {}");
    ASSERT_TRUE(shader);
    ShaderMaterial m(shader);
    EXPECT_FLOAT_EQ(std::get<float>(m.get_shader_parameter("charge")), 0.5f);
    // The integer 1 is taken for a float uniform and reads back as 1.0f, while a Vector3 for the
    // same uniform is refused.
    EXPECT_TRUE(m.set_shader_parameter("charge", 1));
    EXPECT_FLOAT_EQ(std::get<float>(m.get_shader_parameter("charge")), 1.0f);
    EXPECT_FALSE(m.set_shader_parameter("charge", Vector3(1, 2, 3)));
    EXPECT_FALSE(m.set_shader_parameter("no_such_name", 1.0f));
    EXPECT_TRUE(m.set_shader_parameter("portal_color", Color(1, 0, 0, 1)));
    EXPECT_FALSE(m.is_transparent());

    // A portal's own copy takes its colour without recolouring the others.
    auto copy = std::dynamic_pointer_cast<ShaderMaterial>(m.duplicate());
    ASSERT_TRUE(copy);
    // The copy points at the same shader object; its parameter values are what it has for itself.
    EXPECT_EQ(copy->get_shader(), shader);
    EXPECT_TRUE(copy->set_shader_parameter("portal_color", Color(0, 1, 0, 1)));
    EXPECT_TRUE(std::get<Color>(m.get_shader_parameter("portal_color"))
                    .is_equal_approx(Color(1, 0, 0, 1)));
    // charge was set to 1 before the duplication, so the copy carries the set value and not the
    // shader's default of 0.5.
    EXPECT_FLOAT_EQ(std::get<float>(copy->get_shader_parameter("charge")), 1.0f);
}
