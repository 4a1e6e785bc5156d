/*
 * Draws a World3D into a RenderTarget. render() gathers visible instances into records and draw
 * items, merges them into instanced batches, then runs the shadow, opaque, sky, transparent and
 * overlay passes. The steps share a FrameDraw that lives for one call, while _globals, the GPU
 * caches and the shadow map stay in the renderer. Mesh and texture copies are keyed by resource
 * id, refreshed when the version changes and dropped once their owner expires. The shadow light
 * must be chosen and fitted before gathering, and the batches uploaded before a pass draws them. A
 * GL context must be current throughout, destruction included.
 */
#include "engine/render/renderer_3d.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/scene_shader_source.h"
#include "engine/render/shader_material.h"

namespace engine {

namespace {

constexpr int FLOATS_PER_VERTEX = 12;  // position 3, normal 3, uv 2, colour 4
// The albedo and panorama textures share unit 0, so drawing the sky displaces a material's
// texture; _sky_pass makes the materials bind again. Unit 1 is kept for the shadow map, and custom
// shader textures start at 2 to stay clear of it.
constexpr int ALBEDO_UNIT = 0, SHADOW_UNIT = 1, FIRST_CUSTOM_UNIT = 2, PANORAMA_UNIT = 0;

float srgb_to_linear(float c) {
    // Negative input is clamped to 0. The curve is linear up to 0.04045 and a power above it, so
    // 0.5 becomes about 0.214. Values above 1 are not clamped.
    if (c <= 0.0f) return 0.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Vector3 linear_rgb(const Color &c, float energy = 1.0f) {
    return Vector3(srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)) * energy;
}

// The view frustum's four side planes, enough to cull: a box behind the camera fails them too.
struct Frustum {
    // Each plane holds an inward normal in xyz and an offset in w. They are not normalised,
    // because intersects() looks at the sign of the distance alone.
    glm::vec4 planes[4];

    // A point is inside when -w <= x <= w and -w <= y <= w in clip space. Row 3 plus row 0 dotted
    // with the point gives w + x, which is negative beyond the left side; the other planes follow
    // the same way. glm stores columns, so the lambda picks element i of each column to form a
    // row.
    explicit Frustum(const glm::mat4 &m) {
        auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes[0] = row(3) + row(0);
        planes[1] = row(3) - row(0);
        planes[2] = row(3) + row(1);
        planes[3] = row(3) - row(1);
    }

    // Conservative test: a box is rejected when it lies wholly outside one plane, so a box near a
    // frustum corner may pass although it is not visible. With plane (1, 0, 0, 1), a box from x =
    // -3 to -2 has its farthest corner at -2, giving -1, and is rejected.
    bool intersects(const AABB &box) const {
        for (const glm::vec4 &p : planes) {
            // The corner farthest along the plane normal.
            glm::vec3 corner(p.x >= 0 ? box.position.x + box.size.x : box.position.x,
                             p.y >= 0 ? box.position.y + box.size.y : box.position.y,
                             p.z >= 0 ? box.position.z + box.size.z : box.position.z);
            if (glm::dot(glm::vec3(p), corner) + p.w < 0.0f) return false;
        }
        return true;
    }
};

// The setters skip uniforms the program does not have, which lets one binding routine serve every
// feature combination. glUniform writes to the program in use, so p must be the current one.
void set_vec3(GlProgram &p, const char *name, const Vector3 &v) {
    int loc = p.location(name);
    if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}

void set_float(GlProgram &p, const char *name, float v) {
    int loc = p.location(name);
    if (loc >= 0) glUniform1f(loc, v);
}

void set_int(GlProgram &p, const char *name, int v) {
    int loc = p.location(name);
    if (loc >= 0) glUniform1i(loc, v);
}

}  // namespace

// A plain handle bundle, copied by value into GpuMesh::surfaces. It has no destructor, so the GL
// names are freed by GpuMesh::release().
struct Renderer3D::GpuSurface {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    bool indexed = false;
    GLenum mode = GL_TRIANGLES;
};

struct Renderer3D::GpuMesh {
    // A weak reference, so the cache does not keep a mesh alive; _collect_garbage drops the entry
    // once it expires.
    std::weak_ptr<const Mesh> owner;
    uint64_t version = 0;
    std::vector<GpuSurface> surfaces;

    // Must be called before the entry is erased or rebuilt, since destroying a GpuMesh frees no GL
    // objects. It also invalidates GpuSurface pointers taken from this mesh.
    void release() {
        for (GpuSurface &s : surfaces) {
            if (s.vao) glDeleteVertexArrays(1, &s.vao);
            if (s.vbo) glDeleteBuffers(1, &s.vbo);
            if (s.ibo) glDeleteBuffers(1, &s.ibo);
        }
        surfaces.clear();
    }
};

// The cached GL copy of a Texture, with the same owner and version scheme as GpuMesh. External
// textures get no entry, so the renderer does not delete them.
struct Renderer3D::GpuTexture {
    std::weak_ptr<const Texture> owner;
    uint64_t version = 0;
    GLuint id = 0;
};

// One instance as the vertex shader receives it: a column-major matrix, then a colour. It is
// uploaded as raw bytes, 20 floats or 80 bytes, so a change of layout must be matched by the
// offsets in _draw_batch.
struct Renderer3D::Record {
    float model[16];
    float color[4];
};

// One surface of one instance or multimesh, waiting to be sorted. first and count select its run
// in FrameDraw::records; shadow casters leave program and material null because they share one
// depth program.
struct Renderer3D::Item {
    int pass;  // 0 opaque, 1 transparent, 2 no depth test
    int priority;
    // Distance of the box centre from the camera along its forward axis, used to order the blended
    // passes.
    float depth;
    GlProgram *program;
    const Material *material;
    GpuSurface *surface;
    CullMode cull;
    uint32_t first, count;  // records
};

// A run of items merged into one instanced draw. offset counts records in the uploaded buffer, not
// in FrameDraw::records, because _batch copies the records into sorted order.
struct Renderer3D::Batch {
    int pass;
    GlProgram *program;
    const Material *material;
    GpuSurface *surface;
    CullMode cull;
    uint32_t offset = 0, count = 0;  // in the uploaded instance buffer
};

Renderer3D::Renderer3D(bool gles, bool clip_control) : _gles(gles), _clip_control(clip_control) {
    // Unshaded magenta takes the place of a material whose shader is missing or failed to build.
    _error_material.albedo_color = Color(1, 0, 1, 1);
    _error_material.unshaded = true;
    glGenBuffers(1, &_instance_buffer);
    glGenVertexArrays(1, &_sky_vao);
    // A single white texel stands in for null or empty textures, so a shader that multiplies by
    // the sample is unaffected.
    glGenTextures(1, &_white_texture);
    glBindTexture(GL_TEXTURE_2D, _white_texture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, which this texture lacks; without this it
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

Renderer3D::~Renderer3D() {
    // Cached entries hold raw GL names without destructors, so they are freed explicitly before
    // the maps go away.
    for (auto &[id, mesh] : _meshes) mesh->release();
    for (auto &[id, tex] : _textures) glDeleteTextures(1, &tex->id);
    _programs.clear();
    if (_instance_buffer) glDeleteBuffers(1, &_instance_buffer);
    if (_sky_vao) glDeleteVertexArrays(1, &_sky_vao);
    if (_white_texture) glDeleteTextures(1, &_white_texture);
    if (_shadow_fbo) glDeleteFramebuffers(1, &_shadow_fbo);
    if (_shadow_texture) glDeleteTextures(1, &_shadow_texture);
}

// Runs at the start of a frame, before _gather stores pointers to cached surfaces, so an erased
// entry cannot leave a draw item dangling.
void Renderer3D::_collect_garbage() {
    for (auto it = _meshes.begin(); it != _meshes.end();) {
        if (it->second->owner.expired()) {
            // GL may hand the freed names to a later mesh, and the heap may reuse the address.
            // Counting the release changes the shadow inputs, so a new mesh that looks the same by
            // name and address still gets a fresh shadow map.
            ++_gpu_uploads;
            it->second->release();
            it = _meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->owner.expired()) {
            glDeleteTextures(1, &it->second->id);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns the GPU copy of one surface, uploading all surfaces of the mesh when it is new or its
// version has changed. The pointer stays valid until the mesh is rebuilt or collected: other
// meshes entering the cache do not move it, as each GpuMesh has its own allocation.
Renderer3D::GpuSurface *Renderer3D::_gpu_surface(const Mesh &mesh, int index) {
    auto &slot = _meshes[mesh.resource_id()];
    if (!slot) slot = std::make_unique<GpuMesh>();
    GpuMesh &gpu = *slot;
    uint64_t version = mesh.version();
    if (gpu.version != version || gpu.surfaces.empty()) {
        // Part of the shadow inputs, so edited geometry redraws the shadow map even when the
        // instances stand still.
        ++_gpu_uploads;
        gpu.release();
        gpu.owner = mesh.weak_from_this();
        gpu.version = version;
        std::vector<float> data;
        for (int s = 0; s < mesh.get_surface_count(); ++s) {
            const MeshArrays &a = mesh.surface(s)->arrays;
            GpuSurface out;
            out.mode = mesh.surface(s)->primitive == PrimitiveType::Lines ? GL_LINES : GL_TRIANGLES;
            data.clear();
            data.reserve(a.vertices.size() * FLOATS_PER_VERTEX);
            for (size_t i = 0; i < a.vertices.size(); ++i) {
                Vector3 p = a.vertices[i];
                // Shorter or missing attribute arrays are filled per vertex: normal up, uv zero,
                // colour white. Each vertex therefore has all 12 floats, and one layout serves
                // every mesh.
                Vector3 n = i < a.normals.size() ? a.normals[i] : Vector3(0, 1, 0);
                Vector2 uv = i < a.uvs.size() ? a.uvs[i] : Vector2();
                Color c = i < a.colors.size() ? a.colors[i] : Color(1, 1, 1, 1);
                data.insert(data.end(),
                            {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
            }
            glGenVertexArrays(1, &out.vao);
            glBindVertexArray(out.vao);
            glGenBuffers(1, &out.vbo);
            glBindBuffer(GL_ARRAY_BUFFER, out.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                         data.data(), GL_STATIC_DRAW);
            // Twelve floats make 48 bytes; the attributes start at floats 0, 3, 6 and 8, in the
            // order the data was inserted.
            const GLsizei stride = FLOATS_PER_VERTEX * sizeof(float);
            const int sizes[4] = {3, 3, 2, 4};
            size_t offset = 0;
            for (int attr = 0; attr < 4; ++attr) {
                glEnableVertexAttribArray(attr);
                glVertexAttribPointer(attr, sizes[attr], GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void *>(offset * sizeof(float)));
                offset += sizes[attr];
            }
            // Attributes 4 to 7 carry the model matrix columns and 8 the colour, advancing once
            // per instance. Their pointers are left to _draw_batch, as they depend on where the
            // batch sits in the instance buffer.
            for (int attr = 4; attr <= 8; ++attr) {
                glEnableVertexAttribArray(attr);
                glVertexAttribDivisor(attr, 1);
            }
            if (!a.indices.empty()) {
                glGenBuffers(1, &out.ibo);
                // The vertex array remembers the element buffer binding, so this must happen while
                // out.vao is bound; _draw_batch then needs to bind just the vertex array.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.ibo);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                             static_cast<GLsizeiptr>(a.indices.size() * sizeof(uint32_t)),
                             a.indices.data(), GL_STATIC_DRAW);
                out.indexed = true;
                out.count = static_cast<GLsizei>(a.indices.size());
            } else {
                out.count = static_cast<GLsizei>(a.vertices.size());
            }
            glBindVertexArray(0);
            gpu.surfaces.push_back(out);
        }
    }
    // A bad index or an empty surface yields null, which _gather takes as nothing to draw.
    if (index < 0 || index >= static_cast<int>(gpu.surfaces.size())) return nullptr;
    GpuSurface *s = &gpu.surfaces[index];
    return s->count > 0 ? s : nullptr;
}

// Returns a GL name for sampling, uploading the pixels when the version has changed. An upload
// binds to whichever texture unit is active, so callers select their unit first, or they would
// overwrite another unit's texture. An external GL texture is passed through without caching.
uint32_t Renderer3D::texture_handle(const Texture *texture) {
    if (!texture) return _white_texture;
    if (texture->external_gl_texture()) return texture->external_gl_texture();
    if (texture->pixels().empty()) return _white_texture;
    auto &slot = _textures[texture->resource_id()];
    if (!slot) slot = std::make_unique<GpuTexture>();
    if (slot->version != texture->version()) {
        if (!slot->id) glGenTextures(1, &slot->id);
        slot->owner = texture->weak_from_this();
        slot->version = texture->version();
        glBindTexture(GL_TEXTURE_2D, slot->id);
        // Rows are passed without padding, whatever alignment earlier code left behind.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Rows arrive top first, so v = 0 is the top of the picture.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->get_width(), texture->get_height(), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, texture->pixels().data());
        GLint wrap = texture->get_repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        if (texture->get_filter()) {
            // The trilinear filter needs the full mipmap chain, so it is rebuilt with each upload.
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
    }
    return slot->id;
}

// Finds or builds the program for a feature set and an optional custom shader, with id 0 in the
// key meaning none. Returns null when the build fails, and the error is kept in
// _last_shader_error.
GlProgram *Renderer3D::_program(uint32_t features, const Shader *shader) {
    // Without clip control there is no reversed depth, so colour programs use logarithmic depth
    // instead. The depth-only program is exempt, since the shadow map has its own orthographic
    // projection.
    if (!_clip_control && !(features & SceneShaderSource::DEPTH_ONLY))
        features |= SceneShaderSource::LOG_DEPTH;
    auto key = std::make_pair(features, shader ? shader->resource_id() : 0);
    auto &slot = _programs[key];
    if (!slot) {
        // The slot must not stay empty: a failed build erases it below.
        auto program = std::make_unique<GlProgram>();
        std::string error;
        std::string custom = shader ? shader->glsl() : std::string();
        if (!program->build(SceneShaderSource::vertex(features, _gles),
                            SceneShaderSource::fragment(features, _gles, custom), &error)) {
            _last_shader_error = error;
            std::fprintf(stderr, "Shader build failed: %s\n", error.c_str());
            // Remembered by id, so _program_for and _bind_material switch to the error material
            // instead of building this shader again.
            if (shader) _broken_shaders[shader->resource_id()] = true;
            // slot refers into the map, so it must not be touched after this erase.
            _programs.erase(key);
            return nullptr;
        }
        slot = std::move(program);
    }
    return slot.get();
}

// Turns material settings into feature bits and fetches the matching program, so each combination
// compiles once and is then shared. A ShaderMaterial with a missing or broken shader falls through
// to the error material.
GlProgram *Renderer3D::_program_for(const Material *material, bool blend, uint32_t &features) {
    using S = SceneShaderSource;
    features = 0;
    if (blend) features |= S::BLEND;
    if (auto *sm = dynamic_cast<const ShaderMaterial *>(material)) {
        const Shader *shader = sm->get_shader().get();
        if (shader && !_broken_shaders.count(shader->resource_id())) {
            features |= S::CUSTOM;
            if (shader->unshaded()) features |= S::UNSHADED;
            if (shader->shadows_disabled()) features |= S::NO_SHADOW;
            if (GlProgram *p = _program(features, shader)) return p;
        }
        // The features are rebuilt from scratch, dropping CUSTOM and the shader's own flags but
        // keeping blending. The draw item still holds the original material, so _bind_material has
        // to make the same substitution.
        material = &_error_material;
        features = S::UNSHADED | (blend ? static_cast<uint32_t>(S::BLEND) : 0u);
    }
    auto *m = static_cast<const StandardMaterial *>(material);
    if (m->unshaded) features |= S::UNSHADED;
    if (m->vertex_color_use_as_albedo) features |= S::VERTEX_COLOR;
    if (m->albedo_texture) features |= S::ALBEDO_TEXTURE;
    if (m->uv1_triplanar) features |= S::TRIPLANAR;
    // World-space triplanar mapping is a variant of triplanar mapping, so it sets both bits even
    // when uv1_triplanar is off.
    if (m->uv1_world_triplanar) features |= S::TRIPLANAR | S::TRIPLANAR_WORLD;
    if (m->shadows_disabled) features |= S::NO_SHADOW;
    return _program(features, nullptr);
}

// Creates the depth texture, or resizes it when _fit_shadow picked another size. The texture and
// framebuffer names are kept across resizes.
void Renderer3D::_ensure_shadow_map() {
    if (_shadow_texture && _shadow_allocated == _shadow_used) return;
    // New storage has undefined contents, so the map must be redrawn even if the shadow inputs
    // have not changed.
    _shadow_valid = false;
    if (!_shadow_texture) glGenTextures(1, &_shadow_texture);
    glBindTexture(GL_TEXTURE_2D, _shadow_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, _shadow_used, _shadow_used, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling compares a reference depth with the stored one and returns how lit the point is. A
    // cleared texel of 1.0 therefore passes as lit for references up to 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!_shadow_fbo) glGenFramebuffers(1, &_shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadow_texture, 0);
    // The framebuffer has no colour attachment, so colour drawing and reading are switched off.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _shadow_allocated = _shadow_used;
}

// Sends the per-frame uniforms once per program and frame, using the frame stamp to skip repeats.
// The program must already be in use, and _globals must be final, since later changes in the same
// frame would not reach it.
void Renderer3D::_bind_globals(GlProgram &p) {
    if (p.frame_stamp == _frame) return;
    p.frame_stamp = _frame;
    // A material may have been edited since the last frame at the same address, so the pointer
    // comparison in _bind_material must not skip it.
    p.bound_material = nullptr;
    const Globals &g = _globals;
    int loc = p.location("u_view_projection");
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(g.view_projection));
    loc = p.location("u_light_matrix");
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(g.light_matrix));
    set_vec3(p, "u_camera_position", g.camera_position);
    set_int(p, "u_light_count", g.light_count);
    loc = p.location("u_light_direction[0]");
    if (loc >= 0) glUniform3fv(loc, 4, g.light_direction);
    loc = p.location("u_light_color[0]");
    if (loc >= 0) glUniform3fv(loc, 4, g.light_color);
    set_int(p, "u_shadow_light", g.shadow_light);
    set_int(p, "u_shadow_map", SHADOW_UNIT);
    set_float(p, "u_shadow_bias", g.shadow_bias);
    loc = p.location("u_shadow_texel");
    if (loc >= 0) glUniform2f(loc, g.shadow_texel, g.shadow_texel);
    set_vec3(p, "u_ambient", g.ambient);
    loc = p.location("u_fog");
    if (loc >= 0) glUniform4fv(loc, 1, g.fog);
    set_float(p, "u_time", g.time);
    set_float(p, "u_log_depth", g.log_depth);
}

// Sends a material's values to the program in use, skipping the work when that program last
// received the same material. The check compares addresses, so bound_material is cleared wherever
// the values or texture bindings may have gone stale.
void Renderer3D::_bind_material(GlProgram &p, const Material *material) {
    if (p.bound_material == material) return;
    p.bound_material = material;
    if (auto *sm = dynamic_cast<const ShaderMaterial *>(material)) {
        const Shader *shader = sm->get_shader().get();
        if (!shader || _broken_shaders.count(shader->resource_id())) {
            // Matches the fallback in _program_for: the current program was built for the error
            // material, so its values are sent.
            material = &_error_material;
        } else {
            // Each texture uniform the program uses takes the next unit, so two textures land on
            // units 2 and 3. Uniforms without a location take none.
            int unit = FIRST_CUSTOM_UNIT;
            for (const Shader::Uniform &u : shader->uniforms()) {
                int loc = p.location(u.name.c_str());
                if (loc < 0) continue;
                ShaderValue v = sm->get_shader_parameter(u.name);
                if (auto *f = std::get_if<float>(&v))
                    glUniform1f(loc, *f);
                else if (auto *i = std::get_if<int>(&v))
                    glUniform1i(loc, *i);
                else if (auto *b = std::get_if<bool>(&v))
                    glUniform1i(loc, *b ? 1 : 0);
                else if (auto *v2 = std::get_if<Vector2>(&v))
                    glUniform2f(loc, v2->x, v2->y);
                else if (auto *v3 = std::get_if<Vector3>(&v))
                    glUniform3f(loc, v3->x, v3->y, v3->z);
                else if (auto *c = std::get_if<Color>(&v))
                    glUniform4f(loc, c->r, c->g, c->b, c->a);
                else if (auto *t = std::get_if<std::shared_ptr<Texture>>(&v)) {
                    glActiveTexture(GL_TEXTURE0 + unit);
                    glBindTexture(GL_TEXTURE_2D, texture_handle(t->get()));
                    glUniform1i(loc, unit++);
                }
            }
            // Unit 0 is the resting state; a later texture_handle() upload would otherwise replace
            // the binding on the last custom unit.
            glActiveTexture(GL_TEXTURE0);
            return;
        }
    }
    auto *m = static_cast<const StandardMaterial *>(material);
    int loc = p.location("u_albedo");
    if (loc >= 0)
        glUniform4f(loc, m->albedo_color.r, m->albedo_color.g, m->albedo_color.b,
                    m->albedo_color.a);
    set_float(p, "u_metallic", m->metallic);
    set_float(p, "u_roughness", m->roughness);
    // Emission is converted to linear light and scaled by its energy; when disabled, zero is sent
    // so that the previous material's glow does not linger in the uniform.
    set_vec3(
        p, "u_emission",
        m->emission_enabled ? linear_rgb(m->emission, m->emission_energy_multiplier) : Vector3());
    set_vec3(p, "u_uv_scale", m->uv1_scale);
    set_vec3(p, "u_uv_offset", m->uv1_offset);
    set_float(p, "u_triplanar_sharpness", m->uv1_triplanar_sharpness);
    if (m->albedo_texture) {
        glActiveTexture(GL_TEXTURE0 + ALBEDO_UNIT);
        glBindTexture(GL_TEXTURE_2D, texture_handle(m->albedo_texture.get()));
        set_int(p, "u_albedo_texture", ALBEDO_UNIT);
        // GL-rendered textures have their bottom row first, while uploaded pixels arrive top row
        // first, so the shader is told which way up to read.
        set_int(p, "u_albedo_bottom_up", m->albedo_texture->external_gl_texture() ? 1 : 0);
    }
}

// Draws one batch by pointing the instance attributes at its run in the shared buffer, since the
// draw calls used here take no first-instance argument. A batch at offset 3 starts at byte 240.
// The pointers are stored in the mesh's vertex array, so they must be set again for each draw,
// with the instance buffer bound.
void Renderer3D::_draw_batch(const Batch &b) {
    glBindVertexArray(b.surface->vao);
    glBindBuffer(GL_ARRAY_BUFFER, _instance_buffer);
    const GLsizei stride = sizeof(Record);
    size_t base = static_cast<size_t>(b.offset) * sizeof(Record);
    for (int k = 0; k < 4; ++k)
        glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void *>(base + k * 4 * sizeof(float)));
    // The colour follows the 16 matrix floats, 64 bytes into the record.
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void *>(base + 16 * sizeof(float)));
    if (b.surface->indexed)
        glDrawElementsInstanced(b.surface->mode, b.surface->count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.count));
    else
        glDrawArraysInstanced(b.surface->mode, 0, b.surface->count, static_cast<GLsizei>(b.count));
    ++_stats.draw_calls;
}

// Fills the untouched background with one triangle, using the camera basis and field of view to
// give the shader a view direction. Does nothing for a transparent background, a missing
// environment or another background mode.
void Renderer3D::_draw_sky(const World3D &world, const CameraView &camera, float aspect,
                           const Frame &frame) {
    const Environment *env = world.get_environment().get();
    if (frame.transparent_background || !env ||
        env->background_mode != Environment::Background::Sky)
        return;
    if (!_sky_ready) {
        // Set before the build, so a failing sky shader is reported once and not compiled again
        // each frame.
        _sky_ready = true;
        std::string error;
        if (!_sky_program.build(SceneShaderSource::sky_vertex(_gles),
                                SceneShaderSource::sky_fragment(_gles), &error)) {
            _last_shader_error = error;
            std::fprintf(stderr, "Sky shader build failed: %s\n", error.c_str());
        }
    }
    if (!_sky_program.valid()) return;
    GlProgram &p = _sky_program;
    p.use();
    // Scale is stripped from the camera basis, so view directions depend on rotation alone.
    glm::mat3 basis = glm::mat3(camera.transform.basis.orthonormalized().to_glm());
    int loc = p.location("u_basis");
    if (loc >= 0) glUniformMatrix3fv(loc, 1, GL_FALSE, glm::value_ptr(basis));
    // Half the height of the view at distance 1, from a field of view in degrees: 90 degrees gives
    // 1, and an aspect of 2 then gives a half width of 2.
    float t = std::tan(camera.fov * 0.5f * 3.14159265359f / 180.0f);
    loc = p.location("u_half");
    if (loc >= 0) glUniform2f(loc, t * aspect, t);
    set_int(p, "u_ortho", camera.projection == CameraView::Projection::Orthogonal ? 1 : 0);
    bool panorama = env->sky_mode == Environment::SkyMode::Panorama && env->sky_panorama;
    set_int(p, "u_mode", panorama ? 2 : 1);
    set_vec3(p, "u_color", linear_rgb(env->background_color));
    set_vec3(p, "u_sky_top", linear_rgb(env->sky_top_color));
    set_vec3(p, "u_sky_horizon", linear_rgb(env->sky_horizon_color));
    set_vec3(p, "u_ground_bottom", linear_rgb(env->ground_bottom_color));
    set_vec3(p, "u_ground_horizon", linear_rgb(env->ground_horizon_color));
    set_float(p, "u_sky_curve", env->sky_curve);
    set_float(p, "u_ground_curve", env->ground_curve);
    set_float(p, "u_energy", env->sky_energy);
    glActiveTexture(GL_TEXTURE0 + PANORAMA_UNIT);
    glBindTexture(GL_TEXTURE_2D, texture_handle(panorama ? env->sky_panorama.get() : nullptr));
    set_int(p, "u_panorama", PANORAMA_UNIT);
    Vector3 fog = linear_rgb(env->fog_light_color);
    loc = p.location("u_fog");
    if (loc >= 0)
        glUniform4f(loc, fog.x, fog.y, fog.z, env->fog_enabled ? env->fog_sky_affect : 0.0f);
    set_float(p, "u_alpha", 1.0f);
    // Drawn after the opaque surfaces, onto the samples still at the cleared depth only.
    set_float(p, "u_far_depth", _clip_control ? 0.0f : 1.0f);
    glEnable(GL_DEPTH_TEST);
    // The sky is placed exactly at the cleared depth, so the equality test rejects pixels where an
    // opaque surface wrote depth. This value must agree with the clear in _begin_colour.
    glDepthFunc(GL_EQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The triangle's corners need no vertex data, but core profiles still require a bound vertex
    // array to draw.
    glBindVertexArray(_sky_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++_stats.draw_calls;
}

// What one frame draws, gathered once and read by every pass.
struct Renderer3D::FrameDraw {
    // These pointers are borrowed from render()'s arguments and the world, and are valid for that
    // call alone.
    const World3D *world = nullptr;
    const CameraView *camera = nullptr;
    RenderTarget *target = nullptr;
    const Frame *frame = nullptr;
    const Environment *env = nullptr;
    float aspect = 1.0f;
    const RenderLight *shadow_light = nullptr;
    // The light's box: casters outside it throw nothing into the view.
    glm::mat4 light_matrix{1.0f};
    // Instance data in gathering order. Items refer to it by index, since the vector may
    // reallocate while it grows.
    std::vector<Record> records;
    std::vector<Item> items, casters;
    std::vector<Batch> batches, shadow_batches;
    // Everything the shadow map is drawn from; the same bytes draw the same map.
    std::vector<unsigned char> shadow_inputs;
    // GL state carried from one colour pass to the next.
    GlProgram *current = nullptr;
    CullMode cull = CullMode::Back;
    // False means the GL cull state is unknown, so the next batch sets it whatever cull holds.
    bool cull_set = false;
};

// Runs the frame in a fixed order. _set_globals chooses the shadow light, _fit_shadow gives it a
// box, _gather culls against that box, and _batch uploads the records that the passes draw. Opaque
// surfaces come before the sky so that it fills what is left, and blended ones after it so that
// they mix with it. An empty target returns early with cleared statistics.
void Renderer3D::render(const World3D &world, const CameraView &camera, RenderTarget &target,
                        const Frame &frame) {
    _stats = Stats();
    if (target.width() <= 0 || target.height() <= 0) return;
    // The new number makes _bind_globals send the uniforms again for each program used in this
    // frame.
    ++_frame;
    _collect_garbage();
    FrameDraw f;
    f.world = &world;
    f.camera = &camera;
    f.target = &target;
    f.frame = &frame;
    f.env = world.get_environment().get();
    f.aspect = static_cast<float>(target.width()) / static_cast<float>(target.height());
    _set_globals(f);
    if (f.shadow_light) _fit_shadow(f);
    _gather(f);
    _batch(f);
    if (f.shadow_light) _shadow_pass(f);
    _begin_colour(f);
    _opaque_pass(f);
    _sky_pass(f);
    _transparent_pass(f);
    _overlay_pass(f);
    _end_colour(f);
}

// Rebuilds the uniforms shared by all programs from the camera, environment and lights, and
// records which light casts the shadow.
void Renderer3D::_set_globals(FrameDraw &f) {
    const CameraView &camera = *f.camera;
    Globals &g = _globals;
    g = Globals();
    glm::mat4 view = camera.view_matrix();
    g.view_projection = camera.projection_matrix(f.aspect, _clip_control) * view;
    g.camera_position = camera.transform.origin;
    g.time = static_cast<float>(f.frame->time);
    // Scale for logarithmic depth, 2 / log2(far + 1): a far distance of 1023 gives 0.2. The
    // maximum keeps a far plane set at or before the near plane from collapsing the range.
    g.log_depth = 2.0f / std::log2(std::max(camera.far, camera.near * 1.001f) + 1.0f);
    if (f.env) {
        g.ambient = linear_rgb(f.env->ambient_light_color, f.env->ambient_light_energy);
        if (f.env->fog_enabled) {
            Vector3 fog = linear_rgb(f.env->fog_light_color);
            g.fog[0] = fog.x, g.fog[1] = fog.y, g.fog[2] = fog.z,
            g.fog[3] = std::max(0.0f, f.env->fog_density);
        }
    }
    for (const RenderLight *light : f.world->lights()) {
        // The shader arrays have four places; the first four visible lights fill them and further
        // ones are ignored.
        if (!light->visible || g.light_count >= 4) continue;
        // Lights shine along their local -z, so +z points back toward the light.
        Vector3 to_light = light->transform.basis.z.normalized();
        Vector3 c = linear_rgb(light->color, light->energy);
        int i = g.light_count++;
        g.light_direction[i * 3] = to_light.x;
        g.light_direction[i * 3 + 1] = to_light.y;
        g.light_direction[i * 3 + 2] = to_light.z;
        g.light_color[i * 3] = c.x;
        g.light_color[i * 3 + 1] = c.y;
        g.light_color[i * 3 + 2] = c.z;
        // One shadow map exists, so the first shadow-casting light among those accepted gets it;
        // the others light without shadows.
        if (light->shadow_enabled && !f.shadow_light) {
            f.shadow_light = light;
            g.shadow_light = i;
        }
    }
}

// Chooses the shadow map size and builds an orthographic light projection around a sphere that
// encloses the covered part of the view. _globals receives the matrix, bias and texel size; f
// keeps a copy of the matrix for culling and the shadow pass.
void Renderer3D::_fit_shadow(FrameDraw &f) {
    const CameraView &camera = *f.camera;
    const RenderLight *light = f.shadow_light;
    Globals &g = _globals;
    // About one shadow texel per pixel across the view: a larger map costs fill and clears on
    // every frame without sharper shadows.
    int wanted = 256;
    while (wanted < std::max(f.target->width(), f.target->height()) && wanted < _shadow_size)
        wanted *= 2;
    // For a 1280 by 720 target the size doubles from 256 to 2048, if _shadow_size allows. The
    // minimum applies when _shadow_size is not reached exactly by doubling, or is below 256.
    _shadow_used = std::min(wanted, _shadow_size);
    // Fit the light's box around the part of the view the shadows cover.
    float reach = std::min(std::max(camera.far, camera.near), light->shadow_max_distance);
    Vector2 size(static_cast<float>(f.target->width()), static_cast<float>(f.target->height()));
    // The four screen corners at the near distance and again at the shadow reach outline the
    // covered volume.
    Vector3 corners[8];
    int k = 0;
    for (float d : {camera.near, reach})
        for (Vector2 px : {Vector2(0, 0), Vector2(size.x, 0), Vector2(0, size.y), size})
            corners[k++] = camera.project_position(px, d, size);
    Vector3 center;
    for (const Vector3 &c : corners) center += c / 8.0f;
    float radius = 0.0f;
    for (const Vector3 &c : corners) radius = std::max(radius, c.distance_to(center));
    // Keeps the texel size and the projection from degenerating to zero when the corners coincide.
    radius = std::max(radius, 0.01f);
    glm::vec3 dir = (-light->transform.basis.z).normalized().to_glm();
    // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
    // light uses z.
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Snap the centre to whole texels so shadows do not crawl when the camera moves.
    glm::mat4 rot = glm::lookAt(glm::vec3(0), dir, up);
    glm::vec3 c_ls = glm::vec3(rot * glm::vec4(center.to_glm(), 1.0f));
    // World size of one shadow texel. A radius of 10.24 and a 2048 map give 0.01, so a light-space
    // x of 3.456 snaps to 3.45.
    float texel = 2.0f * radius / static_cast<float>(_shadow_used);
    c_ls.x = std::floor(c_ls.x / texel) * texel;
    c_ls.y = std::floor(c_ls.y / texel) * texel;
    glm::vec3 c = glm::vec3(glm::inverse(rot) * glm::vec4(c_ls, 1.0f));
    // Casters up to a few radii toward the light still throw shadows into the box.
    float back = radius * 4.0f + 50.0f;
    glm::mat4 light_view = glm::lookAt(c - dir * back, c, up);
    glm::mat4 light_proj = glm::orthoRH_NO(-radius, radius, -radius, radius, 0.0f, back + radius);
    g.light_matrix = light_proj * light_view;
    f.light_matrix = g.light_matrix;
    float range = back + radius;
    // Converts a world-space bias into the map's 0 to 1 depth, which is linear in an orthographic
    // projection. The 1.5 texels make the bias grow with coarser maps. A light bias of 0.085, a
    // texel of 0.01 and a range of 100 give 0.001.
    g.shadow_bias = (light->shadow_bias + texel * 1.5f) / range;
    g.shadow_texel = 1.0f / static_cast<float>(_shadow_used);
}

// Turns visible instances into records plus one item per surface, and shadow casters into a
// separate list. An instance outside the view is still kept if its shadow may fall into it. Mesh
// uploads and program builds also happen here, so the passes find them ready.
void Renderer3D::_gather(FrameDraw &f) {
    const CameraView &camera = *f.camera;
    glm::mat4 view = camera.view_matrix();
    // The planes use the x, y and w rows alone, so the depth range of the matrix plays no part
    // here.
    Frustum frustum(camera.projection_matrix(f.aspect, false) * view);
    // Without a shadow light this is built from an identity matrix, but the cast test below then
    // fails before using it.
    Frustum light_box(f.light_matrix);
    auto push_record = [&](const Transform3D &t, const Color &c) {
        Record r;
        glm::mat4 m = t.to_glm();
        std::copy(glm::value_ptr(m), glm::value_ptr(m) + 16, r.model);
        r.color[0] = c.r, r.color[1] = c.g, r.color[2] = c.b, r.color[3] = c.a;
        f.records.push_back(r);
    };
    glm::vec3 eye = camera.transform.origin.to_glm();
    glm::vec3 fwd = camera.forward().to_glm();
    for (const RenderInstance *inst : f.world->instances()) {
        if (!inst->visible) continue;
        const MultiMesh *mm = inst->multimesh.get();
        // A multimesh takes precedence over the instance's own mesh.
        const Mesh *mesh = mm ? mm->get_mesh().get() : inst->mesh.get();
        if (!mesh || mesh->get_surface_count() == 0) continue;
        if (mm && mm->visible_instance_count() == 0) continue;
        Transform3D placed = inst->transform;
        // A billboard takes the camera's rotation but keeps its own scale and position. This comes
        // before the bounds, so that culling sees the turned box.
        if (inst->billboard)
            placed.basis = camera.transform.basis.orthonormalized() *
                           Basis::from_scale(inst->transform.basis.get_scale());
        AABB box = placed.xform(inst->get_local_aabb());
        bool in_view = frustum.intersects(box);
        // Transparency and modulate alpha multiply: 0.25 and 0.8 leave 0.6. A fully invisible
        // instance is dropped here and casts no shadow either.
        float alpha = std::clamp(1.0f - inst->transparency, 0.0f, 1.0f) * inst->modulate.a;
        if (alpha <= 0.0f) continue;
        // A caster wholly beside the light's box would only be clipped away there.
        bool cast = inst->cast_shadow && f.shadow_light && inst->transparency <= 0.0f &&
                    light_box.intersects(box);
        if (!in_view && !cast) {
            ++_stats.culled;
            continue;
        }
        uint32_t first = static_cast<uint32_t>(f.records.size());
        Color base = inst->modulate.with_alpha(alpha);
        if (mm) {
            // A multimesh is culled as a whole; once its box passes, all its visible instances are
            // recorded, each placed relative to the node and tinted by its colour.
            for (int i = 0; i < mm->visible_instance_count(); ++i)
                push_record(placed * mm->get_instance_transform(i),
                            base * mm->get_instance_color(i));
        } else {
            push_record(placed, base);
        }
        // The surfaces of an instance share this one run of records.
        uint32_t count = static_cast<uint32_t>(f.records.size()) - first;
        float depth = glm::dot(box.get_center().to_glm() - eye, fwd);
        if (in_view)
            _stats.instances += static_cast<int>(count);
        else
            ++_stats.culled;
        for (int s = 0; s < mesh->get_surface_count(); ++s) {
            GpuSurface *gpu = _gpu_surface(*mesh, s);
            if (!gpu) continue;
            const Material *mat = inst->material_for(s).get();
            if (!mat) mat = &_default_material;
            bool blend = mat->is_transparent() || alpha < 1.0f;
            // Casters need neither program nor material, and culling is off for them. With those
            // fields equal, surfaces sharing a mesh can merge whatever their materials are.
            if (cast && mat->casts_shadow() && !mat->is_depth_test_disabled())
                f.casters.push_back(
                    {0, 0, 0, nullptr, nullptr, gpu, CullMode::Disabled, first, count});
            if (!in_view) continue;
            uint32_t features = 0;
            GlProgram *program = _program_for(mat, blend, features);
            if (!program) continue;
            // A disabled depth test outranks blending, so such surfaces go to the overlay pass
            // even when opaque.
            int pass = mat->is_depth_test_disabled() ? 2 : blend ? 1 : 0;
            f.items.push_back({pass, mat->get_render_priority(), depth, program, mat, gpu,
                               mat->cull_mode(), first, count});
        }
    }
}

// Sorts the items, merges equal neighbours into batches and uploads all records in draw order to
// one buffer, colour batches first and shadow batches after them.
void Renderer3D::_batch(FrameDraw &f) {
    // Opaque draws are grouped by program, material and mesh through their ids, not their
    // addresses: where two surfaces share a depth (joints of overlapping pieces) the first drawn
    // wins, and addresses differ from run to run, so ordering by them would change the picture.
    std::stable_sort(f.items.begin(), f.items.end(), [](const Item &a, const Item &b) {
        // Pass comes first because _colour_pass expects each pass to be one unbroken run; priority
        // then overrides both the opaque grouping and the depth order.
        if (a.pass != b.pass) return a.pass < b.pass;
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.pass == 0) {
            if (a.program != b.program) return a.program->id() < b.program->id();
            if (a.material != b.material)
                return a.material->resource_id() < b.material->resource_id();
            return a.surface->vao < b.surface->vao;
        }
        return a.depth > b.depth;  // far first, so nearer blended surfaces cover farther ones
    });
    std::stable_sort(f.casters.begin(), f.casters.end(),
                     [](const Item &a, const Item &b) { return a.surface->vao < b.surface->vao; });

    // Merge neighbours that share program, material and mesh into one instanced draw.
    std::vector<Record> upload;
    // An instance seen by both the camera and the light is copied twice. Meshes with several
    // surfaces copy more, and the vector then simply grows.
    upload.reserve(f.records.size() * 2);
    auto make_batches = [&](const std::vector<Item> &list, std::vector<Batch> &out) {
        for (const Item &it : list) {
            if (out.empty() || out.back().pass != it.pass || out.back().program != it.program ||
                out.back().material != it.material || out.back().surface != it.surface ||
                out.back().cull != it.cull) {
                Batch b{it.pass, it.program, it.material, it.surface, it.cull};
                b.offset = static_cast<uint32_t>(upload.size());
                out.push_back(b);
            }
            // Appending right behind the batch's earlier records keeps its run unbroken: items
            // with 1 and 3 records become one batch with a count of 4.
            upload.insert(upload.end(), f.records.begin() + it.first,
                          f.records.begin() + it.first + it.count);
            out.back().count += it.count;
        }
    };
    make_batches(f.items, f.batches);
    std::size_t shadow_start = upload.size();
    make_batches(f.casters, f.shadow_batches);
    if (f.shadow_light) {
        auto add = [&](const void *data, std::size_t size) {
            const auto *bytes = static_cast<const unsigned char *>(data);
            f.shadow_inputs.insert(f.shadow_inputs.end(), bytes, bytes + size);
        };
        // Collects the light matrix, map size, upload counter, batches and caster records as bytes
        // for _shadow_pass to compare. Whole records are included, so a change of an instance's
        // colour also redraws the map.
        add(glm::value_ptr(f.light_matrix), sizeof(float) * 16);
        add(&_shadow_used, sizeof _shadow_used);
        add(&_gpu_uploads, sizeof _gpu_uploads);
        for (const Batch &b : f.shadow_batches) {
            add(&b.surface, sizeof b.surface);
            add(&b.surface->vao, sizeof b.surface->vao);
            add(&b.count, sizeof b.count);
        }
        add(upload.data() + shadow_start, (upload.size() - shadow_start) * sizeof(Record));
    }
    glBindBuffer(GL_ARRAY_BUFFER, _instance_buffer);
    // Respecifying the whole store each frame lets the driver supply fresh memory instead of
    // waiting for draws that still read the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(Record)),
                 upload.empty() ? nullptr : upload.data(), GL_STREAM_DRAW);
}

// Renders the casters' depth from the light, or keeps the existing map when its inputs match byte
// for byte.
void Renderer3D::_shadow_pass(FrameDraw &f) {
    // Must come before the comparison, as a resize clears _shadow_valid. shadow_drawn is then set
    // even when the map is reused, so it tells that shadows are in use.
    _ensure_shadow_map();
    _stats.shadow_drawn = true;
    // A still scene under a still light keeps the map it has.
    if (_shadow_valid && f.shadow_inputs == _shadow_inputs) return;
    _shadow_inputs = std::move(f.shadow_inputs);
    _shadow_valid = true;
    glBindFramebuffer(GL_FRAMEBUFFER, _shadow_fbo);
    glViewport(0, 0, _shadow_used, _shadow_used);
    // The light matrix was built for a -1 to 1 depth range, so the colour passes' 0 to 1 setting
    // must not apply here.
    if (_clip_control) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // Pushes stored depths slightly away from the light, more so on steep surfaces, to keep
    // surfaces from shadowing themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    if (epoxy_is_desktop_gl())
        glClearDepth(1.0);
    else
        glClearDepthf(1.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (GlProgram *depth = _program(SceneShaderSource::DEPTH_ONLY, nullptr)) {
        depth->use();
        int loc = depth->location("u_view_projection");
        if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(f.light_matrix));
        for (const Batch &b : f.shadow_batches) _draw_batch(b);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Binds and clears the target after the shadow pass, which uses another framebuffer, viewport and
// depth range.
void Renderer3D::_begin_colour(FrameDraw &f) {
    f.target->bind_for_drawing();
    if (_clip_control) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Transparent background wins over the environment's colour, and opaque black is the last
    // resort. Alpha is forced to 1 for an opaque frame, whatever the background colour holds.
    Color clear = f.frame->transparent_background ? Color(0, 0, 0, 0)
                  : f.env                         ? f.env->background_color
                                                  : Color(0, 0, 0, 1);
    glClearColor(clear.r, clear.g, clear.b, f.frame->transparent_background ? 0.0f : 1.0f);
    // glClear obeys the depth mask, so writing must be on for the depth to be cleared.
    glDepthMask(GL_TRUE);
    // With clip control depth is reversed and 0 is farthest; otherwise 1 is. The comparison in
    // _colour_pass and u_far_depth in _draw_sky follow the same choice.
    float clear_depth = _clip_control ? 0.0f : 1.0f;
    if (epoxy_is_desktop_gl())
        glClearDepth(clear_depth);
    else
        glClearDepthf(clear_depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The map stays on its unit for the whole colour stage, as materials and the sky use other
    // units. Unit 0 is made active again for later uploads.
    glActiveTexture(GL_TEXTURE0 + SHADOW_UNIT);
    glBindTexture(GL_TEXTURE_2D, _shadow_texture ? _shadow_texture : 0);
    glActiveTexture(GL_TEXTURE0);
}

void Renderer3D::_sky_pass(FrameDraw &f) {
    _draw_sky(*f.world, *f.camera, f.aspect, *f.frame);
    // The sky's program and panorama replaced what the surfaces had bound.
    f.current = nullptr;
    f.cull_set = false;
    // Materials must be sent again because the panorama took over unit 0. The reset also runs when
    // no sky was drawn, which costs just a few repeated bindings.
    for (auto &[key, program] : _programs) program->bound_material = nullptr;
}

void Renderer3D::_opaque_pass(FrameDraw &f) {
    _colour_pass(f, 0);
}

void Renderer3D::_transparent_pass(FrameDraw &f) {
    _colour_pass(f, 1);
}

void Renderer3D::_overlay_pass(FrameDraw &f) {
    _colour_pass(f, 2);
}

// Sets the depth and blend state for one pass and draws its batches in sorted order, changing the
// cull mode, program and material as the batches require.
void Renderer3D::_colour_pass(FrameDraw &f, int pass) {
    // Batches are sorted by pass, so each pass is one run of them.
    auto first = std::find_if(f.batches.begin(), f.batches.end(),
                              [pass](const Batch &b) { return b.pass == pass; });
    auto last =
        std::find_if(first, f.batches.end(), [pass](const Batch &b) { return b.pass != pass; });
    if (first == last) return;
    // Nearer means a larger value with reversed depth and a smaller one otherwise.
    GLenum depth_func = _clip_control ? GL_GREATER : GL_LESS;
    if (pass == 0) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(depth_func);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    } else {
        if (pass == 1) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(depth_func);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        // Blended surfaces leave depth untouched, so they do not hide others drawn after them;
        // their order comes from the sort.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Alpha accumulates as coverage, so a transparent viewport composes correctly.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    for (auto it = first; it != last; ++it) {
        const Batch &b = *it;
        if (!f.cull_set || b.cull != f.cull) {
            f.cull_set = true;
            f.cull = b.cull;
            if (b.cull == CullMode::Disabled) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(b.cull == CullMode::Back ? GL_BACK : GL_FRONT);
            }
        }
        if (b.program != f.current) {
            f.current = b.program;
            // The program must be in use before its globals and material are sent.
            f.current->use();
            _bind_globals(*f.current);
        }
        _bind_material(*f.current, b.material);
        _draw_batch(b);
    }
}

// Restores plain GL state for whatever draws next, including the default depth range, then
// resolves the finished picture into the target's texture.
void Renderer3D::_end_colour(FrameDraw &f) {
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (_clip_control) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    // Drops the material addresses, so none outlives the frame and is mistaken for a new material
    // allocated at the same place.
    for (auto &[key, program] : _programs) program->bound_material = nullptr;
    f.target->resolve();
}

}  // namespace engine
