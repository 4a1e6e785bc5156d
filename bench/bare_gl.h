// The baseline of the frame benches: meshes drawn with plain GL, one lit program and one draw per
// surface, into whatever framebuffer the bench has bound. The bench owns its target (sampling,
// size, read-back), so each baseline matches the target the game draws into.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/math/color.h"
#include "engine/render/mesh.h"
#include "engine/render/standard_material.h"

namespace velmora_bench {

// Collects surfaces through add() and replays the whole list on each draw(). The list only grows,
// so surfaces are added once and then drawn for as many frames as needed. Construction, add(),
// draw() and destruction all issue GL calls and need the same context current. Meshes are
// recognised by address, so a mesh must stay alive for as long as add() is still being called.
class BareGl {
public:
    explicit BareGl(bool gles) {
        const char *version =
            gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
        // GLSL wants the version line ahead of other code, so the prefix goes first and one shader
        // body serves both desktop GL and GLES.
        std::string vs = std::string(version) + R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_view_projection;
uniform mat4 u_model;
out vec3 v_normal;
void main() {
    v_normal = mat3(u_model) * a_normal;
    gl_Position = u_view_projection * u_model * vec4(a_position, 1.0);
})";
        // Light is a constant 0.3 plus the cosine term: a channel of 0.5 gives 0.15 facing away
        // and 0.65 facing the light. `u_to_light` is not normalised here, so callers pass a unit
        // vector.
        std::string fs = std::string(version) + R"(
in vec3 v_normal;
uniform vec4 u_color;
uniform vec3 u_to_light;
out vec4 o_color;
void main() {
    float lit = max(dot(normalize(v_normal), u_to_light), 0.0);
    o_color = vec4(u_color.rgb * (0.3 + lit), u_color.a);
})";
        _program = glCreateProgram();
        for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, &vs}, {GL_FRAGMENT_SHADER, &fs}}) {
            GLuint shader = glCreateShader(kind);
            const char *source = text->c_str();
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(_program, shader);
            // An attached shader is only marked for deletion, and goes away with the program.
            glDeleteShader(shader);
        }
        glLinkProgram(_program);
        GLint linked = 0;
        // Compile status is not queried separately: a shader that failed to compile also fails the
        // link, so linked() covers both.
        glGetProgramiv(_program, GL_LINK_STATUS, &linked);
        _linked = linked != 0;
    }

    ~BareGl() {
        for (auto &[key, gpu] : _meshes) {
            glDeleteVertexArrays(1, &gpu.vao);
            glDeleteBuffers(2, gpu.buffers);
        }
        glDeleteProgram(_program);
    }

    BareGl(const BareGl &) = delete;
    BareGl &operator=(const BareGl &) = delete;

    bool linked() const { return _linked; }
    int draws() const { return static_cast<int>(_draws.size()); }

    // One draw of surface `index` of `mesh` (uploaded once per mesh and surface) in the
    // material's albedo colour, white when it has none.
    void add(const engine::Mesh &mesh, int index, const glm::mat4 &model,
             const engine::Material *material) {
        // Three instances of one mesh surface make one upload and three draws. `index` must name
        // an existing surface, since the result is dereferenced.
        auto [it, fresh] = _meshes.try_emplace({&mesh, index});
        if (fresh) it->second = upload(*mesh.surface(index));
        // The cast gives null for a null material as well as for another material type, so both
        // end up white.
        const auto *standard = dynamic_cast<const engine::StandardMaterial *>(material);
        _draws.push_back(
            {&it->second, model, standard ? standard->albedo_color : engine::Color(1, 1, 1)});
    }

    // Clears the bound framebuffer and draws every surface added, culled and depth-tested.
    void draw(const glm::mat4 &view_projection, const engine::Vector3 &to_light) {
        glClearColor(0.3f, 0.4f, 0.6f, 1.0f);
        // The renderer leaves its own (reversed) depth clear value behind.
        if (epoxy_is_desktop_gl())
            glClearDepth(1.0);
        else
            glClearDepthf(1.0f);
        // glClear obeys the depth mask, so with depth writes off the old depth values would
        // survive.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        // Pairs with the clear to 1.0: `view_projection` must map nearer surfaces to smaller depth
        // values.
        glDepthFunc(GL_LESS);
        // Which side is culled follows the glCullFace and glFrontFace state in force, which is not
        // set here.
        glEnable(GL_CULL_FACE);
        glUseProgram(_program);
        glUniformMatrix4fv(glGetUniformLocation(_program, "u_view_projection"), 1, GL_FALSE,
                           glm::value_ptr(view_projection));
        glUniform3f(glGetUniformLocation(_program, "u_to_light"), to_light.x, to_light.y,
                    to_light.z);
        GLint model = glGetUniformLocation(_program, "u_model");
        GLint color = glGetUniformLocation(_program, "u_color");
        for (const Draw &d : _draws) {
            glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(d.model));
            glUniform4f(color, d.color.r, d.color.g, d.color.b, d.color.a);
            glBindVertexArray(d.mesh->vao);
            glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr);
        }
        // Unbound so that a later element buffer binding cannot change the last mesh's vertex
        // array.
        glBindVertexArray(0);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
    }

private:
    // Plain handles without a destructor, so copying one frees nothing; ~BareGl deletes them.
    // `buffers[0]` holds vertices and `buffers[1]` indices.
    struct GpuMesh {
        GLuint vao = 0, buffers[2] = {};
        GLsizei count = 0;
    };
    // The matrix and colour are copied when added, so later changes to the instance or material do
    // not reach the draw.
    struct Draw {
        const GpuMesh *mesh;
        glm::mat4 model;
        engine::Color color;
    };

    // Packs position and normal into six floats per vertex and records the layout in a vertex
    // array. Three vertices without indices become 18 floats (72 bytes) and the indices 0, 1, 2.
    static GpuMesh upload(const engine::MeshSurface &surface) {
        GpuMesh gpu;
        const engine::MeshArrays &arrays = surface.arrays;
        std::vector<float> vertices;
        vertices.reserve(arrays.vertices.size() * 6);
        for (size_t i = 0; i < arrays.vertices.size(); ++i) {
            const engine::Vector3 &v = arrays.vertices[i];
            // A vertex beyond the end of the normals gets an upward one, which keeps the stride
            // constant.
            const engine::Vector3 n =
                i < arrays.normals.size() ? arrays.normals[i] : engine::Vector3(0, 1, 0);
            vertices.insert(vertices.end(), {v.x, v.y, v.z, n.x, n.y, n.z});
        }
        std::vector<uint32_t> indices = arrays.indices;
        // Generated sequential indices let draw() use glDrawElements for every surface.
        if (indices.empty())
            for (uint32_t i = 0; i < arrays.vertices.size(); ++i) indices.push_back(i);
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(2, gpu.buffers);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STATIC_DRAW);
        // The vertex array records this binding, so it must be bound first and this buffer left
        // bound until it is released.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The attribute captures the buffer now bound to GL_ARRAY_BUFFER. The stride is 24 bytes,
        // with the normal starting at byte 12.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<void *>(3 * sizeof(float)));
        glBindVertexArray(0);
        gpu.count = static_cast<GLsizei>(indices.size());
        return gpu;
    }

    GLuint _program = 0;
    bool _linked = false;
    // Draws point at these values, so the container must keep element addresses stable as it
    // grows, which std::map does.
    std::map<std::pair<const engine::Mesh *, int>, GpuMesh> _meshes;
    std::vector<Draw> _draws;
};

}  // namespace velmora_bench
