/*
 * Turns project shader text into render flags, a list of typed uniforms with default values, and
 * plain GLSL. from_code() first cuts out the render_mode statement, then rewrites the uniform
 * declarations it recognises and copies the text between them unchanged. set_code() runs the same
 * parse and takes over the result only when it succeeds. GLSL itself is not checked here, so
 * syntax errors surface when the program is compiled.
 */
#include "engine/render/shader.h"

#include <regex>
#include <sstream>

#include "engine/render/render_resource_id.h"

namespace engine {

Shader::Shader() : _resource_id(next_render_resource_id()) {}

namespace {

// Leaves type untouched when the name is not in the table; from_code() then rejects the shader.
bool parse_type(const std::string &name, Shader::UniformType &type) {
    static const std::pair<const char *, Shader::UniformType> table[] = {
        {"float", Shader::UniformType::Float},        {"int", Shader::UniformType::Int},
        {"bool", Shader::UniformType::Bool},          {"vec2", Shader::UniformType::Vec2},
        {"vec3", Shader::UniformType::Vec3},          {"vec4", Shader::UniformType::Vec4},
        {"sampler2D", Shader::UniformType::Sampler2D}};
    for (auto &[n, t] : table)
        if (name == n) {
            type = t;
            return true;
        }
    return false;
}

// The C++ type returned matters as much as the zero, since a uniform declared without a default
// keeps this value.
ShaderValue zero_of(Shader::UniformType type) {
    switch (type) {
        case Shader::UniformType::Float:
            return 0.0f;
        case Shader::UniformType::Int:
            return 0;
        case Shader::UniformType::Bool:
            return false;
        case Shader::UniformType::Vec2:
            return Vector2();
        case Shader::UniformType::Vec3:
            return Vector3();
        case Shader::UniformType::Vec4:
            // All four components are spelled out so that alpha is zero too.
            return Color(0, 0, 0, 0);
        case Shader::UniformType::Sampler2D:
            return std::shared_ptr<Texture>();
    }
    return 0.0f;
}

// Reads a literal default: a number, true/false, or vecN(a, b, ...) with one or N numbers.
bool parse_default(Shader::UniformType type, std::string text, ShaderValue &out) {
    std::vector<float> numbers;
    std::smatch m;
    // The list may not contain a closing parenthesis, so nested calls do not match. Numbers must
    // end in a digit: .5 and 1e-3 pass, 1. and 0.5f do not.
    static const std::regex vec_re(R"(^\s*vec([234])\s*\(([^)]*)\)\s*$)");
    static const std::regex num_re(R"(^\s*([-+]?[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?)\s*$)");
    if (std::regex_match(text, m, vec_re)) {
        std::stringstream list(m[2].str());
        std::string item;
        while (std::getline(list, item, ',')) {
            std::smatch n;
            if (!std::regex_match(item, n, num_re)) return false;
            numbers.push_back(std::stof(n[1].str()));
        }
        size_t want = static_cast<size_t>(m[1].str()[0] - '0');
        // A single number fills the vector as in GLSL: vec3(0.5) becomes 0.5, 0.5, 0.5. Two
        // numbers in a vec3 fail the next check.
        if (numbers.size() == 1) numbers.assign(want, numbers[0]);
        if (numbers.size() != want) return false;
    } else if (std::regex_match(text, m, num_re)) {
        numbers.push_back(std::stof(m[1].str()));
    } else if (type == Shader::UniformType::Bool && (text.find("true") != std::string::npos ||
                                                     text.find("false") != std::string::npos)) {
        out = text.find("true") != std::string::npos;
        return true;
    } else {
        return false;
    }
    // The count must fit the declared type, so a vec3 takes neither a bare 1.0 nor a vec2 literal.
    // An int drops its fraction, 2.9 becoming 2. A bool or sampler2D given numbers ends in the
    // default case and is refused.
    switch (type) {
        case Shader::UniformType::Float:
            if (numbers.size() != 1) return false;
            out = numbers[0];
            return true;
        case Shader::UniformType::Int:
            if (numbers.size() != 1) return false;
            out = static_cast<int>(numbers[0]);
            return true;
        case Shader::UniformType::Vec2:
            if (numbers.size() != 2) return false;
            out = Vector2(numbers[0], numbers[1]);
            return true;
        case Shader::UniformType::Vec3:
            if (numbers.size() != 3) return false;
            out = Vector3(numbers[0], numbers[1], numbers[2]);
            return true;
        case Shader::UniformType::Vec4:
            if (numbers.size() != 4) return false;
            out = Color(numbers[0], numbers[1], numbers[2], numbers[3]);
            return true;
        default:
            return false;
    }
}

}  // namespace

// Parsing into a separate object keeps this shader unchanged on failure. After a success, pointers
// obtained earlier from find_uniform() must not be used.
bool Shader::set_code(const std::string &code, std::string *error) {
    std::shared_ptr<Shader> parsed = from_code(code, error);
    if (!parsed) return false;
    *this = std::move(*parsed);  // with the new shader's resource id
    return true;
}

// Returns null on failure and stores the reason if error is given; on success error is not
// written, so callers should test the result.
std::shared_ptr<Shader> Shader::from_code(const std::string &code, std::string *error) {
    auto fail = [&](const std::string &why) -> std::shared_ptr<Shader> {
        if (error) *error = why;
        return nullptr;
    };
    auto shader = std::make_shared<Shader>();
    shader->_code = code;
    std::string text = code;

    // The statement is not GLSL and must leave the text before compiling; only the first one is
    // looked for.
    static const std::regex mode_re(R"(render_mode\s+([^;]*);)");
    std::smatch m;
    if (std::regex_search(text, m, mode_re)) {
        std::stringstream list(m[1].str());
        std::string item;
        while (std::getline(list, item, ',')) {
            // Stripping whitespace lets "unshaded, blend_mix" match the exact comparisons below.
            item = std::regex_replace(item, std::regex(R"(\s+)"), "");
            if (item == "unshaded")
                shader->_unshaded = true;
            else if (item == "blend_mix")
                shader->_blend = true;
            else if (item == "cull_disabled")
                shader->_cull_disabled = true;
            else if (item == "depth_test_disabled")
                shader->_depth_test_disabled = true;
            else if (item == "shadows_disabled")
                shader->_shadows_disabled = true;
            else
                return fail("unknown render mode: " + item);
        }
        // The match refers into text, so the joined string is built before the assignment replaces
        // it; m must not be read again until the next search.
        text = m.prefix().str() + m.suffix().str();
    }

    // uniform <type> <name> [: hint] [= default];
    static const std::regex uniform_re(
        R"(uniform\s+(\w+)\s+(\w+)\s*(:\s*[\w\s,()]*?)?\s*(=\s*([^;]+))?;)");
    std::string glsl;
    // Marks the first character not yet copied. It points into text, which therefore must not
    // change during the loop.
    auto begin = text.cbegin();
    while (std::regex_search(begin, text.cend(), m, uniform_re)) {
        Uniform u;
        if (!parse_type(m[1].str(), u.type)) return fail("unsupported uniform type: " + m[1].str());
        u.name = m[2].str();
        if (shader->find_uniform(u.name)) return fail("uniform declared twice: " + u.name);
        u.default_value = zero_of(u.type);
        // Group 5 is the default without its equals sign; when absent, the zero value stays.
        if (m[5].matched && !parse_default(u.type, m[5].str(), u.default_value))
            return fail("unreadable default for uniform " + u.name);
        shader->_uniforms.push_back(u);
        // Drops hint and default, as GLSL has no hints and GLSL ES no uniform initialisers:
        // "uniform float speed : range(0, 1) = 0.5;" becomes "uniform float speed;", with 0.5 kept
        // in default_value.
        glsl += std::string(begin, m[0].first) + "uniform " + m[1].str() + " " + u.name + ";";
        begin = m[0].second;
    }
    // Copies the rest after the last declaration, or the whole text when there was none.
    glsl += std::string(begin, text.cend());
    // The assembled main() calls fragment(), so text without that word could not link.
    if (glsl.find("fragment") == std::string::npos) return fail("no fragment() function");
    shader->_glsl = glsl;
    return shader;
}

// The pointer refers into this shader's own list and is null for an unknown name.
const Shader::Uniform *Shader::find_uniform(const std::string &name) const {
    for (const auto &u : _uniforms)
        if (u.name == name) return &u;
    return nullptr;
}

}  // namespace engine
