// Draws a 3D world through a camera into a render target: a shadow map for the first
// shadow-casting directional light, the sky or flat background, opaque surfaces batched into
// instanced draws, transparent surfaces back to front, then surfaces without depth test over
// everything. GPU copies of meshes and textures are made on first use and dropped once the
// resource is freed. Lives inside a RenderContext and needs it current.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/camera_view.h"
#include "engine/render/gl_program.h"
#include "engine/render/render_target.h"
#include "engine/render/shader.h"
#include "engine/render/standard_material.h"
#include "engine/render/texture.h"
#include "engine/render/world_3d.h"

namespace engine {

class Renderer3D {
public:
    struct Frame {
        double time = 0.0;                    // seconds of the frame clock, TIME in shaders
        bool transparent_background = false;  // clear to alpha 0 and draw no sky
    };
    struct Stats {
        int draw_calls = 0;
        int instances = 0;  // instances drawn in the colour passes
        int culled = 0;     // instances outside the view
        bool shadow_drawn = false;
    };

    Renderer3D(bool gles, bool clip_control);
    ~Renderer3D();
    Renderer3D(const Renderer3D &) = delete;
    Renderer3D &operator=(const Renderer3D &) = delete;

    // Configures the target's depth format first when needed; draws nothing into a target of
    // zero size.
    void render(const World3D &world, const CameraView &camera, RenderTarget &target,
                const Frame &frame);
    const Stats &last_stats() const { return _stats; }

    bool gles() const { return _gles; }
    // True when depth runs 1 (near) to 0 (far) in a float buffer; false means the logarithmic
    // depth written by the shaders does the same job.
    bool reversed_z() const { return _clip_control; }
    // Render targets must use this depth format to go with the renderer's depth mode.
    bool wants_float_depth() const { return true; }

    void set_shadow_map_size(int size) { _shadow_size = size < 256 ? 256 : size; }
    // The GL texture for a texture resource (uploaded on first use); a white one for null.
    uint32_t texture_handle(const Texture *texture);
    // The last shader compile or link failure, empty when none.
    const std::string &last_shader_error() const { return _last_shader_error; }

    struct GpuSurface;
    struct Batch;

private:
    struct GpuMesh;
    struct GpuTexture;
    struct Item;
    struct Record;
    struct FrameDraw;

    // The frame's steps and passes, in the order render() runs them.
    void _set_globals(FrameDraw &f);
    void _fit_shadow(FrameDraw &f);
    void _gather(FrameDraw &f);
    void _batch(FrameDraw &f);
    void _shadow_pass(FrameDraw &f);
    void _begin_colour(FrameDraw &f);
    void _sky_pass(FrameDraw &f);
    void _opaque_pass(FrameDraw &f);
    void _transparent_pass(FrameDraw &f);
    // Surfaces drawn without depth test, over everything else.
    void _overlay_pass(FrameDraw &f);
    void _colour_pass(FrameDraw &f, int pass);
    void _end_colour(FrameDraw &f);

    GpuSurface *_gpu_surface(const Mesh &mesh, int surface);
    GlProgram *_program(uint32_t features, const Shader *shader);
    GlProgram *_program_for(const Material *material, bool blend, uint32_t &features);
    void _collect_garbage();
    void _ensure_shadow_map();
    void _bind_globals(GlProgram &program);
    void _bind_material(GlProgram &program, const Material *material);
    void _draw_batch(const Batch &batch);
    void _draw_sky(const World3D &world, const CameraView &camera, float aspect,
                   const Frame &frame);

    bool _gles;
    bool _clip_control;
    int _shadow_size = 2048;  // the largest shadow map
    int _shadow_used = 2048;  // this frame's, matched to the target
    Stats _stats;
    uint64_t _frame = 0;
    std::string _last_shader_error;

    std::unordered_map<uint64_t, std::unique_ptr<GpuMesh>> _meshes;
    std::unordered_map<uint64_t, std::unique_ptr<GpuTexture>> _textures;
    std::map<std::pair<uint32_t, uint64_t>, std::unique_ptr<GlProgram>> _programs;
    std::map<uint64_t, bool> _broken_shaders;
    GlProgram _sky_program;
    bool _sky_ready = false;
    uint32_t _sky_vao = 0;
    uint32_t _instance_buffer = 0;
    uint32_t _white_texture = 0;
    uint32_t _shadow_fbo = 0, _shadow_texture = 0;
    int _shadow_allocated = 0;
    // What the shadow map holds was drawn from these inputs (see FrameDraw).
    bool _shadow_valid = false;
    std::vector<unsigned char> _shadow_inputs;
    // Bumped whenever a GPU mesh is made or dropped, so a reused buffer name is not the same.
    uint64_t _gpu_uploads = 0;
    StandardMaterial _default_material;
    StandardMaterial _error_material;

    // Per-frame values shared by every program.
    struct Globals {
        glm::mat4 view_projection{1.0f};
        glm::mat4 light_matrix{1.0f};
        Vector3 camera_position;
        int light_count = 0;
        float light_direction[12] = {};
        float light_color[12] = {};
        int shadow_light = -1;
        float shadow_bias = 0.0f;
        float shadow_texel = 0.0f;
        Vector3 ambient;
        float fog[4] = {};
        float time = 0.0f;
        float log_depth = 0.0f;
    } _globals;
};

}  // namespace engine
